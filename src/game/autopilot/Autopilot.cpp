#include "game/autopilot/Autopilot.hpp"

#include <limits>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint.hpp"
#include "platform/enabled_list.hpp"
#include "platform/navigation.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {
constexpr const char* enemy_tag = "Enemy";
}

eng::GameObject* Autopilot::choose_target(const eng::vec3& from) const {
    eng::GameObject* best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    // Among equals the one created first, as a walk in creation order would keep it.
    auto closer = [&](eng::GameObject& candidate) {
        float d = eng::math::distance(from, candidate.transform().position());
        if (d < best_distance || (d == best_distance && best && candidate.serial() < best->serial())) {
            best_distance = d;
            best = &candidate;
        }
    };
    // Only the next trigger of a chain is open at a time; a failure trigger is never a goal.
    // Asked every frame: the lists are walked where they stand, nothing is copied.
    for (checkpoint* open : eng::EnabledList<checkpoint>::of(world()))
        if (open->is_active_and_enabled()) closer(open->game_object());
    if (best) return best;
    if (eng::TaggedList enemies = world().tagged(enemy_tag))
        for (std::size_t i = 0; i < enemies->size(); ++i)
            if (eng::GameObject* enemy = (*enemies)[i]) closer(*enemy);
    return best;
}

void Autopilot::take_over(eng::GameObject& new_car) {
    car = new_car;
    // With the target cleared, whatever goal is found next counts as new, so a fresh car gets its
    // destination without waiting for retarget_seconds.
    target = {};
    // The agent only plans and steers round other cars; the car's physics moves the car.
    auto* agent = new_car.get_component<eng::NavMeshAgent>();
    if (!agent) agent = &new_car.add_component<eng::NavMeshAgent>();
    agent->moves_object = false;
    if (!new_car.get_component<eng::NavCarDriver>()) new_car.add_component<eng::NavCarDriver>();
}

void Autopilot::frame() {
    auto* level = GamePlayController::gm.get();
    if (!level || level->outcome != GamePlayController::Outcome::playing) return;
    eng::GameObject* current = level->player_car.get();
    if (!current || !current->active_in_hierarchy()) return;
    if (car.get() != current) take_over(*current);

    // Unscaled time keeps the wait the same when the game's time scale changes.
    since_retarget_ += world().unscaled_delta_time();
    const eng::vec3 here = current->transform().position();
    eng::GameObject* goal = choose_target(here);
    auto* agent = current->get_component<eng::NavMeshAgent>();
    if (!goal || !agent) return;
    const eng::vec3 there = goal->transform().position();
    bool new_goal = target.get() != goal;
    bool goal_moved = eng::math::distance(there, planned_to_) > moved_enough;
    // A new goal is planned for at once; a moving one must pass both limits. With the defaults, a
    // target that has moved 5 after 0.3 s waits until 0.5 s have gone by.
    if (!new_goal && !(goal_moved && since_retarget_ >= retarget_seconds)) return;
    target = *goal;
    // Movement is measured from the last planned position, not from the last frame, so slow drift
    // adds up until it passes moved_enough.
    planned_to_ = there;
    since_retarget_ = 0;
    if (agent->set_destination(there)) ++replans;
}

ENG_TYPE(Autopilot,
         t.field("retarget_seconds", &Autopilot::retarget_seconds)
             .field("moved_enough", &Autopilot::moved_enough)
             .state("car", &Autopilot::car)
             .state("target", &Autopilot::target)
             .state("replans", &Autopilot::replans);)
