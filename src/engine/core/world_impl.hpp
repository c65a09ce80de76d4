#pragma once
// Private state of the world: dispatch lists, the start queue, the schedulers of timed calls,
// sequences and delayed destroys, and the lifecycle transitions.
#include <fmt/format.h>

#include <coroutine>
#include <deque>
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
    std::size_t owner_slot = 0;  // where its id sits in the owner's list, for removal in O(1)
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

// Objects to destroy at a game time, earliest due first; among equal due times, the earliest
// asked for. They come in long runs with one delay (every shot's sound object lives 1.5 s), and
// game time never goes back, so the entries of one delay fall due in the order they were asked
// for: each of a few delays keeps a plain queue, and only the rest share a heap. Taking the next
// due one then costs the same with ten or ten thousand pending.
class DelayedDestroys {
public:
    struct Entry {
        double due;
        std::uint64_t order;
        std::weak_ptr<GameObject> object;
    };

    void push(float delay, Entry entry) {
        for (Lane& lane : lanes_)
            if (lane.delay == delay) return lane.entries.push_back(std::move(entry));
        for (Lane& lane : lanes_)
            if (lane.entries.empty()) {
                lane.delay = delay;
                return lane.entries.push_back(std::move(entry));
            }
        if (lanes_.size() < max_lanes) {
            lanes_.push_back({delay, {}});
            return lanes_.back().entries.push_back(std::move(entry));
        }
        others_.push(std::move(entry));
    }

    // Takes the next entry due at `now` or before into `out`; false when none is.
    bool pop_due(double now, Entry& out) {
        const DueLater<Entry> later;
        Lane* best_lane = nullptr;
        const Entry* best = others_.empty() ? nullptr : &others_.top();
        for (Lane& lane : lanes_)
            if (!lane.entries.empty() && (!best || later(*best, lane.entries.front()))) {
                best = &lane.entries.front();
                best_lane = &lane;
            }
        if (!best || best->due > now) return false;
        if (best_lane) {
            out = std::move(best_lane->entries.front());
            best_lane->entries.pop_front();
        } else {
            out = others_.top();
            others_.pop();
        }
        return true;
    }

private:
    static constexpr std::size_t max_lanes = 8;
    struct Lane {
        float delay;
        PooledDeque<Entry> entries;
    };
    std::vector<Lane> lanes_;
    std::priority_queue<Entry, std::vector<Entry>, DueLater<Entry>> others_;
};

struct World::Impl {
    explicit Impl(World& world) : w(world) {}
    World& w;

    // The runnable components that override each per-frame callback (physics step, frame, late
    // frame, GUI: the bit order of CallbackBit). A component that stops being runnable leaves a
    // null slot behind; the slots are closed up in compact(), outside any walk.
    struct DispatchList {
        std::vector<Component*> slots;
        std::size_t holes = 0;
    };
    static constexpr int dispatch_list_count = 4;
    // List k holds the components whose callback mask has bit k.
    static constexpr int physics_step_list = 0, frame_list = 1, late_frame_list = 2, gui_list = 3;
    static_assert(cb_physics_step == 1u << physics_step_list && cb_frame == 1u << frame_list &&
                  cb_late_frame == 1u << late_frame_list && cb_gui == 1u << gui_list);
    DispatchList lists[dispatch_list_count];
    // Components that became runnable join the lists before the next walk, so a list never grows
    // while it is being walked.
    std::vector<Component*> joining;
    void join_lists(Component& c);
    void leave_lists(Component& c);
    void merge_joining();
    // Objects whose destroyed components leave their component list at the next compact().
    std::vector<GameObject*> objects_with_dead_components;
    std::size_t dead_objects = 0;
    PooledVector<std::weak_ptr<Component>> start_queue;

    struct TimedCall {
        double due;
        std::uint64_t order;
        std::weak_ptr<Component> target;
        const OperationInfo* operation;  // the registry's, so a call builds no string
        bool cancelled = false;
    };
    std::vector<TimedCall> calls;  // a heap under DueLater

    struct Wake {
        double due;
        std::uint64_t order;
        std::uint64_t sequence;
    };
    std::priority_queue<Wake, std::vector<Wake>, DueLater<Wake>> wakes;
    PooledVector<std::pair<std::uint64_t, std::uint64_t>> frame_wakes;  // (frame asked in, sequence)
    // A node's state keeps its address while it lives: its coroutine's promise points at it.
    PooledHashMap<std::uint64_t, detail::SequenceState> sequences;
    PooledHashMap<const Component*, PooledVector<std::uint64_t>> sequences_of;

    DelayedDestroys delayed_destroys;
    PooledVector<std::weak_ptr<GameObject>> pending_object_destroys;
    PooledVector<std::weak_ptr<Component>> pending_component_destroys;

