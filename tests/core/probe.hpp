/*
 * Journal entries have the form "label.event", so several probes can share one journal and show
 * their order relative to each other. Frames and physics steps are noted the first time and
 * afterwards just counted, which keeps comparisons of a whole journal short. Two helpers add a
 * labelled probe and advance the world.
 */
#pragma once
// A behaviour that records its lifecycle callbacks into a shared journal, for order tests.
#include <string>
#include <vector>

#include "platform/registration.hpp"
#include "platform/world.hpp"

using Journal = std::vector<std::string>;

class Probe : public eng::Behaviour {
public:
    // Not owned, and may stay null: the probe then counts but notes nothing.
    Journal* journal = nullptr;
    std::string label;
    int frames = 0;
    int physics_steps = 0;
    int pings = 0;

    void note(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void on_created() override { note("created"); }
    void on_enabled() override { note("enabled"); }
    void start() override { note("start"); }
    void physics_step() override {
        if (physics_steps++ == 0) note("first_physics_step");
    }
    void frame() override {
        if (frames++ == 0) note("first_frame");
    }
    void on_disabled() override { note("disabled"); }
    void on_destroyed() override { note("destroyed"); }
    void ping() {
        ++pings;
        note("ping");
    }
};

inline Probe& add_probe(eng::GameObject& o, Journal& j, std::string label, bool enabled = true) {
    eng::World::CreationBatch batch(o.world());  // so the fields are set before created runs
    auto& p = o.add_component<Probe>();
    p.journal = &j;
    p.label = std::move(label);
    // Still inside the batch, so a probe added as disabled gets no enabled callback first.
    p.set_enabled(enabled);
    return p;
}

// One frame at 60 fps.
inline void frame(eng::World& w, int n = 1) {
    for (int i = 0; i < n; ++i) w.step(1.0 / 60.0);
}
