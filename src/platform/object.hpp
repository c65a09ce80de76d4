#pragma once
// Scene objects, their transforms and components, and references that read empty once their
// target is destroyed.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.hpp"
#include "platform/pool_allocator.hpp"

namespace eng {

class World;
class GameObject;
class Component;
class Collider;
struct TypeInfo;
namespace detail {
struct TagEntry;
}

// Thrown when code goes through an empty reference; the engine catches it around every
// callback and logs it, so one faulty behaviour never stops the game.
class NullReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
bool is_destroyed(const GameObject& object);
bool is_destroyed(const Component& component);
// The message names the type as the game knows it (its reflected name), else its C++ name.
[[noreturn]] void throw_null_reference(const std::type_info& type);
}  // namespace detail

// A reference to a scene object or component. It reads empty once its target has been
// destroyed, and is never cleared by itself, so it is safe as a class-wide field.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) ptr_ = std::static_pointer_cast<T>(target->shared_from_this());
    }
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    T* get() const {
        T* raw = ptr_.lock().get();
        if (!raw || detail::is_destroyed(*raw)) return nullptr;
        return raw;
    }
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* raw = get();
        if (!raw) detail::throw_null_reference(typeid(T));
        return *raw;
    }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ptr_.reset(); }
    const std::weak_ptr<T>& weak() const { return ptr_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    explicit Ref(std::weak_ptr<T> weak) : ptr_(std::move(weak)) {}
    std::weak_ptr<T> ptr_;

public:
    static Ref from_weak(std::weak_ptr<T> weak) { return Ref(std::move(weak)); }
};

using ObjectRef = Ref<GameObject>;

enum class Space { self, world };

// Position, rotation and scale relative to the parent, and the hierarchy.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& game_object() const { return owner_; }

    vec3 local_position() const { return local_position_; }
    quat local_rotation() const { return local_rotation_; }
    vec3 local_scale() const { return local_scale_; }
    void set_local_position(vec3 p);
    void set_local_rotation(quat r);
    void set_local_scale(vec3 s);

    vec3 position() const;
    quat rotation() const;
    vec3 lossy_scale() const;
    void set_position(vec3 p);
    void set_rotation(quat r);
    void set_position_and_rotation(vec3 p, quat r);

    vec3 forward() const;
    vec3 right() const;
    vec3 up() const;

    void rotate(vec3 euler_degrees, Space space = Space::self);
    void translate(vec3 offset, Space space = Space::self);
    void look_at(vec3 world_point);

    vec3 transform_point(vec3 local_point) const;
    vec3 inverse_transform_point(vec3 world_point) const;
    glm::mat4 local_to_world() const;

    Transform* parent() const { return parent_; }
    // Re-parents; with keep_world the object keeps its world position and rotation.
    void set_parent(Transform* new_parent, bool keep_world = true);
    int child_count() const { return static_cast<int>(children_.size()); }
    Transform& child(int index) const;  // throws std::out_of_range with the object's name
    Transform* find_child(std::string_view name) const;
    int sibling_index() const;

    // Increases whenever this transform or an ancestor moves; lets backends skip unchanged bodies.
    std::uint64_t version() const;

private:
    friend class GameObject;
    friend class World;
    void touch();

    GameObject& owner_;
    Transform* parent_ = nullptr;
    PooledVector<Transform*> children_;
    vec3 local_position_{0};
    quat local_rotation_{1, 0, 0, 0};
    vec3 local_scale_{1};
    std::uint64_t version_ = 0;
};

// Bits of the per-frame callbacks that a component type overrides; the world only dispatches
// a callback to the components that have it.
enum CallbackBit : std::uint32_t {
    cb_physics_step = 1u << 0,
    cb_frame = 1u << 1,
    cb_late_frame = 1u << 2,
    cb_gui = 1u << 3,
};

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, on an object that is active in the hierarchy.
    bool is_active_and_enabled() const;
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }

    const TypeInfo& type() const;
    std::string_view type_name() const;

    // Lifecycle. created: when the object first becomes active (also when this component is
    // disabled). start: once, before the first physics step or frame, once enabled.
    // built: once the scene or template file that holds it has made every object and set every
    // field, before any rule is checked and before created; also when the file is only checked.
    // For data derived from fields that other components read at load (a road's shape).
    virtual void on_built() {}
    virtual void on_created() {}
    virtual void on_enabled() {}
    virtual void start() {}
    virtual void physics_step() {}
    virtual void frame() {}
    virtual void late_frame() {}
    virtual void gui() {}
    virtual void trigger_enter(Collider& /*other*/) {}
    virtual void on_disabled() {}
    virtual void on_destroyed() {}

