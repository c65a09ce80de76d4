#pragma once
// The world: the objects of the active scene and the keep-alive objects, the frame loop, game
// time, scenes and the build list, searches, and the engine's backends and services.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"

namespace eng {

class Store;
class TaggedObjects;

namespace detail {
// The world's bookkeeping of one searched tag: raised whenever the set of active objects with
// that tag changes, or one of them moves.
struct TagEntry {
    std::string tag;
    std::uint64_t generation = 1;  // the set changed
    std::uint64_t moves = 0;       // a member moved
    bool dirty = true;
    std::shared_ptr<const TaggedObjects> current;
    // The members' positions by their index in `current`: a member at the root writes its own
    // as it moves; one under a moving parent is read back at the next grid update. Every member
    // that moved since that update is listed once in `changed`, so the grid revisits only them.
    std::vector<vec3> positions;
    std::vector<int> changed;
    enum Change : unsigned char { unchanged = 0, position_written = 1, read_back = 2 };
    std::vector<unsigned char> change;  // by index, what the next update must do
};
// A number of its own for each system type that is looked up, for the world's lookup cache.
std::size_t next_system_slot();
template <class T>
std::size_t system_slot() {
    static const std::size_t slot = next_system_slot();
    return slot;
}
}  // namespace detail

// The active objects that carry one tag, in creation order, as an immutable list. The world hands
// the same list to every search for that tag until an object with the tag is created, switched on
// or off, re-tagged or destroyed, so many searches in one physics step share one list.
class TaggedObjects {
public:
    TaggedObjects() = default;
    // A list made by hand (scene data, tests): never the world's current one.
    explicit TaggedObjects(std::vector<ObjectRef> objects);

    std::size_t size() const { return refs_.size(); }
    bool empty() const { return refs_.empty(); }
    // Null once that object has been destroyed.
    GameObject* operator[](std::size_t i) const { return refs_[i].get(); }
    const std::vector<ObjectRef>& refs() const { return refs_; }

    // The greatest index whose object lies within `radius` of `center` (distance <= radius, as
    // math::distance measures it), or -1. While this is the world's current list it answers from
    // a grid kept up to date with the members that moved; otherwise it scans every entry.
    // `hint` is an index the caller expects to be in range (its last answer): one that is lets
    // the search pass over everything before it. Any value gives the same answer.
    int last_within(vec3 center, float radius, int hint = -1) const;

    TaggedObjects(const TaggedObjects&) = delete;
    TaggedObjects& operator=(const TaggedObjects&) = delete;
    ~TaggedObjects();

private:
    friend class World;
    std::vector<ObjectRef> refs_;
    std::vector<GameObject*> raw_;
    std::shared_ptr<detail::TagEntry> entry_;
    std::uint64_t generation_ = 0;

    struct Grid;  // over x and z of the members' positions, made at the first search
    mutable std::unique_ptr<Grid> grid_;
    bool is_current() const;
    void build_grid(float radius) const;
    bool update_grid() const;
    int scan(vec3 center, float radius) const;
};
using TaggedList = std::shared_ptr<const TaggedObjects>;

// A stored object tree that can be instantiated into the world.
class Template {
public:
    virtual ~Template() = default;
    virtual const std::string& name() const = 0;
    // Creates the tree (inside a creation batch that the world opens) and returns its root.
    virtual GameObject& build(World& world) const = 0;
};
using TemplateRef = std::shared_ptr<const Template>;

// A scene read and checked, ready to be created.
class PreparedScene {
public:
    virtual ~PreparedScene() = default;
    virtual void build(World& world) = 0;
};

// Where scenes come from: scene files, or code in tests.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Null, with one message per problem in `errors`, when the scene cannot be created.
    virtual std::unique_ptr<PreparedScene> prepare(std::string_view scene_name, std::vector<std::string>& errors) = 0;
};

