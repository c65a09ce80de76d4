// Activation, creation, start, dispatch and destruction of objects and components.
#include <algorithm>

#include "world_impl.hpp"

namespace eng {

void World::Impl::join_lists(Component& c) {
    if (c.joining_) return;
    c.joining_ = true;
    joining.push_back(&c);
}

void World::Impl::leave_lists(Component& c) {
    for (int k = 0; k < dispatch_list_count; ++k) {
        std::int32_t& slot = c.list_slot_[k];
        if (slot < 0) continue;
        lists[k].slots[static_cast<std::size_t>(slot)] = nullptr;
        ++lists[k].holes;
        slot = -1;
    }
}

void World::Impl::merge_joining() {
    if (joining.empty()) return;
    for (Component* c : joining) {
        c->joining_ = false;
        if (!c->runnable_) continue;  // stopped again before it joined
        for (int k = 0; k < dispatch_list_count; ++k) {
            if (!(c->callbacks_ & (1u << k)) || c->list_slot_[k] >= 0) continue;
            c->list_slot_[k] = static_cast<std::int32_t>(lists[k].slots.size());
            lists[k].slots.push_back(c);
        }
    }
    joining.clear();
}

void World::Impl::link_object(GameObject& object) {
    bool parent_active = !object.transform_.parent() || object.transform_.parent()->game_object().active_in_hierarchy_;
    if (object.active_self_ && parent_active) activate_tree(object);
}

void World::Impl::create_and_enable(Component& c) {
    if (c.destroyed_) return;
    if (!c.created_) {
        c.created_ = true;
        guarded_call(&c, "on_created", [&] { c.on_created(); });
    }
    // on_created may have deactivated the object or disabled the component.
    if (c.enabled_ && !c.enable_called_ && !c.destroyed_ && c.object_->active_in_hierarchy_) {
        c.enable_called_ = true;
        guarded_call(&c, "on_enabled", [&] { c.on_enabled(); });
        if (!c.started_) queue_start(c);
    }
}

void World::Impl::activate_tree(GameObject& object) {
    if (object.destroyed_ || object.active_in_hierarchy_ || !object.active_self_ || object.awaiting_batch_) return;
    object.active_in_hierarchy_ = true;
    tag_set_changed(object);
    for (auto& c : object.components_) c->update_runnable();
    auto components = object.components_;
    for (auto& c : components) {
        if (!object.active_in_hierarchy_) return;  // a callback switched the object off again
        create_and_enable(*c);
    }
    auto children = object.transform_.children_;
    for (Transform* child : children)
        if (object.active_in_hierarchy_) activate_tree(child->game_object());
}

void World::Impl::deactivate_tree(GameObject& object) {
    if (!object.active_in_hierarchy_) return;
    object.active_in_hierarchy_ = false;
    tag_set_changed(object);
    for (auto& c : object.components_) c->update_runnable();
    auto components = object.components_;
    for (auto& c : components) {
        // An on_disabled that switched the object back on leaves the rest of it enabled.
        if (object.active_in_hierarchy_) return;
        stop_sequences_of(*c);
        if (c->enable_called_) {
            c->enable_called_ = false;
            guarded_call(c.get(), "on_disabled", [&] { c->on_disabled(); });
        }
    }
    auto children = object.transform_.children_;
    for (Transform* child : children)
        if (!object.active_in_hierarchy_) deactivate_tree(child->game_object());
}

void World::Impl::queue_start(Component& c) {
    if (c.start_queued_ || c.started_) return;
    c.start_queued_ = true;
    start_queue.push_back(c.weak_from_this());
}

namespace {
// An object whose destruction (or an ancestor's) is already requested never starts.
bool doomed(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->transform().parent() ? &o->transform().parent()->game_object() : nullptr)
        if (WorldAccess::pending_destroy(*o)) return true;
    return false;
}
}  // namespace

void World::Impl::run_starts() {
    // Starts that queue more starts (a start that instantiates) run in the same pass, as a
    // batch of their own after the batch that queued them.
    while (!start_queue.empty()) {
        PooledVector<std::pair<int, std::shared_ptr<Component>>> batch;
        batch.reserve(start_queue.size());
        for (auto& weak : start_queue)
            if (auto c = weak.lock()) batch.emplace_back(c->type_ ? c->type_->start_order : 0, std::move(c));
        start_queue.clear();
        const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
        // A stable sort takes a buffer from the heap; a batch already in order (a shot's one
        // sound) needs none.
        if (!std::is_sorted(batch.begin(), batch.end(), earlier))
            std::stable_sort(batch.begin(), batch.end(), earlier);
        for (auto& entry : batch) {
            auto& c = entry.second;  // a plain reference: clang 14 lambdas cannot capture structured bindings
            c->start_queued_ = false;
            if (c->started_ || c->destroyed_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
            if (doomed(*c->object_)) continue;
            c->started_ = true;
            c->update_runnable();
            guarded_call(c.get(), "start", [&] { c->start(); });
        }
    }
}

// ---------------- destruction ----------------

void World::Impl::run_due_destroys() {
    DelayedDestroys::Entry entry;
    while (delayed_destroys.pop_due(w.game_time_ + 1e-7, entry))
        if (auto o = entry.object.lock(); o && !o->destroyed_) w.destroy(*o);
}

void World::Impl::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    stop_sequences_of(c);
    if (c.enable_called_) {
        c.enable_called_ = false;
        guarded_call(&c, "on_disabled", [&] { c.on_disabled(); });
    }
    if (c.created_) guarded_call(&c, "on_destroyed", [&] { c.on_destroyed(); });
    c.destroyed_ = true;
    c.update_runnable();  // leaves the dispatch lists before the component can be freed
    // A component destroyed alone leaves its object active, so its last callbacks could start
    // sequences; they would outlive it.
    stop_sequences_of(c);
    sequences_of.erase(&c);
    if (!c.object_->has_dead_components_) {
        c.object_->has_dead_components_ = true;
        objects_with_dead_components.push_back(c.object_);
    }
}

