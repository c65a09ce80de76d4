#include "game/flow/checkpoint.hpp"

#include <algorithm>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint_chain.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace {
// Every checkpoint between its on_enabled and its on_disabled, of every live world.
std::vector<checkpoint*>& enabled_checkpoints() {
    static std::vector<checkpoint*> all;
    return all;
}

void forget(checkpoint* c) {
    auto& all = enabled_checkpoints();
    all.erase(std::remove(all.begin(), all.end(), c), all.end());
}
}  // namespace

ENG_TYPE(checkpoint,
         t.field("NextCheckPoint", &checkpoint::NextCheckPoint);
         t.rule([](const checkpoint& c, eng::Validation& v) { check_chain(c, v); });)

void checkpoint::trigger_enter(eng::Collider& other) {
    pass_checkpoint(*this, NextCheckPoint, other, &GamePlayController::Level_complete);
}

void checkpoint::on_enabled() {
    forget(this);
    enabled_checkpoints().push_back(this);
}

void checkpoint::on_disabled() { forget(this); }

checkpoint::~checkpoint() { forget(this); }

std::vector<checkpoint*> checkpoint::enabled_in(const eng::World& world) {
    std::vector<checkpoint*> out;
    for (checkpoint* c : enabled_checkpoints())
        if (&c->world() == &world && c->is_active_and_enabled()) out.push_back(c);
    // Enable order differs from creation order when a chain opens its next gate.
    std::stable_sort(out.begin(), out.end(), [](const checkpoint* a, const checkpoint* b) {
        return a->game_object().serial() < b->game_object().serial();
    });
    return out;
}