    int batch_depth = 0;
    PooledVector<std::weak_ptr<GameObject>> batch_objects;
    PooledVector<std::weak_ptr<Component>> batch_components;  // added to live objects in a batch

    // Shared tag searches, by tag; an entry lives as long as the world.
    // Looked up by string_view, so a search by tag builds no string.
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    std::unordered_map<std::string, std::shared_ptr<detail::TagEntry>, TagHash, std::equal_to<>> tag_entries;
    detail::TagEntry* tag_entry_of(const std::string& tag) const {
        auto it = tag_entries.find(tag);
        return it == tag_entries.end() ? nullptr : it->second.get();
    }
    static void tag_set_changed(GameObject& object);
    // The entry of the last tag searched: a step of turrets asks for the same tag again and again.
    detail::TagEntry* last_searched = nullptr;

    // The objects that carry a damage receiver, in cells over x and z. An object at the root is
    // filed as it moves (its position is at hand then); one under a moving parent is only marked,
    // and the next search files it.
    struct ReceiverGrid {
        static constexpr float cell = 8;
        // A cell's list holds its members' positions, so a search reads one run of memory per
        // cell and visits an object only when it is near.
        struct Filed {
            vec3 position;
            int slot;
        };
        using Cell = std::vector<Filed>;
        struct Member {
            GameObject* object = nullptr;  // null: a free slot
            std::int64_t key = 0;          // its cell
            Cell* cell = nullptr;          // that cell's list while it sits in it (map nodes stay put)
            bool moved = false;            // waits in `moved`
            int in_cell = 0;               // its place in its cell's list
        };
        std::vector<Member> members;
        std::vector<int> free_slots, moved;
        std::unordered_map<std::int64_t, Cell> cells;
        std::size_t filed = 0;

        void add(GameObject& object);
        void remove(GameObject& object);
        void mark_moved(int slot) {
            Member& m = members[static_cast<std::size_t>(slot)];
            if (!m.moved) {
                m.moved = true;
                moved.push_back(slot);
            }
        }
        void file_moved();
        void file(int slot, vec3 position);
        void unfile(Member& m);
        static std::int64_t key_of(int cx, int cz) {
            return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cz);
        }
    };
    ReceiverGrid receivers;

    std::shared_ptr<SceneSource> scene_source;
    std::shared_ptr<Store> store;

    // Long names of objects gone, whose storage the next object of a name as long takes, so
    // a shot's "ShootAudioObject" costs no allocation of its own.
    std::vector<std::string> spare_names;
    static constexpr std::size_t spare_name_limit = 4096;

    std::uint64_t next_serial = 1;
    std::uint64_t next_order = 1;
    std::uint64_t next_sequence = 1;

    // ---- lifecycle ----
    void link_object(GameObject& object);  // first activation after creation or batch
    void activate_tree(GameObject& object);
    void deactivate_tree(GameObject& object);
    void create_and_enable(Component& c);
    void queue_start(Component& c);
    void run_starts();

    // ---- dispatch ----
    template <class Fn>
    void dispatch(int list, const char* callback, Fn&& call);

    // ---- scheduling ----
    void schedule_call(Component& target, std::string_view op, float delay);
    void run_due_calls();
    std::uint64_t start_sequence(Component& owner, std::coroutine_handle<detail::SequencePromise> h);
    void resume_sequence(std::uint64_t id);
    void stop_sequence(std::uint64_t id);
    void stop_sequences_of(const Component& owner);
    void forget_owner_slot(const detail::SequenceState& s);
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
        const char* kind = dynamic_cast<const NullReference*>(&e) ? "null reference" : "exception";
        Log::error(fmt::format("{} in {}.{} on \"{}\": {}", kind, c ? c->type_name() : "?", callback,
                               c ? c->game_object().path() : "?", e.what()));
    } catch (...) {
        Log::error(fmt::format("unknown exception in {}.{}", c ? c->type_name() : "?", callback));
    }
}

struct WorldAccess {
    static World::Impl& impl(World& w) { return *w.impl_; }
    static bool pending_destroy(const GameObject& o) { return o.pending_destroy_; }
};

template <class Fn>
inline void World::Impl::dispatch(int list, const char* callback, Fn&& call) {
    merge_joining();
    auto& slots = lists[list].slots;
    Component* const* it = slots.data();
    Component* const* const end = it + slots.size();
    // The try sits outside the loop so the common path costs one test of the slot and one call.
    while (it != end) {
        try {
            for (; it != end; ++it)
                if (Component* c = *it) call(*c);
        } catch (...) {
            guarded_call(*it, callback, [] { throw; });
            ++it;
        }
    }
}

}  // namespace eng
