#pragma once
// What the renderer draws, held as plain state: mesh renderers and their materials, lights,
// particle systems, animators and cameras. The windowed renderer reads this state every frame;
// headless runs keep it and show it in the state dump.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/world.hpp"

namespace eng {

// A surface look, loaded by name from assets/materials/<name>.json (asset kind "material").
struct Material {
    std::string name;
    Color color;
};
using MaterialRef = std::shared_ptr<const Material>;

// Scene files name a material; an empty name or null means none.
template <>
struct FieldCodec<MaterialRef> {
    static std::string kind();
    static nlohmann::json dump(const MaterialRef& material);
    static std::string load(MaterialRef& material, const nlohmann::json& value, LoadContext& ctx);
};

// Draws a primitive shape ("box", "cylinder", "sphere", "plane") or a composed model by name.
// Renderers share their material until code changes the colour of one of them: that renderer
// then gets its own copy, so every other user of the material keeps its look.
class MeshRenderer : public Component {
public:
    std::string shape = "box";

    static bool is_primitive(std::string_view shape);

    // The material drawn: the renderer's own copy if it has one, else the shared one.
    MaterialRef material() const;
    const MaterialRef& shared_material() const { return shared_material_; }
    bool has_own_material() const { return own_material_ != nullptr; }
    // Replaces the material and drops any own copy.
    void set_material(MaterialRef material);

    Color color() const;
    // Gives this renderer its own material (made once, from the shared one) and colours it.
    void set_color(Color color);

private:
    friend struct MeshRendererFields;
    MaterialRef shared_material_;
    std::shared_ptr<Material> own_material_;
};

class Light : public Component {
public:
    float intensity = 1;
    Color color;
    float range = 10;
    // "point", "spot" or "directional".
    std::string kind = "point";
};

// Emits while playing; a system that does not loop stops emitting once `duration` seconds of
// game time have passed since play().
class ParticleSystem : public Component {
public:
    float duration = 1;
    bool looping = false;
    bool play_on_awake = true;
    float emission_rate = 10;  // particles per second
    float start_lifetime = 1;  // seconds each particle lives

    void play();
    void stop();
    bool is_emitting() const { return emitting_; }
    // Game time since the last play().
    float time() const { return time_; }
    // Whether emitted particles may still be alive.
    bool is_alive() const { return emitting_ || (played_ && since_stop_ < start_lifetime); }
    int play_count() const { return play_count_; }

    void on_enabled() override;
    void frame() override;

private:
    friend struct ParticleSystemFields;
    bool emitting_ = false;
    bool played_ = false;
    float time_ = 0;
    float since_stop_ = 0;
    int play_count_ = 0;
};

// One trigger-driven change of state. An empty `from` matches every state.
struct AnimatorTransition {
    std::string from;
    std::string trigger;
    std::string to;
};

template <>
struct FieldCodec<AnimatorTransition> {
    static std::string kind();
    static nlohmann::json dump(const AnimatorTransition& transition);
    static std::string load(AnimatorTransition& transition, const nlohmann::json& value, LoadContext& ctx);
};

// A state machine given as data: named states and transitions fired by triggers.
class Animator : public Component {
public:
    std::vector<std::string> states;
    std::string default_state;  // empty: the first of `states`
    std::vector<AnimatorTransition> transitions;

    // Takes the first transition from the current state (or from any state) on this trigger.
    // A trigger that no transition takes is remembered as the last trigger and changes nothing.
    void set_trigger(const std::string& trigger);
    // The current state; before any trigger, the default state.
    const std::string& state() const;
    const std::string& last_trigger() const { return last_trigger_; }
    int trigger_count() const { return trigger_count_; }

    void on_created() override;

private:
    friend struct AnimatorFields;
    // Resolved on first use, so an animator that code fills in after adding it starts right.
    mutable std::string state_;
    std::string last_trigger_;
    int trigger_count_ = 0;
};

// A world can hold several cameras; the active one is the first enabled camera with the
// highest depth, and the audio listener follows it.
class Camera : public Component {
public:
    float field_of_view = 60;  // vertical, degrees
    float depth = 0;
    float near_clip = 0.3f;
    float far_clip = 1000;

    static Camera* active(const World& world) {
        Camera* best = nullptr;
        for (Camera* camera : world.find_objects_of_type<Camera>())
            if (!best || camera->depth > best->depth) best = camera;
        return best;
    }
};

}  // namespace eng