void World::Impl::destroy_now(GameObject& object) {
    if (object.destroyed_) return;
    if (object.active_in_hierarchy_) deactivate_tree(object);
    PooledVector<GameObject*> tree{&object};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (Transform* child : tree[i]->transform_.children_) tree.push_back(&child->game_object());
    for (GameObject* o : tree) {
        auto components = o->components_;
        for (auto& c : components) destroy_component_now(*c);
        o->destroyed_ = true;
        tag_set_changed(*o);
        if (o->receiver_slot_ >= 0) receivers.remove(*o);
        ++dead_objects;
    }
    if (Transform* parent = object.transform_.parent()) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object.transform_), siblings.end());
        object.transform_.parent_ = nullptr;
    }
}

void World::Impl::apply_pending_destroys() {
    // Destroy callbacks may destroy more; keep going until nothing is pending.
    while (!pending_object_destroys.empty() || !pending_component_destroys.empty()) {
        auto components = std::move(pending_component_destroys);
        pending_component_destroys.clear();
        for (auto& weak : components)
            if (auto c = weak.lock()) destroy_component_now(*c);
        auto objects = std::move(pending_object_destroys);
        pending_object_destroys.clear();
        for (auto& weak : objects)
            if (auto o = weak.lock()) destroy_now(*o);
    }
    compact();
}

void World::Impl::compact() {
    // Nothing walks the lists now: components that stopped leave their slots, the slots close up
    // once enough are empty (keeping the order), and the dead leave their objects.
    merge_joining();
    for (int k = 0; k < dispatch_list_count; ++k) {
        auto& list = lists[k];
        if (list.holes == 0 || (list.holes * 4 < list.slots.size() + 64 && list.holes < 1024)) continue;
        std::size_t kept = 0;
        for (Component* c : list.slots)
            if (c) {
                c->list_slot_[k] = static_cast<std::int32_t>(kept);
                list.slots[kept++] = c;
            }
        list.slots.resize(kept);
        list.holes = 0;
    }
    for (GameObject* o : objects_with_dead_components) {
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }), cs.end());
        o->has_dead_components_ = false;
    }
    objects_with_dead_components.clear();

    // Destroyed objects read as destroyed to every search; they leave the list in batches.
    if (dead_objects > 0 && (dead_objects * 4 >= w.objects_.size() + 64 || dead_objects >= 1024)) {
        auto& objs = w.objects_;
        for (auto& o : objs)
            // Only the list holds it: the object goes now, and its long name is kept for the next.
            if (o->destroyed_ && o.use_count() == 1 && o->name_.capacity() > std::string().capacity() &&
                spare_names.size() < spare_name_limit)
                spare_names.push_back(std::move(o->name_));
        objs.erase(std::remove_if(objs.begin(), objs.end(), [](auto& o) { return o->destroyed_; }), objs.end());
        dead_objects = 0;
    }
}

// ---------------- scenes ----------------

void World::Impl::apply_pending_scene() {
    if (w.pending_scene_ < 0) return;
    int index = w.pending_scene_;
    w.pending_scene_ = -1;
    const std::string name = w.build_list_[static_cast<std::size_t>(index)];
    std::vector<std::string> errors;
    std::unique_ptr<PreparedScene> prepared;
    if (!scene_source)
        errors.push_back("no scene source is set");
    else
        prepared = scene_source->prepare(name, errors);
    if (!prepared) {
        Log::error(fmt::format("scene \"{}\" was not loaded; the current scene stays", name));
        for (auto& e : errors) Log::error(e);
        return;
    }
    for (auto& s : w.systems_) s->scene_unloading();
    // Objects made by the old scene's disable and destroy callbacks belong to the old scene too;
    // a few passes catch them, and a scene that keeps making more is cut off with an error.
    constexpr int unload_passes = 8;
    w.unloading_scene_ = true;
    for (int pass = 0;; ++pass) {
        std::vector<GameObject*> doomed;
        for (auto& o : w.objects_)
            if (!o->destroyed_ && !o->transform_.parent() && !o->keep_alive_) doomed.push_back(o.get());
        if (doomed.empty()) break;
        if (pass == unload_passes) {
            Log::error(fmt::format("scene \"{}\" kept creating objects while it unloaded; {} of them stay",
                                   w.scene_name_, doomed.size()));
            break;
        }
        for (GameObject* o : doomed) destroy_now(*o);
    }
    w.unloading_scene_ = false;
    compact();
    w.scene_index_ = index;
    w.scene_name_ = name;
    {
        CreationBatch batch(w);
        prepared->build(w);
    }
    for (auto& s : w.systems_) s->scene_loaded();
}

}  // namespace eng
