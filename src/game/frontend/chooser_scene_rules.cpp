// Scene rule of the run chooser: each level pop-up offers exactly the weathers that change the
// scene its level buttons open, so no weather button promises a look the run never has (a
// scene without a weather behaviour gets no weather button at all).
#include <set>
#include <string>
#include <variant>

#include "game/flow/mmode2.hpp"
#include "game/flow/mmode3.hpp"
#include "game/frontend/choicemarker.hpp"
#include "game/frontend/levelmarks.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "platform/registration.hpp"
#include "platform/ui.hpp"
#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace {

std::string scene_opened_by(const eng::Button& button) {
    for (const auto& binding : button.on_click)
        if (binding.operation && binding.operation->name == "Selec_scene")
            if (const auto* name = std::get_if<std::string>(&binding.arg)) return *name;
    return {};
}

std::set<int> weathers_of(const eng::SceneCheck& level) {
    std::set<int> codes;
    auto add = [&](const auto& changing) {
        codes.insert(0);  // as built: the choice that keeps the scene
        codes.insert(changing.begin(), changing.end());
    };
    if (level.scene_has("mmode2")) add(mmode2::changing_weathers);
    if (level.scene_has("mmode3")) add(mmode3::changing_weathers);
    return codes;
}

std::string listed(const std::set<int>& codes) {
    if (codes.empty()) return "none";
    std::string out;
    for (int c : codes) out += (out.empty() ? "" : ", ") + std::to_string(c);
    return out;
}

void pop_ups_offer_their_scenes_weathers(const eng::SceneCheck& scene, eng::Validation& v) {
    const auto* marks = dynamic_cast<const levelmarks*>(scene.find_component("levelmarks"));
    if (!marks || !marks->menu || !scene.others) return;
    const std::vector<eng::Ref<eng::Button>>* groups[] = {&marks->menu->levels1, &marks->menu->levels2,
                                                          &marks->menu->levels3, &marks->menu->levels4};
    for (std::size_t g = 0; g < std::size(groups) && g < marks->level_panels.size(); ++g) {
        const auto& panel = marks->level_panels[g];
        if (!panel || groups[g]->empty() || !groups[g]->front()) continue;
        const std::string opened = scene_opened_by(*groups[g]->front());
        const eng::SceneCheck* level = opened.empty() ? nullptr : scene.others->scene(opened);
        if (!level) continue;  // a scene the build list lacks is the level button's own error
        std::set<int> offered;
        for (int i = 0; i < panel->transform().child_count(); ++i) {
            const auto* choice = panel->transform().child(i).game_object().get_component<choicemarker>();
            if (choice && choice->choice == "weather") offered.insert(choice->value);
        }
        const std::set<int> shown = weathers_of(*level);
        if (offered != shown)
            v.fail("levelmarks: level_panels/" + std::to_string(g) + " (\"" + panel->path() + "\") offers the weathers " +
                   listed(offered) + ", but its levels' scene " + opened + " changes with " + listed(shown));
    }
}

const bool registered = [] {
    eng::SceneRules::add("level pop-ups offer the weathers their scene has", pop_ups_offer_their_scenes_weathers);
    return true;
}();

}  // namespace
