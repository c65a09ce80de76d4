#pragma once
// What the renderer draws, held as plain state: mesh renderers and their materials, lights,
// particle systems, animators and cameras. The windowed renderer reads this state every frame;
// headless runs keep it and show it in the state dump.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/enabled_list.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/world.hpp"

namespace eng {

// A surface look, loaded by name from assets/materials/<name>.json (asset kind "material").
// `texture` names a picture in assets/models/textures/ (without ".png"); on a primitive shape it
// repeats every `texture_scale` metres of the world, on a model it follows the model's own mapping.
struct Material {
    std::string name;
    Color color;
    std::string texture;
    float texture_scale = 4;
};
using MaterialRef = std::shared_ptr<const Material>;

// Scene files name a material; an empty name or null means none.
template <>
struct FieldCodec<MaterialRef> {
    static std::string kind();
    static nlohmann::json dump(const MaterialRef& material);
    static std::string load(MaterialRef& material, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<MaterialRef>;

// Triangles made by code (a road's surface, say) in the object's own space: corners with their
// normals, three corner indexes per triangle, wound counter-clockwise seen from the front.
struct GeneratedMesh {
    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<int> triangles;
};

// Draws a primitive shape ("box", "cylinder", "sphere", "plane") or a composed model by name, or,
// when `model` names a file of assets/models/ (without ".obj"), that model: the window loads it,
// headless runs never do. A model's parts keep their own colours except those painted with the
// renderer's material. Renderers share their material until code changes the colour of one of
// them: that renderer then gets its own copy, so every other user of the material keeps its look.
class MeshRenderer : public Component {
public:
    std::string shape = "box";
    std::string model;

    static bool is_primitive(std::string_view shape);
    // Whether assets/models/<name>.obj exists under the assets folder `root`; false for a name
    // that is not a plain file name.
    static bool model_exists(const std::filesystem::path& root, std::string_view name);

    // The material drawn: the renderer's own copy if it has one, else the shared one.
    MaterialRef material() const;
    const MaterialRef& shared_material() const { return shared_material_; }
    bool has_own_material() const { return own_material_ != nullptr; }
    // Replaces the material and drops any own copy.
    void set_material(MaterialRef material);

    Color color() const;
    // Gives this renderer its own material (made once, from the shared one) and colours it.
    void set_color(Color color);

    // A mesh made by code, drawn instead of the shape or model; never loaded from scene data.
    const std::shared_ptr<const GeneratedMesh>& generated_mesh() const { return generated_mesh_; }
    void set_generated_mesh(std::shared_ptr<const GeneratedMesh> mesh) { generated_mesh_ = std::move(mesh); }

    // The window draws from its world's list of enabled renderers, never by searching objects.
    void on_enabled() override { EnabledList<MeshRenderer>::add(*this); }
    void on_disabled() override { EnabledList<MeshRenderer>::remove(*this); }

private:
    friend struct MeshRendererFields;
    std::shared_ptr<const GeneratedMesh> generated_mesh_;
    MaterialRef shared_material_;
    std::shared_ptr<Material> own_material_;
};

// Point and spot lights light what lies within `range` of them, fading to nothing at its edge;
// the first directional light is the sun, whose shadows the window draws.
class Light : public Component {
public:
    float intensity = 1;
    Color color;
    float range = 10;
    // "point", "spot" or "directional".
    std::string kind = "point";

    void on_enabled() override { EnabledList<Light>::add(*this); }
    void on_disabled() override { EnabledList<Light>::remove(*this); }
};

// A flash of light that dies away: every time its object is switched on (a spawned effect,
// also one handed out again by a pool) the light on the object jumps to `peak` and falls to 0
// over `seconds` of game time, fast at first, then rests until the next time.
class LightFlash : public Component {
public:
    float peak = 6;
    float seconds = 0.6f;
    float age = 0;

    void on_enabled() override;
    void frame() override;
};

// Emits while playing; a system that does not loop stops emitting once `duration` seconds of
// game time have passed since play(). The particles themselves are simulated here, on the frame
// loop in scaled game time, from a random stream of the system's own (seeded by `seed` and the
// play count), so the same run gives the same particles whether a window draws them or not.
struct Particle {
    vec3 position{0};
    vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float spin = 0;  // a per-particle random number in 0..1, for the look
};

class ParticleSystem : public Component {
public:
    float duration = 1;
    bool looping = false;
    bool play_on_awake = true;
    float emission_rate = 10;  // particles per second
    float start_lifetime = 1;  // seconds each particle lives
    // How the window draws them: "smoke", "flash", "sparks", "fire", "rain", "snow" or "tracer"
    // (a bright bolt trailing behind each particle, for shots fired by emit_tracer).
    std::string style = "smoke";
    Color start_color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 0};
    float start_size = 0.5f;   // metres across
    float end_size = 0.5f;
    float start_speed = 1;     // metres per second, along the local forward axis within `spread`
    float spread = 30;         // half-angle of the emission cone, degrees (180: every way)
    float gravity = 0;         // metres per second squared, downwards (negative rises)
    vec3 shape_size{0, 0, 0};  // particles start anywhere in this box about the object
    // Weather: the box is centred on the active camera, raised by the object's local position,
    // so rain falls wherever the player looks.
    bool around_camera = false;
    // Starts full: play() runs one lifetime of emission at once, so weather is already falling.
    bool prewarm = false;
    int burst = 0;             // particles emitted at once by every play()
    int max_particles = 1000;
    int seed = 0;

    void play();
    void stop();
    // A burst of `count` particles from `position` in the cone about `rotation`'s forward axis,
    // without moving the object or starting emission: one system serves every hit of a turret,
    // so a hit costs no object of its own. Particles past `max_particles` are dropped.
    void emit_at(vec3 position, quat rotation, int count);
    // One particle from `from` to `to` at `start_speed`, dying where it arrives (a shot's
    // tracer); never longer-lived than `start_lifetime`.
    void emit_tracer(vec3 from, vec3 to);
    bool is_emitting() const { return emitting_; }
    // Game time since the last play().
    float time() const { return time_; }
    // Whether emitted particles may still be alive (false once the last one has died).
    bool is_alive() const { return emitting_ || (played_ && !resting() && since_stop_ < start_lifetime); }
    int play_count() const { return play_count_; }
    // emit_at and emit_tracer calls that emitted (a full system takes none)
    int emissions() const { return emission_count_; }
    // The live particles, in world space.
    const PooledVector<Particle>& particles() const { return particles_; }

    void on_enabled() override;
    void on_disabled() override;
    void frame() override;

private:
    friend struct ParticleSystemFields;
    void emit(int count);
    void emit_from(vec3 origin, quat rotation, int count);
    void wake_for_emission(vec3 position);
    void advance(float dt);
    float next_random();  // uniform in [0, 1)
    bool emitting_ = false;
    bool played_ = false;
    float time_ = 0;
    float since_stop_ = 0;
    int play_count_ = 0;
    int emission_count_ = 0;  // emit_at and emit_tracer calls
    float emit_debt_ = 0;
    int live_ = 0;
    std::uint64_t random_state_ = 0;
    PooledVector<Particle> particles_;  // pooled: every hit's effect brings a fresh system
};

// The sky and the air of a scene: the window paints the sky from `horizon_color` to
// `zenith_color` and fades distant things into `fog_color` (`fog_density` per metre). With
// several active, the one with the highest `priority` wins, so a weather object switched on
// over a scene's own atmosphere brings its grey sky and thicker air with it.
class Atmosphere : public Component {
public:
    Color zenith_color{0.28f, 0.5f, 0.85f, 1};
    Color horizon_color{0.72f, 0.82f, 0.92f, 1};
    Color fog_color{0.72f, 0.8f, 0.88f, 1};
    float fog_density = 0.004f;
    float sun_intensity = 1;  // multiplies the sun's light (overcast skies dim it)
    float priority = 0;

