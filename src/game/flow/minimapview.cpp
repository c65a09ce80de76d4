/*
 * Draws a map out of small image widgets, centred on the player. start() turns the chosen level's
 * road into world points and creates the dots: one per road point, a fixed number for enemies and
 * one for the player. late_frame() then moves those dots rather than making new ones, sending road
 * and enemy points through place(), which converts world metres to map units and hides what falls
 * outside.
 */
#include "game/flow/minimapview.hpp"

#include <algorithm>
#include <cmath>

#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/registration.hpp"
#include "platform/roads.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

ENG_TYPE(minimapview,
         t.field("roads", &minimapview::roads);
         t.field("metres_across", &minimapview::metres_across);
         t.field("road_dot_spacing", &minimapview::road_dot_spacing);
         t.field("max_enemy_dots", &minimapview::max_enemy_dots);
         t.field("road_color", &minimapview::road_color);
         t.field("player_color", &minimapview::player_color);
         t.field("enemy_color", &minimapview::enemy_color);
         t.state("road_points", &minimapview::road_points);
         t.rule([](const minimapview& m, eng::Validation& v) {
             if (!m.game_object().get_component<eng::RectTransform>()) v.fail("needs a RectTransform to draw into");
             if (!(m.metres_across > 0)) v.fail("metres_across must be above 0");
             if (!(m.road_dot_spacing > 0)) v.fail("road_dot_spacing must be above 0");
             for (std::size_t i = 0; i < m.roads.size(); ++i)
                 if (!m.roads[i]) v.fail("roads/" + std::to_string(i) + " is not set");
         });)

namespace {
// A road longer than this many dots is drawn with wider spacing rather than without an end.
constexpr std::size_t max_road_dots = 400;
}  // namespace

// Anchor and pivot sit at the middle, so a dot's position is its offset from the map's centre, as
// place() and late_frame() assume.
eng::Ref<eng::RectTransform> minimapview::add_dot(const char* name, eng::Color color, float size) {
    auto& dot = world().create_object(name, &transform());
    auto& rect = dot.add_component<eng::RectTransform>();
    rect.anchor = {0.5f, 0.5f};
    rect.pivot = {0.5f, 0.5f};
    rect.size = {size, size};
    dot.add_component<eng::Image>().color = color;
    return eng::Ref<eng::RectTransform>(&rect);
}

void minimapview::start() {
    road_points.clear();
    int level = clamp_stored_index(world().store().get_int(keys::Selected_level), roads.size(), "Selected_level");
    if (level >= 0 && roads[static_cast<std::size_t>(level)]) {
        const eng::GameObject& road_object = *roads[static_cast<std::size_t>(level)];
        const eng::Transform& road = road_object.transform();
        std::vector<eng::vec3> pieces;
        if (const auto* curve = road_object.get_component<eng::Road>())
            pieces = curve->polyline(road_dot_spacing);
        else
            for (int i = 0; i < road.child_count(); ++i) pieces.push_back(road.child(i).position());
        float spacing = road_dot_spacing;
        float length = 0;
        for (std::size_t i = 1; i < pieces.size(); ++i) length += glm::distance(pieces[i - 1], pieces[i]);
        spacing = std::max(spacing, length / static_cast<float>(max_road_dots));
        if (pieces.size() == 1) road_points.push_back(pieces[0]);
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            float span = glm::distance(pieces[i - 1], pieces[i]);
            // A 20 m span at 6 m spacing gives 3 steps, at 0, 1/3 and 2/3 of the way; a span
            // shorter than the spacing still gets one, at its start.
            int steps = std::max(1, static_cast<int>(span / spacing));
            for (int s = 0; s < steps; ++s)
                road_points.push_back(glm::mix(pieces[i - 1], pieces[i], static_cast<float>(s) / static_cast<float>(steps)));
            // Each span leaves out its end because the next one starts there; only the last has to
            // add it.
            if (i + 1 == pieces.size()) road_points.push_back(pieces[i]);
        }
    }
    for (std::size_t i = 0; i < road_points.size(); ++i) road_dots_.push_back(add_dot("RoadDot", road_color, 4));
    // These are reused for whichever enemies are listed, so enemies beyond max_enemy_dots go
    // undrawn.
    for (int i = 0; i < max_enemy_dots; ++i) enemy_dots_.push_back(add_dot("EnemyDot", enemy_color, 9));
    player_dot_ = add_dot("PlayerDot", player_color, 12);
    late_frame();
}

// With 240 metres across a 200 by 200 map, a point 60 m east and 30 m north lands at (50, -25),
// and the edge is 120 m from the centre. Both axes use metres_across, so a map that is not square
// has a different scale on each.
void minimapview::place(eng::RectTransform& dot, eng::vec3 point, eng::vec3 centre) {
    const auto* map = game_object().get_component<eng::RectTransform>();
    eng::vec2 size = map ? map->size : eng::vec2{200, 200};
    // North (world +z) is up on the map; screen y grows downwards.
    eng::vec2 offset{(point.x - centre.x) / metres_across * size.x, -(point.z - centre.z) / metres_across * size.y};
    bool inside = std::abs(offset.x) <= size.x / 2 && std::abs(offset.y) <= size.y / 2;
    dot.position = offset;
    if (dot.game_object().active_self() != inside) dot.game_object().set_active(inside);
}

void minimapview::late_frame() {
    eng::GameObject* player = world().find_with_tag("player");
    // With no player the map centres on the road's first point, or on the world origin when there
    // is no road either.
    eng::vec3 centre = player ? player->transform().position() : eng::vec3{0};
    if (!road_points.empty() && !player) centre = road_points.front();
    for (std::size_t i = 0; i < road_dots_.size() && i < road_points.size(); ++i)
        if (road_dots_[i]) place(*road_dots_[i], road_points[i], centre);
    // The world's shared list: a search per frame would build a fresh one every time.
    const eng::TaggedList enemies = world().tagged("Enemy");
    const std::size_t enemy_count = enemies ? enemies->size() : 0;
    for (std::size_t i = 0; i < enemy_dots_.size(); ++i) {
        if (!enemy_dots_[i]) continue;
        // A dot belongs to a place in the list, not to one enemy; dots past the end of the list
        // are switched off below.
        eng::GameObject* enemy = i < enemy_count ? (*enemies)[i] : nullptr;
        if (enemy)
            place(*enemy_dots_[i], enemy->transform().position(), centre);
        else if (enemy_dots_[i]->game_object().active_self())
            enemy_dots_[i]->game_object().set_active(false);
    }
    if (player_dot_) {
        // The map is centred on the player, so this dot needs no conversion through place().
        player_dot_->position = {0, 0};
        player_dot_->game_object().set_active(player != nullptr);
    }
}
