/*
 * Drives a world of objects frame by frame and takes the requests that change it. Creation,
 * destruction and scene loads are mostly recorded first and carried out at fixed points: objects
 * made inside a batch are linked when the outermost batch closes, destroys wait in queues, and a
 * scene index waits for the next step. The step advances game time, runs as many fixed physics
 * steps as that time covers, then the frame, timed work, late frame, GUI and pending destroys. A
 * process-wide registry supplies the systems that are called alongside the components.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include "platform/class_state.hpp"
#include "platform/drawn_pose.hpp"
#include "world_impl.hpp"

namespace eng {

// The counter is shared by the whole process, not kept per world, and atomic, so callers on
// different threads never get the same number.
std::size_t detail::next_system_slot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

World::World() : impl_(std::make_unique<Impl>(*this)) {}

World::~World() {
    // Tear down without callbacks into behaviours of a world that is going away.
    for (auto& [id, s] : impl_->sequences)
        if (s.handle) s.handle.destroy();
    impl_->sequences.clear();
    // The lists and the joining queue hold raw component pointers, so they are emptied before the
    // objects that own those components are released.
    for (auto& list : impl_->lists) list.slots.clear();
    impl_->joining.clear();
    // Every object and component is marked before the first one is released, so a destroy() call
    // made during the teardown returns at once instead of queueing work.
    for (auto& o : objects_) o->destroyed_ = true;
    for (auto& o : objects_)
        for (auto& c : o->components_) c->destroyed_ = true;
    found_systems_.clear();
    systems_.clear();
    objects_.clear();
    // A tag's current list points back at its entry: let go of the list so neither keeps the other.
    for (auto& [tag, entry] : impl_->tag_entries) entry->current.reset();
}

// ---------------- objects ----------------

GameObject& World::create_object(const char* name, Transform* parent) {
    const std::size_t length = std::char_traits<char>::length(name);
    auto& spare = impl_->spare_names;
    // A name that fits the string's built-in buffer allocates nothing, so a spare is taken only
    // for longer ones. The name must be a null-terminated string, not null.
    if (length <= std::string().capacity() || spare.empty())
        return create_object(std::string(name, length), parent);
    std::string reused = std::move(spare.back());
    spare.pop_back();
    // assign() keeps the spare's buffer when it is large enough and reallocates only for a longer
    // name.
    reused.assign(name, length);
    return create_object(std::move(reused), parent);
}

GameObject& World::create_object(std::string name, Transform* parent) {
    // Pooled: a destroyed object's storage serves the next one.
    auto object = std::allocate_shared<GameObject>(PoolAllocator<GameObject>{}, *this, std::move(name),
                                                   impl_->next_serial++);
    GameObject& ref = *object;
    objects_.push_back(std::move(object));
    // Inside a batch the object is owned by the world but stays unlinked until the batch closes.
    // The batch holds it weakly, so one that is gone by then is skipped.
    if (impl_->batch_depth > 0) {
        ref.awaiting_batch_ = true;
        impl_->batch_objects.push_back(ref.weak_from_this());
        if (parent) ref.transform_.set_parent(parent, false);
        return ref;
    }
    if (parent) {
        ref.awaiting_batch_ = true;  // parent first, then link, so activity follows the parent
        ref.transform_.set_parent(parent, false);
        ref.awaiting_batch_ = false;
    }
    impl_->link_object(ref);
    return ref;
}

World::CreationBatch::CreationBatch(World& world) : world_(world) { ++world_.impl_->batch_depth; }

World::CreationBatch::~CreationBatch() {
    auto& impl = *world_.impl_;
    // Batches nest; only the outermost one to close does the work below.
    if (--impl.batch_depth > 0) return;
    // Both lists are moved out before anything is activated, because code run from here may open
    // another batch and append to the members while these are being walked.
    auto batch = std::move(impl.batch_objects);
    impl.batch_objects.clear();
    auto components = std::move(impl.batch_components);
    impl.batch_components.clear();
    for (auto& weak : components)
        if (auto c = weak.lock(); c && c->object_->active_in_hierarchy_) impl.create_and_enable(*c);
    // All flags are cleared before the first link, so no object of the batch still counts as
    // waiting when its tree is activated.
    for (auto& weak : batch)
        if (auto o = weak.lock()) o->awaiting_batch_ = false;
    // Link from the top of each new tree down, in creation order. A set keeps big scenes linear.
    PooledHashSet<const Transform*> new_transforms;
    for (auto& weak : batch)
        if (auto o = weak.lock()) new_transforms.insert(&o->transform_);
    for (auto& weak : batch) {
        auto o = weak.lock();
        if (!o || o->destroyed_) continue;
        Transform* parent = o->transform_.parent();
        bool parent_new = parent && new_transforms.count(parent);
        // Only the top of each new tree is linked here. If a batch makes A, B under A, and C under
        // an older D, then A and C are linked and B is left to the link of A.
        if (!parent_new) impl.link_object(*o);
    }
}

ObjectRef World::instantiate(const Template& tmpl) {
    GameObject* root = nullptr;
    {
        CreationBatch batch(*this);
        root = &tmpl.build(*this);
    }
    return ObjectRef(root);
}

ObjectRef World::instantiate(const Template& tmpl, vec3 position, quat rotation) {
    GameObject* root = nullptr;
    {
        CreationBatch batch(*this);
        root = &tmpl.build(*this);
        // The pose is set while the batch is open, so the object already stands in its place when
        // it is linked.
        root->transform().set_position_and_rotation(position, rotation);
    }
    return ObjectRef(root);
}

void World::destroy(GameObject& object, float delay) {
    if (object.destroyed_) return;
    if (delay > 0) {
        // The delay counts in game time: asked for at 10 with a delay of 1.5, the object is due at
        // 11.5, which takes 3 real seconds at a time scale of 0.5. The object is not marked
        // pending, so an immediate destroy can still overtake this one.
        impl_->delayed_destroys.push(delay, {game_time_ + delay, impl_->next_order++, object.weak_from_this()});
        return;
    }
    // The mark keeps an object from being queued twice before the queue is applied.
    if (object.pending_destroy_) return;
    object.pending_destroy_ = true;
    impl_->pending_object_destroys.push_back(object.weak_from_this());
}

void World::destroy(Component& component) {
    if (component.destroyed_) return;
    impl_->pending_component_destroys.push_back(component.weak_from_this());
}

void World::keep_alive(GameObject& object) {
    GameObject* root = &object;
    while (root->transform().parent()) root = &root->transform().parent()->game_object();
    // The mark sits on the root and is read from the root, so it covers the whole tree, and an
    // object moved under another root follows that root's mark.
    root->keep_alive_ = true;
}

bool World::is_kept_alive(const GameObject& object) const {
    const GameObject* root = &object;
    while (root->transform().parent()) root = &root->transform().parent()->game_object();
    return root->keep_alive_;
}

// Scans in creation-list order and returns the first match. Inactive objects are passed over, but
// one whose destroy is only pending is still found.
GameObject* World::find_with_tag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->active_in_hierarchy_ && !o->destroyed_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->active_in_hierarchy_ && !o->destroyed_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform_.parent()) out.push_back(o.get());
    return out;
}

// Matches the first name against the roots, then goes down one child per part: "Ship/Gun" finds
// the root Ship, then its child Gun. The first root of that name is taken for good; a later root
// with the same name is not tried. Inactive objects are found too.
GameObject* World::find_path(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    GameObject* node = nullptr;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform_.parent() && o->name_ == head) {
            node = o.get();
            break;
        }
    while (node && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Transform* child = node->transform().find_child(part);
        node = child && !child->game_object().destroyed_ ? &child->game_object() : nullptr;
    }
    return node;
}

// ---------------- time ----------------

void World::set_time_scale(float scale) {
    // The negated finite test also catches NaN, which would otherwise spread into game time for
    // good. A refused value leaves the old scale in place; 0 stops game time while frames go on.
    if (!std::isfinite(scale) || scale < 0) {
        Log::error(fmt::format("time scale {} refused: it must be a finite value of 0 or more", scale));
        return;
    }
    time_scale_ = scale;
}

void World::step(double real_seconds) {
    if (!std::isfinite(real_seconds) || real_seconds < 0) real_seconds = 0;
    double clamped = std::min(real_seconds, max_frame_seconds);
    ++frame_count_;
    real_frame_seconds_ = clamped;
    unscaled_delta_ = static_cast<float>(clamped);
    double scaled = clamped * time_scale_;
    delta_time_ = static_cast<float>(scaled);
    game_time_ += scaled;

    auto& impl = *impl_;
    // A scene asked for during a frame is applied here, at the start of the next, so the callbacks
    // of one frame do not see the scene change under them.
    impl.apply_pending_scene();
    for (auto& s : systems_) s->frame_begin();
    impl.run_starts();

    accumulator_ += scaled;
    DrawnPoses* drawn_poses = service<DrawnPoses>();
    int steps = 0;
    // Were the step 0.02 s, a frame of 0.05 s would run two steps and carry 0.01 s over. The small
    // tolerance lets a step run when rounding leaves the sum just short of it.
    while (accumulator_ + 1e-9 >= physics_step_seconds) {
        if (steps == max_physics_steps_per_frame) {
            // Keep the part of a step, so drawing goes on from where it stood.
            const double owed = std::floor((accumulator_ + 1e-9) / physics_step_seconds);
            dropped_physics_steps_ += static_cast<std::uint64_t>(owed);
            // With 0.07 s left at the cap and a step of 0.02 s, three steps are dropped and 0.01 s
            // is kept. The tolerance can round the count up, so the remainder is held at 0 or
            // more.
            accumulator_ = std::max(accumulator_ - owed * physics_step_seconds, 0.0);
            break;
        }
        ++steps;
        accumulator_ -= physics_step_seconds;
        in_physics_step_ = true;
        if (drawn_poses) drawn_poses->step_begins();
        impl.dispatch(Impl::physics_step_list, "physics_step", [](Component& c) { c.physics_step(); });
        for (auto& s : systems_) s->physics_step(physics_step_seconds);
        in_physics_step_ = false;
    }

    impl.dispatch(Impl::frame_list, "frame", [](Component& c) { c.frame(); });
    for (auto& s : systems_) s->frame(delta_time_);

    impl.run_due_calls();
    impl.run_due_sequences();
    impl.run_due_destroys();

    impl.dispatch(Impl::late_frame_list, "late_frame", [](Component& c) { c.late_frame(); });
    for (auto& s : systems_) s->late_frame();

    impl.dispatch(Impl::gui_list, "gui", [](Component& c) { c.gui(); });

    // Comes after the last component walk, so objects destroyed by this frame's callbacks stay in
    // place while the lists are being walked.
    impl.apply_pending_destroys();
    for (auto& s : systems_) s->frame_end();
}

float World::physics_step_fraction() const {
    // The clamp is needed because the tolerance in step() can leave the accumulator a hair below
    // zero.
    return static_cast<float>(std::clamp(accumulator_ / physics_step_seconds, 0.0, 1.0));
}

Store& World::store() const {
    // Made on first use, so a world that is given no store still has one, held in memory.
    if (!impl_->store) impl_->store = make_memory_store();
    return *impl_->store;
}

// Drops the world's share of the old store, so a reference taken from store() earlier may no
// longer be valid. Setting null makes the next store() call create a memory store.
void World::set_store(std::shared_ptr<Store> store) { impl_->store = std::move(store); }

// ---------------- scenes ----------------

void World::set_build_list(std::vector<std::string> scene_names) { build_list_ = std::move(scene_names); }

void World::set_scene_source(std::shared_ptr<SceneSource> source) { impl_->scene_source = std::move(source); }

bool World::load_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        Log::error(fmt::format("scene with build index {} cannot be loaded: the build list has {} scenes", build_index,
                               build_list_.size()));
        return false;
    }
    // Only the index is recorded; a later request before the next step replaces it.
    pending_scene_ = build_index;
    return true;
}

bool World::load_scene(std::string_view name) {
    auto it = std::find(build_list_.begin(), build_list_.end(), name);
    if (it == build_list_.end()) {
        Log::error(fmt::format("scene \"{}\" cannot be loaded: it is not in the build list", name));
        return false;
    }
    pending_scene_ = static_cast<int>(it - build_list_.begin());
    return true;
}

}  // namespace eng

namespace eng {

namespace {
struct FactoryEntry {
    std::string name;
    int order;
    SystemFactories::Factory factory;
};
// The list is built on first use, so registrations made by static objects in other source files
// work whatever order those are initialized in.
std::vector<FactoryEntry>& factories() {
    static std::vector<FactoryEntry> list;
    return list;
}
}  // namespace

SystemFactories::SystemFactories(std::string name, int order, Factory factory) {
    factories().push_back({std::move(name), order, std::move(factory)});
}

void SystemFactories::install_all(World& world, const SystemOptions& options) {
    // Sorts a copy, so names() keeps giving registration order. The sort is stable: systems with
    // equal order are added as they were registered.
    auto list = factories();
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.order < b.order; });
    // A factory may return null to leave its system out of this world.
    for (auto& f : list)
        if (auto system = f.factory(world, options)) world.add_system(std::move(system));
}

std::vector<std::string> SystemFactories::names() {
    std::vector<std::string> out;
    for (auto& f : factories()) out.push_back(f.name);
    return out;
}

}  // namespace eng
