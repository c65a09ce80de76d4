/*
 * Holds the transform tree, the on/off state of components and the object that owns both. Changes
 * to a local pose end in Transform::touch, which bumps versions down the subtree and tells the tag
 * entry and receiver grid that positions have changed. World poses are not cached here but worked
 * out by climbing the parents on each request. Activity changes run through the world's
 * activate_tree and deactivate_tree, while update_runnable decides when a component joins or
 * leaves the world's callback lists.
 */
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/weapons.hpp"
#include "world_impl.hpp"

namespace eng {

namespace detail {
bool is_destroyed(const GameObject& object) { return object.destroyed(); }
bool is_destroyed(const Component& component) { return component.destroyed(); }
void throw_null_reference(const std::type_info& type) {
    throw NullReference(fmt::format("reference to a missing or destroyed {}", readable_type_name(type)));
}
}  // namespace detail

// ---------------- Transform ----------------

void Transform::touch() {
    // Call this after the new pose is stored: a root passes local_position_ straight on below.
    ++version_;
    if (detail::TagEntry* entry = owner_.tag_entry_) {
        ++entry->moves;
        const int i = owner_.tag_index_;
        // The index is -1 for an object outside the entry's current list.
        if (i >= 0 && static_cast<std::size_t>(i) < entry->positions.size()) {
            const auto at = static_cast<std::size_t>(i);
            unsigned char& change = entry->change[at];
            // The mark lets an index enter the changed list once, however often the object moves
            // before the grid resets it.
            if (change == detail::TagEntry::unchanged) entry->changed.push_back(i);
            // A root's local position is its world position and can be written now. A child is
            // only marked, which puts off the climb up its parents until a search needs it.
            if (!parent_) {
                entry->positions[at] = local_position_;
                if (change == detail::TagEntry::unchanged) change = detail::TagEntry::position_written;
            } else {
                change = detail::TagEntry::read_back;
            }
        }
    }
    // Same split for the receiver grid: roots are refiled at once, children when file_moved next
    // runs. A negative slot means the object is not in the grid.
    if (owner_.receiver_slot_ >= 0) {
        auto& receivers = WorldAccess::impl(owner_.world_).receivers;
        if (!parent_)
            receivers.file(owner_.receiver_slot_, local_position_);
        else
            receivers.mark_moved(owner_.receiver_slot_);
    }
    // Children's world poses depend on this one, so a move costs time in proportion to the whole
    // subtree.
    for (Transform* c : children_) c->touch();
}

std::uint64_t Transform::version() const { return version_; }

void Transform::set_local_position(vec3 p) {
    local_position_ = p;
    touch();
}
void Transform::set_local_rotation(quat r) {
    // Rounding in repeated products would slowly change the quaternion's length and distort the
    // matrix built from it.
    local_rotation_ = glm::normalize(r);
    touch();
}
void Transform::set_local_scale(vec3 s) {
    local_scale_ = s;
    touch();
}

// Scale applies first, then rotation, then translation, then the parents. With position (1,0,0),
// no rotation and scale 2, the point (1,0,0) lands at (3,0,0) in the parent's space.
glm::mat4 Transform::local_to_world() const {
    glm::mat4 local = glm::translate(glm::mat4(1), local_position_) * glm::mat4_cast(local_rotation_) *
                      glm::scale(glm::mat4(1), local_scale_);
    return parent_ ? parent_->local_to_world() * local : local;
}

vec3 Transform::position() const { return parent_ ? parent_->transform_point(local_position_) : local_position_; }

quat Transform::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

// A componentwise product that ignores rotation, so it is only approximate below a rotated child
// of an unevenly scaled parent.
vec3 Transform::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

void Transform::set_position(vec3 p) {
    set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

void Transform::set_rotation(quat r) {
    // World rotation is parent * local, so the local part is inverse(parent) * world.
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

// Stores both parts before a single touch, so the subtree is walked once instead of twice.
void Transform::set_position_and_rotation(vec3 p, quat r) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
    touch();
}

vec3 Transform::forward() const { return rotation() * math::forward; }
vec3 Transform::right() const { return rotation() * math::right; }
vec3 Transform::up() const { return rotation() * math::up; }

void Transform::rotate(vec3 euler_degrees, Space space) {
    quat delta = math::euler(euler_degrees);
    // Multiplying the delta on the right turns about the object's own axes, on the left about the
    // world's.
    if (space == Space::self)
        set_local_rotation(local_rotation_ * delta);
    else
        set_rotation(delta * rotation());
}

void Transform::translate(vec3 offset, Space space) {
    // A self offset is rotated but not scaled, so its length stays in world units.
    set_position(position() + (space == Space::self ? rotation() * offset : offset));
}

void Transform::look_at(vec3 world_point) { set_rotation(math::look_rotation(world_point - position())); }

vec3 Transform::transform_point(vec3 local_point) const { return vec3(local_to_world() * glm::vec4(local_point, 1)); }

// Needs a chain without a zero scale, since such a matrix has no inverse.
vec3 Transform::inverse_transform_point(vec3 world_point) const {
    return vec3(glm::inverse(local_to_world()) * glm::vec4(world_point, 1));
}

Transform& Transform::child(int index) const {
    if (index < 0 || index >= child_count())
        throw std::out_of_range(fmt::format("\"{}\" has no child {} (it has {})", owner_.path(), index, child_count()));
    return *children_[static_cast<std::size_t>(index)];
}

// Searches direct children only; the first match in sibling order wins.
Transform* Transform::find_child(std::string_view name) const {
    for (Transform* c : children_)
        if (c->owner_.name() == name) return c;
    return nullptr;
}

int Transform::sibling_index() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::set_parent(Transform* new_parent, bool keep_world) {
    if (new_parent == parent_) return;
    // Climbing from the new parent finds both this transform itself and its descendants. A cycle
    // would leave touch and the parent walks without an end.
    for (Transform* p = new_parent; p; p = p->parent_)
        if (p == this) throw std::invalid_argument(fmt::format("\"{}\" cannot become its own descendant", owner_.path()));
    // Read these before relinking, while the old parent still defines the world pose.
    vec3 world_pos = position();
    quat world_rot = rotation();
    vec3 world_scale = lossy_scale();
    bool was_active = owner_.active_in_hierarchy_;
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    parent_ = new_parent;
    if (parent_) parent_->children_.push_back(this);
    if (keep_world) {
        local_position_ = parent_ ? parent_->inverse_transform_point(world_pos) : world_pos;
        local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world_rot : world_rot);
        vec3 ps = parent_ ? parent_->lossy_scale() : vec3(1);
        // World scale 2 under a parent of scale 4 gives local 0.5. The floor avoids division by
        // zero.
        local_scale_ = world_scale / glm::max(ps, vec3(1e-9f));
    }
    touch();
    if (owner_.awaiting_batch_ || owner_.destroyed_) return;
    // The object's own active flag still holds the state before the move, so the new state is
    // worked out from its switch and the new parent, and the tree is notified only on a
    // difference.
    bool now_active = owner_.active_self_ && (!parent_ || parent_->owner_.active_in_hierarchy_);
    auto& impl = WorldAccess::impl(owner_.world());
    if (was_active && !now_active) impl.deactivate_tree(owner_);
    if (!was_active && now_active) impl.activate_tree(owner_);
}

// ---------------- Component ----------------

World& Component::world() const { return object_->world(); }

void Component::set_resting(bool resting) {
    // Resting changes only the runnable state; enabled_ stays put and no on_enabled or on_disabled
    // is sent.
    if (resting_ == resting) return;
    resting_ = resting;
    update_runnable();
}

void Component::update_runnable() {
    // Run this after changing one of these conditions. Acting only when the combined result flips
    // keeps a component from joining the lists twice.
    bool now = started_ && enabled_ && !destroyed_ && !resting_ && object_ && object_->active_in_hierarchy_;
    if (now == runnable_) return;
    runnable_ = now;
    if (!callbacks_) return;
    auto& impl = WorldAccess::impl(object_->world());
    if (now)
        impl.join_lists(*this);
    else
        impl.leave_lists(*this);
}

void Component::set_enabled(bool on) {
    if (enabled_ == on || destroyed_) return;
    enabled_ = on;
    update_runnable();
    // Without a created component on an active object, only the flag is stored and no callback is
    // sent.
    if (!object_ || !object_->active_in_hierarchy_ || !created_) return;
    auto& impl = WorldAccess::impl(object_->world());
    if (on) {
        // Set before the call, so an on_enabled that switches the component off again still gets
        // its on_disabled.
        enable_called_ = true;
        guarded_call(this, "on_enabled", [&] { on_enabled(); });
        if (!started_) impl.queue_start(*this);
    } else if (enable_called_) {
        // Cleared first, so on_disabled runs once for each on_enabled.
        enable_called_ = false;
        guarded_call(this, "on_disabled", [&] { on_disabled(); });
    }
}

bool Component::is_active_and_enabled() const {
    // Unlike runnable_, this ignores whether the component has started or is resting.
    return enabled_ && !destroyed_ && object_ && object_->active_in_hierarchy_;
}

const TypeInfo& Component::type() const { return *type_; }
std::string_view Component::type_name() const { return type_ ? std::string_view(type_->name) : "Component"; }

// ---------------- GameObject ----------------

GameObject::GameObject(World& world, std::string name, std::uint64_t serial)
    : world_(world), serial_(serial), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->game_object().name() + "/" + p;
    return p;
}

