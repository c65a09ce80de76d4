#include "game/flow/CameraViews.hpp"

#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"

ENG_TYPE(CameraViews,
         t.field("count", &CameraViews::count);
         t.field("count1", &CameraViews::count1);
         t.op("Enemy_cam", &CameraViews::Enemy_cam);
         t.op("team_cam", &CameraViews::team_cam);
         t.rule([](const CameraViews& c, eng::Validation& v) {
             if (!c.game_object().get_component<eng::CarCamera>()) v.fail("needs a CarCamera on its object: the view it points");
         });)

namespace {

void show_next(CameraViews& views, const char* tag, int& position) {
    eng::World& world = views.world();
    if (!world.find_with_tag(tag)) return;
    const std::vector<eng::GameObject*> found = world.find_all_with_tag(tag);
    auto* camera = views.game_object().get_component<eng::CarCamera>();
    if (!camera) {
        eng::Log::error("CameraViews on \"" + views.game_object().path() + "\" has no CarCamera to point");
        return;
    }
    camera->mode_switches = 0;
    if (position != 0)
        position -= 1;
    else
        position = static_cast<int>(found.size()) - 1;
    // With fewer objects than at the last press, the lowered position may name none of them:
    // the view then stays where it is until the position comes back into the list.
    if (position >= 0 && position < static_cast<int>(found.size())) camera->follow(*found[static_cast<std::size_t>(position)]);
}

}  // namespace

void CameraViews::Enemy_cam() { show_next(*this, "Enemy", count); }

void CameraViews::team_cam() { show_next(*this, "Team", count1); }
