// What a level's scene data says about its route and its content.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/level_report.hpp"
#include "game/combat/DamageManager.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint.hpp"
#include "game/flow/checkpoint1.hpp"
#include "game/flow/gp_manager.hpp"
#include "game/flow/ins_enemy.hpp"
#include "game/flow/ins_enemy1.hpp"
#include "game/flow/levelgoal.hpp"
#include "game/flow/leveltimer.hpp"
#include "game/flow/minimapview.hpp"
#include "platform/roads.hpp"

namespace app {

namespace {

// Corners below this many degrees are gentle bends, not corners of the route.
constexpr float corner_degrees = 30;
// Metres between the points of a road's centre line when its bends are measured.
constexpr float road_spacing = 2;

// The first component of type T in the scene, active or not (the minimap starts hidden).
template <class T>
T* scene_component(const eng::World& world) {
    for (const auto& object : world.objects())
        if (auto* found = object->get_component<T>()) return found;
    return nullptr;
}

void collect_checkpoints(const eng::Transform& t, std::vector<const checkpoint*>& out) {
    if (auto* c = t.game_object().get_component<checkpoint>()) out.push_back(c);
    for (int i = 0; i < t.child_count(); ++i) collect_checkpoints(t.child(i), out);
}

const eng::GameObject* next_in_chain(const eng::GameObject& trigger) {
    const auto* c = trigger.get_component<checkpoint>();
    return c ? c->NextCheckPoint.get() : nullptr;
}

// The scene rules refuse a chain that loops; the cap keeps a chain made in code finite too.
std::vector<const eng::GameObject*> chain_from(const checkpoint& head) {
    constexpr std::size_t longest_chain = 1000;
    std::vector<const eng::GameObject*> chain{&head.game_object()};
    for (const auto* o = head.NextCheckPoint.get(); o && chain.size() < longest_chain; o = next_in_chain(*o))
        chain.push_back(o);
    return chain;
}

// The level's checkpoint chain in the order it is driven: from the trigger no other one leads
// to, the longest such chain when the level holds more than one.
std::vector<eng::vec3> checkpoint_chain(const eng::GameObject& level) {
    std::vector<const checkpoint*> all;
    collect_checkpoints(level.transform(), all);
    std::set<const eng::GameObject*> led_to;
    for (const auto* c : all) led_to.insert(c->NextCheckPoint.get());
    std::vector<const eng::GameObject*> best;
    for (const auto* c : all) {
        if (led_to.count(&c->game_object())) continue;
        auto chain = chain_from(*c);
        if (chain.size() > best.size()) best = std::move(chain);
    }
    std::vector<eng::vec3> points;
    for (const auto* o : best) points.push_back(o->transform().position());
    return points;
}

// Enemies the level brings: each "Enemy"-tagged object (its tagged parts counted with it) and
// each spawn gate, which brings one when the car passes.
int count_enemies(const eng::Transform& t) {
    const eng::GameObject& o = t.game_object();
    if (o.compare_tag("Enemy")) return 1;
    int count = o.get_component<ins_enemy>() || o.get_component<ins_enemy1>() ? 1 : 0;
    for (int i = 0; i < t.child_count(); ++i) count += count_enemies(t.child(i));
    return count;
}

// Hit points of the enemies standing in the level from the start (spawned ones are not known
// until a gate fires): how much shooting the level asks for.
int placed_enemy_hit_points(const eng::Transform& t) {
    const eng::GameObject& o = t.game_object();
    if (o.compare_tag("Enemy")) {
        const auto* damage = o.get_component<DamageManager>();
        return damage ? damage->HP : 0;
    }
    int sum = 0;
    for (int i = 0; i < t.child_count(); ++i) sum += placed_enemy_hit_points(t.child(i));
    return sum;
}

int count_failure_gates(const eng::Transform& t) {
    int count = t.game_object().get_component<checkpoint1>() ? 1 : 0;
    for (int i = 0; i < t.child_count(); ++i) count += count_failure_gates(t.child(i));
    return count;
}

template <class T>
T value_at(const std::vector<T>& values, int index) {
    return index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : T{};
}

const eng::Road* level_road(const eng::World& world, int index) {
    const auto* minimap = scene_component<minimapview>(world);
    if (!minimap || index >= static_cast<int>(minimap->roads.size())) return nullptr;
    const eng::GameObject* road = minimap->roads[static_cast<std::size_t>(index)].get();
    const auto* curve = road ? road->get_component<eng::Road>() : nullptr;
    return curve && curve->curve() ? curve : nullptr;
}

// The road's centre line from the point nearest `start` to the point nearest `end`.
std::vector<eng::vec3> road_between(const eng::Road& road, eng::vec3 start, eng::vec3 end) {
    float from = road.nearest_distance(start);
    float to = road.nearest_distance(end);
    if (from > to) std::swap(from, to);
    std::vector<eng::vec3> line;
    for (float d = from; d < to; d += road_spacing) line.push_back(road.point_at(d));
    line.push_back(road.point_at(to));
    return line;
}

// In the ground plane: a checkpoint's trigger stands above the surface, and only a sideways
// offset moves it off the centre line.
float farthest_off_road(const eng::Road& road, const std::vector<eng::vec3>& checkpoints) {
    float farthest = 0;
    for (auto p : checkpoints) {
        const eng::vec3 centre = road.point_at(road.nearest_distance(p));
        farthest = std::max(farthest, std::hypot(p.x - centre.x, p.z - centre.z));
    }
    return farthest;
}

// Bends and grade follow the road where the level has one. Without a road they are read
// from point to point, the climb from the checkpoints alone: the start point stands at the
// car's height, not the ground's.
void measure_route(LevelLayout& layout, const std::vector<eng::vec3>& route, const eng::Road* road) {
    layout.route_length = route_length(route);
    const bool on_road = road && route.size() >= 2;
    const auto line = on_road ? road_between(*road, route.front(), route.back()) : route;
    if (on_road) layout.road_length = route_length(line);
    const auto bends = route_corners(line);
    layout.turning = total_turning(bends);
    for (const auto& bend : bends)
        if (bend.degrees >= corner_degrees) layout.corners.push_back(bend);
    layout.max_grade = on_road ? max_grade(line) : max_grade({route.begin() + std::min<std::size_t>(1, route.size()), route.end()});
}

}  // namespace

int level_count(const eng::World& world) {
    const auto* controller = scene_component<GamePlayController>(world);
    return controller ? static_cast<int>(std::min(controller->Levels.size(), controller->player_positions.size())) : 0;
}

std::optional<LevelLayout> measure_level_layout(const eng::World& world, int index, std::string& error) {
    const auto* controller = scene_component<GamePlayController>(world);
    if (!controller || index < 0 || index >= level_count(world)) {
        error = fmt::format("scene \"{}\" has no level {}", world.scene_name(), index + 1);
        return std::nullopt;
    }
    const eng::GameObject* level = controller->Levels[static_cast<std::size_t>(index)].get();
    const eng::GameObject* start = controller->player_positions[static_cast<std::size_t>(index)].get();
    if (!level || !start) {
        error = fmt::format("scene \"{}\": level {} has no level object or start point", world.scene_name(), index + 1);
        return std::nullopt;
    }
    LevelLayout layout;
    const auto checkpoints = checkpoint_chain(*level);
    std::vector<eng::vec3> route{start->transform().position()};
    route.insert(route.end(), checkpoints.begin(), checkpoints.end());
    const eng::Road* road = level_road(world, index);
    measure_route(layout, route, road);
    layout.checkpoint_climb = height_span(checkpoints);
    layout.checkpoints = static_cast<int>(checkpoints.size());
    layout.enemies = count_enemies(level->transform());
    layout.enemy_hit_points = placed_enemy_hit_points(level->transform());
    layout.failure_gates = count_failure_gates(level->transform());
    if (const auto* kills = scene_component<gp_manager>(world)) layout.kill_target = value_at(kills->Enemies_Lenght, index);
    if (const auto* timer = scene_component<leveltimer>(world))
        layout.countdown_seconds = 60 * value_at(timer->time_given_min, index) + value_at(timer->time_given_Sec, index);
    if (road) {
        layout.off_centreline = farthest_off_road(*road, checkpoints);
        layout.ramps = static_cast<int>(road->ramps.size());
        layout.jumps = static_cast<int>(std::count_if(road->ramps.begin(), road->ramps.end(),
                                                      [](const eng::RoadRamp& r) { return r.gap > 0; }));
    }
    if (const auto* goal = scene_component<levelgoal>(world)) layout.goal = value_at(goal->goals, index);
    return layout;
}

}  // namespace app