    // Among equal priorities, the one created first.
    static Atmosphere* active(const World& world) {
        Atmosphere* best = nullptr;
        for (Atmosphere* a : EnabledList<Atmosphere>::of(world))
            if (!best || a->priority > best->priority ||
                (a->priority == best->priority && a->game_object().serial() < best->game_object().serial()))
                best = a;
        return best;
    }

    void on_enabled() override { EnabledList<Atmosphere>::add(*this); }
    void on_disabled() override { EnabledList<Atmosphere>::remove(*this); }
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
extern template struct ErasedCodec<AnimatorTransition>;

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

    // Asked by the audio listener, the renderer and camera-following effects every frame, so the
    // world keeps its enabled cameras in a short list instead of searching every object. The
    // highest depth wins; among equals, the camera created first.
    static Camera* active(const World& world) {
        Camera* best = nullptr;
        for (Camera* camera : EnabledList<Camera>::of(world)) {
            if (!camera->is_active_and_enabled()) continue;
            if (!best || camera->depth > best->depth ||
                (camera->depth == best->depth && camera->game_object().serial() < best->game_object().serial()))
                best = camera;
        }
        return best;
    }

    void on_enabled() override { EnabledList<Camera>::add(*this); }
    void on_disabled() override { EnabledList<Camera>::remove(*this); }
};

}  // namespace eng

namespace eng {

// How one limb moves while its figure's animator is in one state. Its local rotation (Euler
// degrees) swings from `from` to `to` and back over `period` seconds, or, with `once`, turns from
// `from` to `to` in `period` seconds and holds there (a fall, a blow).
struct LimbMotion {
    std::string state;
    ObjectRef limb;
    vec3 from{0, 0, 0};
    vec3 to{0, 0, 0};
    float period = 1;
    bool once = false;
};

template <>
struct FieldCodec<LimbMotion> {
    static std::string kind();
    static nlohmann::json dump(const LimbMotion& motion);
    static std::string load(LimbMotion& motion, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<LimbMotion>;

// Poses a figure's limbs from its animator every frame, in game time: the limbs named by the
// current state's motions move as they say; every other limb eases back to the rotation it had
// in the scene. A change of state blends over `blend_seconds`, so no limb jumps.
class LimbAnimation : public Component {
public:
    Ref<Animator> animator;  // empty: the animator on this object
    std::vector<LimbMotion> motions;
    float blend_seconds = 0.15f;

    // The state being posed and the game time since it began.
    const std::string& posed_state() const { return posed_state_; }
    float time_in_state() const { return time_in_state_; }

    void frame() override;

private:
    friend struct LimbAnimationFields;
    struct Rest {
        Ref<GameObject> limb;
        quat rotation;
    };
    quat rest_of(GameObject& limb);
    std::string posed_state_;
    float time_in_state_ = 0;
    std::vector<Rest> rests_;
};

}  // namespace eng