protected:
    // A component with nothing to do takes itself out of the per-frame callbacks (physics step,
    // frame, late frame, GUI) until it wakes itself again, so a crowd of idle ones costs no
    // frame time. Lifecycle callbacks still come while it rests.
    void set_resting(bool resting);
    bool resting() const { return resting_; }

private:
    friend class GameObject;
    friend class World;
    friend struct WorldAccess;

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    // Started, enabled, alive, on an active object and not resting: only such components sit in
    // the world's dispatch lists, so the per-frame loops test nothing but the slot itself.
    bool runnable_ = false;
    bool joining_ = false;                // waiting to enter the dispatch lists
    std::int32_t list_slot_[4] = {-1, -1, -1, -1};  // index in each dispatch list, -1 when absent
    std::uint32_t callbacks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool enable_called_ = false;  // on_enabled ran and on_disabled has not yet
    bool started_ = false;
    bool destroyed_ = false;
    bool start_queued_ = false;
    bool resting_ = false;
    void update_runnable();
};

namespace detail {
template <class T>
constexpr std::uint32_t callback_mask() {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::physics_step), void (Component::*)()>) mask |= cb_physics_step;
    if constexpr (!std::is_same_v<decltype(&T::frame), void (Component::*)()>) mask |= cb_frame;
    if constexpr (!std::is_same_v<decltype(&T::late_frame), void (Component::*)()>) mask |= cb_late_frame;
    if constexpr (!std::is_same_v<decltype(&T::gui), void (Component::*)()>) mask |= cb_gui;
    return mask;
}
const TypeInfo& type_of(const std::type_info& cpp_type, const char* fallback_name);
}  // namespace detail

// An object's components, in the order they were added.
using ComponentList = PooledVector<std::shared_ptr<Component>>;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(World& world, std::string name, std::uint64_t serial);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return world_; }
    std::uint64_t serial() const { return serial_; }  // creation order

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool on);
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Names joined by "/" from the root object.
    std::string path() const;

    template <class T, class... Args>
    T& add_component(Args&&... args) {
        // Pooled: a shot's sound or a hit's effect takes the storage a destroyed one left.
        auto component = std::allocate_shared<T>(PoolAllocator<T>{}, std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component), detail::type_of(typeid(T), typeid(T).name()), detail::callback_mask<T>());
        return ref;
    }
    // Adds a component of a registered type by its name; null when the name is unknown.
    Component* add_component(std::string_view type_name);

    template <class T>
    T* get_component() const {
        if constexpr (std::is_final_v<T>) {
            // No type derives from T: comparing the exact type spares a failing dynamic_cast per
            // other component (cars look theirs up every step).
            for (auto& c : components_) {
                const Component& component = *c;
                if (typeid(component) == typeid(T) && !component.destroyed()) return static_cast<T*>(c.get());
            }
        } else {
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        }
        return nullptr;
    }
    template <class T>
    T* get_component_in_children() const;
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    Component* get_component(std::string_view type_name) const;
    const ComponentList& components() const { return components_; }

    // Calls the operation of that name, without argument, on every component of this object
    // whose type declares it. Does nothing on an inactive object or without receivers.
    void send_message(std::string_view operation);

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend struct WorldAccess;
    void attach(std::shared_ptr<Component> component, const TypeInfo& type, std::uint32_t callbacks);

    World& world_;
    std::uint64_t serial_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;  // set when the world links the object in
    bool destroyed_ = false;
    bool pending_destroy_ = false;
    bool keep_alive_ = false;
    bool awaiting_batch_ = false;
    bool has_dead_components_ = false;
    // The world's shared search result for this object's tag, once someone searched for it.
    detail::TagEntry* tag_entry_ = nullptr;
    int tag_index_ = -1;  // its index in that entry's current list, -1 when in none
    int receiver_slot_ = -1;  // its place in the world's grid of damage receivers, -1 when in none
    Transform transform_;
    ComponentList components_;
};

template <class T>
T* GameObject::get_component_in_children() const {
    if (auto* t = get_component<T>()) return t;
    for (int i = 0; i < transform_.child_count(); ++i)
        if (auto* t = transform_.child(i).game_object().get_component_in_children<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (int i = 0; i < transform_.child_count(); ++i) {
        auto more = transform_.child(i).game_object().get_components_in_children<T>(include_inactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

inline Transform& Component::transform() const { return object_->transform(); }

}  // namespace eng
