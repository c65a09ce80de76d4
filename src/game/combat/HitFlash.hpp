#pragma once
#include <vector>

#include "game/combat/DamageManager.hpp"
#include "platform/behaviour.hpp"
#include "platform/visuals.hpp"

// Shows a hit on the player's car: its painted parts flash white-hot for a moment
// whenever its damage receiver loses hit points, and a heavy blow (at least `heavy_fraction` of
// the full hit points at once) shakes the car camera in proportion.
class HitFlash : public eng::Behaviour {
public:
    eng::Ref<DamageManager> damage;  // the car's damage receiver (its hitbox's)
    eng::Color flash_color{1, 0.9f, 0.8f, 1};
    float flash_seconds = 0.18f;
    float heavy_fraction = 0.04f;
    float shake_per_fraction = 4;  // metres of camera shake per whole of the hit points lost
    int hits_seen = 0;
    float flash_left = 0;

    void start() override;
    void frame() override;
    void on_disabled() override;

private:
    struct Painted {
        eng::Ref<eng::MeshRenderer> renderer;
        eng::Color color;
    };
    void begin_flash();
    void paint(float k);
    int last_hp_ = 0;
    std::vector<Painted> painted_;
};