void GameObject::set_active(bool on) {
    if (active_self_ == on || destroyed_) return;
    active_self_ = on;
    if (awaiting_batch_) return;
    // Under an inactive parent the object is inactive either way, so only its own switch changes.
    bool parent_active = !transform_.parent() || transform_.parent()->game_object().active_in_hierarchy_;
    if (!parent_active) return;
    auto& impl = WorldAccess::impl(world_);
    if (on)
        impl.activate_tree(*this);
    else
        impl.deactivate_tree(*this);
}

void GameObject::attach(std::shared_ptr<Component> component, const TypeInfo& type, std::uint32_t callbacks) {
    if (destroyed_) throw std::logic_error(fmt::format("cannot add a component to destroyed \"{}\"", name_));
    // The reference stays good after the pointer is moved into the list, because the component
    // itself does not move.
    Component& c = *component;
    c.object_ = this;
    c.type_ = &type;
    c.callbacks_ = callbacks;
    components_.push_back(std::move(component));
    auto& impl = WorldAccess::impl(world_);
    // The first damage receiver files the object in the grid; later ones find the slot taken.
    if (receiver_slot_ < 0 && dynamic_cast<const DamageReceiver*>(&c)) impl.receivers.add(*this);
    if (awaiting_batch_) return;
    // During a batch, creation is put off, and the weak reference does not keep the component
    // alive until then.
    if (impl.batch_depth > 0)
        impl.batch_components.push_back(c.weak_from_this());
    else if (active_in_hierarchy_)
        impl.create_and_enable(c);
}

Component* GameObject::add_component(std::string_view type_name) {
    const TypeInfo* info = TypeRegistry::find(type_name);
    if (!info || !info->create) return nullptr;
    auto component = info->create();
    // Taken before attach receives ownership of the component.
    Component* raw = component.get();
    attach(std::move(component), *info, info->callbacks);
    return raw;
}

Component* GameObject::get_component(std::string_view type_name) const {
    for (auto& c : components_)
        if (!c->destroyed() && c->type().is_a(type_name)) return c.get();
    return nullptr;
}

void GameObject::send_message(std::string_view operation) {
    if (!active_in_hierarchy_ || destroyed_) return;
    // The copy shares ownership, so handlers may add or destroy components during the loop.
    // Components added meanwhile do not get this message.
    auto receivers = components_;
    for (auto& c : receivers) {
        if (c->destroyed()) continue;
        const OperationInfo* op = c->type().find_operation(operation);
        if (!op || op->arg != ArgKind::none) continue;
        guarded_call(c.get(), op->name.c_str(), [&] { op->call(*c, OpArg{}); });
    }
}

}  // namespace eng