// A backend that runs at fixed points of the frame (physics, navigation, audio, input).
class System {
public:
    virtual ~System() = default;
    virtual void frame_begin() {}                 // before starts: input, window events
    virtual void physics_step(float /*dt*/) {}    // after the behaviours' physics step
    virtual void frame(float /*dt*/) {}           // after the behaviours' frame callbacks
    virtual void late_frame() {}                  // after the late frame callbacks
    virtual void frame_end() {}                   // after deferred destroys
    virtual void scene_unloading() {}             // before the old scene's objects go
    virtual void scene_loaded() {}                // after the new scene's objects exist
    // Adds this backend's part to the state dump.
    virtual void dump(nlohmann::json& /*state*/) const {}
};

struct SystemOptions {
    bool headless = true;
};

// Backends register a factory when their module loads; the application installs them all in its
// world, in ascending order (input first, then physics, navigation, audio, ...).
class SystemFactories {
public:
    using Factory = std::function<std::unique_ptr<System>(World&, const SystemOptions&)>;
    SystemFactories(std::string name, int order, Factory factory);  // for a static registration
    static void install_all(World& world, const SystemOptions& options);
    static std::vector<std::string> names();
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects ----
    GameObject& create_object(std::string name, Transform* parent = nullptr);
    // The same, for a name the caller holds as text: a long name takes the storage that a
    // destroyed object's name left, so objects made by the thousand cost no string each.
    GameObject& create_object(const char* name, Transform* parent = nullptr);
    ObjectRef instantiate(const Template& tmpl);
    ObjectRef instantiate(const Template& tmpl, vec3 position, quat rotation);
    // Deferred to the end of the frame, or after `delay` seconds of scaled time.
    void destroy(GameObject& object, float delay = 0);
    void destroy(Component& component);
    // Marks a root object (or the root of the given object) to survive scene loads.
    void keep_alive(GameObject& object);
    bool is_kept_alive(const GameObject& object) const;

    // Objects created while a batch is open get their created/enabled callbacks when the
    // outermost batch closes, so a whole tree is wired before any of it runs.
    class CreationBatch {
    public:
        explicit CreationBatch(World& world);
        ~CreationBatch();
        CreationBatch(const CreationBatch&) = delete;
        CreationBatch& operator=(const CreationBatch&) = delete;

    private:
        World& world_;
    };

