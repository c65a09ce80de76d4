#pragma once
// Private state of the world: dispatch lists, the start queue, the schedulers of timed calls,
// sequences and delayed destroys, and the lifecycle transitions.
#include <fmt/format.h>

#include <coroutine>
#include <exception>
#include <queue>
#include <unordered_map>

#include "platform/log.hpp"
#include "platform/reflect.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace eng {

namespace detail {
struct SequenceState {
    std::uint64_t id = 0;
    std::coroutine_handle<SequencePromise> handle;
    World* world = nullptr;
    Component* owner = nullptr;
    bool running = false;
    bool cancelled = false;
};
}  // namespace detail

// Earliest due first; among equal due times, the earliest scheduled first.
template <class Entry>
struct DueLater {
    bool operator()(const Entry& a, const Entry& b) const {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};

struct World::Impl {
    explicit Impl(World& world) : w(world) {}
    World& w;

    // Components that override each per-frame callback, in creation order.
    std::vector<Component*> physics_list, frame_list, late_list, gui_list;
    // Components added since the last dispatch join the lists before the next one, so a list never
    // changes while it is being walked (new components cannot have started yet anyway).
    std::vector<Component*> joining;
    void merge_joining();
    // Destroyed components and objects waiting for the next sweep (see compact()).
    std::vector<std::shared_ptr<Component>> graveyard;
    std::vector<GameObject*> objects_with_dead_components;
    std::size_t dead_objects = 0;
    std::vector<std::weak_ptr<Component>> start_queue;

    struct TimedCall {
        double due;
        std::uint64_t order;
        std::weak_ptr<Component> target;
        std::string operation;
        bool cancelled = false;
    };
    std::vector<TimedCall> calls;  // a heap under DueLater

    struct Wake {
        double due;
        std::uint64_t order;
        std::uint64_t sequence;
    };
    std::priority_queue<Wake, std::vector<Wake>, DueLater<Wake>> wakes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> frame_wakes;  // (frame asked in, sequence)
    std::unordered_map<std::uint64_t, std::unique_ptr<detail::SequenceState>> sequences;
    std::unordered_map<const Component*, std::vector<std::uint64_t>> sequences_of;

    struct DelayedDestroy {
        double due;
        std::uint64_t order;
        std::weak_ptr<GameObject> object;
    };
    std::priority_queue<DelayedDestroy, std::vector<DelayedDestroy>, DueLater<DelayedDestroy>> delayed_destroys;
    std::vector<std::weak_ptr<GameObject>> pending_object_destroys;
    std::vector<std::weak_ptr<Component>> pending_component_destroys;

    int batch_depth = 0;
    std::vector<std::weak_ptr<GameObject>> batch_objects;
    std::vector<std::weak_ptr<Component>> batch_components;  // added to live objects in a batch

    std::shared_ptr<SceneSource> scene_source;
    std::shared_ptr<Store> store;

    std::uint64_t next_serial = 1;
    std::uint64_t next_order = 1;
    std::uint64_t next_sequence = 1;

    // ---- lifecycle ----
    void register_component(Component& c);
    void link_object(GameObject& object);  // first activation after creation or batch
    void activate_tree(GameObject& object);
    void deactivate_tree(GameObject& object);
    void create_and_enable(Component& c);
    void queue_start(Component& c);
    void run_starts();

    // ---- dispatch ----
    template <class Fn>
    void dispatch(std::vector<Component*>& list, const char* callback, Fn&& call);

    // ---- scheduling ----
    void schedule_call(Component& target, std::string_view op, float delay);
    void run_due_calls();
    std::uint64_t start_sequence(Component& owner, std::coroutine_handle<detail::SequencePromise> h);
    void resume_sequence(std::uint64_t id);
    void stop_sequence(std::uint64_t id);
    void stop_sequences_of(const Component& owner);
    void run_due_sequences();
    void schedule_wake(std::uint64_t sequence, double seconds, bool frame_wait);

    // ---- destruction ----
    void run_due_destroys();
    void apply_pending_destroys();
    void destroy_now(GameObject& object);
    void destroy_component_now(Component& c);
    void compact();

    // ---- scenes ----
    void apply_pending_scene();
};

// Runs fn, logging whatever it throws with where it happened.
template <class Fn>
void guarded_call(const Component* c, const char* callback, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::error(fmt::format("{} in {}.{} on \"{}\": {}", c ? "exception" : "exception", c ? c->type_name() : "?",
                               callback, c ? c->game_object().path() : "?", e.what()));
    } catch (...) {
        Log::error(fmt::format("unknown exception in {}.{}", c ? c->type_name() : "?", callback));
    }
}

struct WorldAccess;

struct WorldAccess {
    static World::Impl& impl(World& w) { return *w.impl_; }
    static bool runnable(const Component& c) { return c.runnable_; }
    static bool pending_destroy(const GameObject& o) { return o.pending_destroy_; }
};

template <class Fn>
inline void World::Impl::dispatch(std::vector<Component*>& list, const char* callback, Fn&& call) {
    merge_joining();
    Component* const* it = list.data();
    Component* const* const end = it + list.size();
    // The try sits outside the loop so the common path costs one flag test and one call.
    while (it != end) {
        try {
            for (; it != end; ++it)
                if (WorldAccess::runnable(**it)) call(**it);
        } catch (...) {
            guarded_call(*it, callback, [] { throw; });
            ++it;
        }
    }
}

}  // namespace eng
