#include "game/flow/CameraViews.hpp"

#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

ENG_TYPE(CameraViews,
         t.field("count", &CameraViews::count);
         t.field("count1", &CameraViews::count1);
         t.state("viewed_tag", &CameraViews::viewed_tag);
         t.op("Enemy_cam", &CameraViews::Enemy_cam);
         t.op("team_cam", &CameraViews::team_cam);
         t.op("player_cam", &CameraViews::player_cam);
         t.rule([](const CameraViews& c, eng::Validation& v) {
             if (!c.game_object().get_component<eng::CarCamera>()) v.fail("needs a CarCamera on its object: the view it points");
         });)

namespace {

eng::CarCamera* camera_of(CameraViews& views) {
    auto* camera = views.game_object().get_component<eng::CarCamera>();
    if (!camera) eng::Log::error("CameraViews on \"" + views.game_object().path() + "\" has no CarCamera to point");
    return camera;
}

// True when the view moved to one of the tagged objects.
bool show_next(CameraViews& views, const char* tag, int& position) {
    eng::World& world = views.world();
    if (!world.find_with_tag(tag)) return false;
    const std::vector<eng::GameObject*> found = world.find_all_with_tag(tag);
    auto* camera = camera_of(views);
    if (!camera) return false;
    camera->mode_switches = 0;
    if (position != 0)
        position -= 1;
    else
        position = static_cast<int>(found.size()) - 1;
    // With fewer objects than at the last press, the lowered position may name none of them:
    // the view then stays where it is until the position comes back into the list.
    if (position < 0 || position >= static_cast<int>(found.size())) return false;
    camera->follow(*found[static_cast<std::size_t>(position)]);
    return true;
}

}  // namespace

void CameraViews::Enemy_cam() {
    if (show_next(*this, "Enemy", count)) viewed_tag = "Enemy";
}

void CameraViews::team_cam() {
    if (show_next(*this, "Team", count1)) viewed_tag = "Team";
}

void CameraViews::player_cam() {
    viewed_tag.clear();
    auto* camera = camera_of(*this);
    if (!camera) return;
    const std::string& tag = camera->target_tag.empty() ? std::string(player_tag) : camera->target_tag;
    if (eng::GameObject* car = world().find_with_tag(tag)) camera->follow(*car);
}

void CameraViews::frame() {
    if (eng::input::key_down(world(), own_car_key)) {
        player_cam();
        return;
    }
    if (viewed_tag.empty()) return;
    auto* camera = game_object().get_component<eng::CarCamera>();
    if (!camera) return;
    // A destroyed, hidden or wrecked car (one that lost the tag it was picked by) leaves
    // nothing to watch: without this the view would stay on it while the player drives on.
    const eng::ObjectRef& target = camera->target;
    if (!target || !target->active_in_hierarchy() || target->tag() != viewed_tag) player_cam();
}