    // Searches see active objects only, in creation order.
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // The same search as find_all_with_tag, shared: the list stays the same object until the
    // tagged set changes.
    TaggedList tagged(std::string_view tag) const;
    // Points `list` at that same shared list, leaving it untouched (no reference counted) when it
    // already holds it: for searches that run every step.
    void keep_tagged(TaggedList& list, std::string_view tag) const;
    // Every object that has carried a damage receiver and may lie within `radius` of `centre`
    // (all that do, perhaps a few a little beyond it), active or not, in creation order, into
    // `out`. Answered from a grid over x and z that follows the objects as they move, so a
    // blast costs the same in a small world as in a crowded one.
    void receivers_near(vec3 centre, float radius, std::vector<GameObject*>& out) const;
    template <class T>
    T* find_object_of_type() const {
        for (auto& o : objects_)
            if (o->active_in_hierarchy() && !o->destroyed())
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get()); t && t->is_active_and_enabled()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o->active_in_hierarchy() && !o->destroyed())
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get()); t && t->is_active_and_enabled()) out.push_back(t);
        return out;
    }
    // "Root/Child/Grandchild" from a root of the scene or of the keep-alive objects; includes
    // inactive objects.
    GameObject* find_path(std::string_view path) const;
    std::vector<GameObject*> roots() const;
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    // ---- time ----
    static constexpr float physics_step_seconds = 0.02f;
    static constexpr double max_frame_seconds = 1.0 / 3.0;
    // A frame runs at most this many physics steps; time owed beyond them is dropped, so a
    // stalled frame does not make the next ones slower still catching up.
    static constexpr int max_physics_steps_per_frame = 8;
    float time() const { return static_cast<float>(game_time_); }
    double game_time() const { return game_time_; }
    float delta_time() const { return delta_time_; }
    float fixed_delta_time() const { return physics_step_seconds; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    // The real frame length of the frame being run, after the clamp, exactly as stepped.
    double real_frame_seconds() const { return real_frame_seconds_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale);
    std::uint64_t frame_count() const { return frame_count_; }
    bool in_physics_step() const { return in_physics_step_; }
    // How far the frame stands between the last physics step and the next one, 0..1: the part
    // of a step left in the accumulator. Drawing places bodies by it (platform/drawn_pose.hpp).
    float physics_step_fraction() const;
    // Whole physics steps dropped so far because a frame owed more than the cap.
    std::uint64_t dropped_physics_steps() const { return dropped_physics_steps_; }

    // Runs one frame of `real_seconds` (clamped to 1/3 s, then scaled).
    void step(double real_seconds);

    // ---- scenes ----
    void set_build_list(std::vector<std::string> scene_names);
    const std::vector<std::string>& build_list() const { return build_list_; }
    void set_scene_source(std::shared_ptr<SceneSource> source);
    // The load takes effect at the start of the next frame. An unknown scene is a logged error
    // and the current scene stays; so is a scene whose data is refused.
    bool load_scene(int build_index);
    bool load_scene(std::string_view name);
    int scene_index() const { return scene_index_; }
    const std::string& scene_name() const { return scene_name_; }
    bool scene_load_pending() const { return pending_scene_ >= 0; }
    // The old scene's objects are being destroyed for a load: their disable and destroy
    // callbacks run now, and whatever they create would go with the scene.
    bool unloading_scene() const { return unloading_scene_; }

    // ---- backends and services ----
    template <class T>
    T& add_system(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    // The first system of type T, or null. Systems are only ever added, so the answer for each
    // type is kept until another one is: hot paths ask every step.
    template <class T>
    T* system() const {
        const std::size_t slot = detail::system_slot<T>();
        if (slot < found_systems_.size() && found_systems_[slot].systems_then == systems_.size())
            return static_cast<T*>(found_systems_[slot].found);
        T* found = nullptr;
        for (auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        if (slot >= found_systems_.size()) found_systems_.resize(slot + 1);
        found_systems_[slot] = FoundSystem{found, systems_.size()};
        return found;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    template <class T>
    void set_service(std::shared_ptr<T> service) {
        services_[std::type_index(typeid(T))] = std::move(service);
    }
    template <class T>
    T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The persistent store; a memory store until the application sets one.
    Store& store() const;
    void set_store(std::shared_ptr<Store> store);

    const std::filesystem::path& data_dir() const { return data_dir_; }
    void set_data_dir(std::filesystem::path dir) { data_dir_ = std::move(dir); }

    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // The state of the world as JSON (scene, time, prefs, objects, log, and each backend's part).
    nlohmann::json dump_state() const;

    struct Impl;

private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class Transform;
    friend struct WorldAccess;
    friend struct detail::SequencePromise;

    const TaggedList& current_tagged(std::string_view tag) const;

    std::unique_ptr<Impl> impl_;
    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<System>> systems_;
    struct FoundSystem {
        void* found = nullptr;  // the T* of its slot's type (T need not derive from System)
        std::size_t systems_then = ~std::size_t{0};  // how many systems there were when it was found
    };
    mutable std::vector<FoundSystem> found_systems_;  // by detail::system_slot
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::string> build_list_;
    bool unloading_scene_ = false;
    std::filesystem::path data_dir_;
    int scene_index_ = -1;
    std::string scene_name_;
    int pending_scene_ = -1;
    double game_time_ = 0;
    double accumulator_ = 0;
    float delta_time_ = 0;
    float unscaled_delta_ = 0;
    double real_frame_seconds_ = 0;
    float time_scale_ = 1;
    std::uint64_t frame_count_ = 0;
    std::uint64_t dropped_physics_steps_ = 0;
    bool in_physics_step_ = false;
    bool quit_requested_ = false;
};

}  // namespace eng
