#pragma once
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// Colours the player's health bar by what it shows (green, then yellow, then red) and, below
// `low_fraction`, reddens the screen's edge with a slow pulse that deepens as health runs out.
// It reads the bar's fill, which the player car's damage receiver keeps up to date.
class HealthHud : public eng::Behaviour {
public:
    eng::Ref<eng::Image> bar;   // the Image on this object when unset
    eng::Ref<eng::Image> edge;  // a full-screen "edge" image; optional
    float low_fraction = 0.3f;
    float half_fraction = 0.6f;
    eng::Color full_color{0.1f, 0.8f, 0.2f, 1};
    eng::Color half_color{0.95f, 0.8f, 0.1f, 1};
    eng::Color low_color{0.9f, 0.15f, 0.1f, 1};
    eng::Color edge_color{0.85f, 0.02f, 0.02f, 0.55f};

    void start() override;
    void frame() override;

    // The bar's colour at a fill fraction.
    eng::Color color_at(float fraction) const;
    // How strongly the edge shows at a fill fraction, 0..1, at game time `time`.
    float edge_strength(float fraction, float time) const;
};
