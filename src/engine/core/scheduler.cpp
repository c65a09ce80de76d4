// Timed calls by operation name and timed sequences (coroutines), both in scaled game time.
#include <algorithm>

#include "world_impl.hpp"

namespace eng {

namespace {
// Keeps rounding in the summed game time from delaying a call that is due exactly now by another
// frame.
constexpr double due_slack = 1e-7;
}

// ---------------- timed calls ----------------

void World::Impl::schedule_call(Component& target, std::string_view op, float delay) {
    // The operation is resolved here and its pointer stored, so a wrong name is logged when the
    // call is requested rather than when it falls due.
    const OperationInfo* info = target.type().find_operation(op);
    if (!info || info->arg != ArgKind::none) {
        Log::error(fmt::format("{} on \"{}\" has no operation \"{}\" without argument to invoke", target.type_name(),
                               target.game_object().path(), op));
        return;
    }
    double due = w.game_time_ + std::max(0.0f, delay);
    // The weak reference lets the target go away while its call is pending; run_due_calls then
    // drops the call.
    calls.push_back({due, next_order++, target.weak_from_this(), info});
    std::push_heap(calls.begin(), calls.end(), DueLater<TimedCall>{});
}

void World::Impl::run_due_calls() {
    if (w.time_scale_ <= 0) return;
    const std::uint64_t limit = next_order;  // calls scheduled by these calls wait for the next frame
    // If the pending orders are 5 and 6, the limit is 7. A call that reschedules itself with no
    // delay gets 7 or more and ends the loop instead of keeping it busy forever.
    while (!calls.empty() && calls.front().due <= w.game_time_ + due_slack && calls.front().order < limit) {
        std::pop_heap(calls.begin(), calls.end(), DueLater<TimedCall>{});
        // Taken off the heap before it runs, because the operation may schedule more calls and
        // reallocate the vector.
        TimedCall call = std::move(calls.back());
        calls.pop_back();
        if (call.cancelled) continue;
        // Holding the shared pointer keeps the target alive to the end of its own call.
        auto target = call.target.lock();
        if (!target || target->destroyed_) continue;
        const OperationInfo* op = call.operation;
        guarded_call(target.get(), op->name.c_str(), [&] { op->call(*target, OpArg{}); });
    }
}

// ---------------- sequences ----------------

std::uint64_t World::Impl::start_sequence(Component& owner, std::coroutine_handle<detail::SequencePromise> h) {
    std::uint64_t id = next_sequence++;
    detail::SequenceState& state = sequences.try_emplace(id).first->second;
    state.id = id;
    state.handle = h;
    state.world = &w;
    state.owner = &owner;
    // The promise keeps this address, so the container must not move its elements.
    h.promise().state = &state;
    auto& owned = sequences_of[&owner];
    state.owner_slot = owned.size();
    owned.push_back(id);
    // Runs the body at once up to its next suspension. It may end and be erased in there, so use
    // only the id afterwards, not state.
    resume_sequence(id);
    return id;
}

void World::Impl::resume_sequence(std::uint64_t id) {
    auto it = sequences.find(id);
    if (it == sequences.end()) return;
    detail::SequenceState& s = it->second;
    // The running check stops a sequence from being resumed from inside its own body.
    if (s.cancelled || s.running) return;
    s.running = true;
    s.handle.resume();
    s.running = false;
    auto& promise = s.handle.promise();
    if (promise.failure) {
        try {
            std::rethrow_exception(promise.failure);
        } catch (...) {
            // The bare throw raises the exception caught here again inside guarded_call, which
            // then handles it like one thrown by a callback.
            guarded_call(s.owner, "sequence", [] { throw; });
        }
    }
    if (s.cancelled || s.handle.done() || promise.failure) {
        // It may have been erased by a stop from inside its own body; look it up again.
        auto again = sequences.find(id);
        if (again == sequences.end()) return;
        // The entry holds both the slot and the handle, so it is erased last.
        forget_owner_slot(again->second);
        again->second.handle.destroy();
        sequences.erase(again);
    }
}

// An unknown or finished id is ignored. Wakes still queued for a stopped sequence need no removal,
// since resume_sequence finds no entry for them.
void World::Impl::stop_sequence(std::uint64_t id) {
    auto it = sequences.find(id);
    if (it == sequences.end()) return;
    detail::SequenceState& s = it->second;
    s.cancelled = true;
    if (s.running) return;  // freed when it next suspends
    forget_owner_slot(s);
    s.handle.destroy();
    sequences.erase(it);
}

// An owner may hold thousands of waiting sequences; the last id moves into the freed slot, so
// ending one costs the same however many its owner holds.
void World::Impl::forget_owner_slot(const detail::SequenceState& s) {
    auto& owned = sequences_of[s.owner];
    // With ids 4, 7, 9 and 4 ending in slot 0, 9 moves to slot 0 and the list becomes 9, 7.
    const std::uint64_t moved = owned.back();
    owned[s.owner_slot] = moved;
    owned.pop_back();
    // When the ending id is itself the last one, no other slot has changed.
    if (moved != s.id) sequences.at(moved).owner_slot = s.owner_slot;
}

void World::Impl::stop_sequences_of(const Component& owner) {
    auto it = sequences_of.find(&owner);
    if (it == sequences_of.end()) return;
    // A copy, because each stop reorders or shortens the owner's list.
    auto ids = it->second;
    for (auto id : ids) stop_sequence(id);
}

// A frame wait records the current frame and ignores the seconds; a timed wait is queued by game
// time, with a negative length counted as zero.
void World::Impl::schedule_wake(std::uint64_t sequence, double seconds, bool frame_wait) {
    if (frame_wait)
        frame_wakes.emplace_back(w.frame_count_, sequence);
    else
        wakes.push({w.game_time_ + std::max(0.0, seconds), next_order++, sequence});
}

void World::Impl::run_due_sequences() {
    // Timed wakes queued from here on get this order or a higher one and are left for the next
    // run, even with a wait of zero.
    const std::uint64_t limit = next_order;
    if (!frame_wakes.empty()) {
        // A frame wait asked for in this frame (by a frame callback or by a sequence resumed
        // just now) is due in the next one.
        auto due = std::move(frame_wakes);  // pooled: the storage goes back for the next frame's
        // A moved-from container is not guaranteed to be empty, and sequences resumed below add to
        // it.
        frame_wakes.clear();
        for (auto& [asked_in_frame, id] : due) {
            if (asked_in_frame < w.frame_count_)
                resume_sequence(id);
            else
                frame_wakes.emplace_back(asked_in_frame, id);
        }
    }
    // With time stopped, frame waits still resume above but timed ones stay queued.
    if (w.time_scale_ <= 0) return;
    while (!wakes.empty() && wakes.top().due <= w.game_time_ + due_slack && wakes.top().order < limit) {
        // Copied and popped first, since the resumed body may push another wake.
        auto wake = wakes.top();
        wakes.pop();
        resume_sequence(wake.sequence);
    }
}

namespace detail {

Sequence SequencePromise::get_return_object() {
    return Sequence(std::coroutine_handle<SequencePromise>::from_promise(*this));
}

void SequencePromise::TimeAwaiter::await_suspend(std::coroutine_handle<>) const {
    SequenceState* s = promise->state;
    // A sequence stopped from its own body queues no wake; resume_sequence frees it once this
    // suspension returns there.
    if (!s || s->cancelled) return;
    WorldAccess::impl(*s->world).schedule_wake(s->id, seconds, frame_wait);
}

}  // namespace detail

// ---------------- Behaviour ----------------

void Behaviour::invoke(std::string_view operation, float delay) {
    WorldAccess::impl(world()).schedule_call(*this, operation, delay);
}

void Behaviour::cancel_invoke(std::string_view operation) {
    // Only marks the calls: taking entries out of the middle would break the heap order.
    // run_due_calls drops them when they fall due.
    for (auto& call : WorldAccess::impl(world()).calls)
        if (call.operation->name == operation && call.target.lock().get() == this) call.cancelled = true;
}

bool Behaviour::is_invoking(std::string_view operation) const {
    for (auto& call : WorldAccess::impl(world()).calls)
        if (!call.cancelled && call.operation->name == operation && call.target.lock().get() == this)
            return true;
    return false;
}

SequenceHandle Behaviour::start_sequence(Sequence sequence) {
    // The coroutine is no longer owned by the Sequence, so the refusal below has to destroy it.
    auto h = sequence.release();
    if (!h) return {};
    if (destroyed() || !game_object().active_in_hierarchy()) {
        Log::error(fmt::format("sequence not started: \"{}\" is inactive", game_object().path()));
        h.destroy();
        return {};
    }
    // The body has already run to its first suspension here, so the handle may name a sequence
    // that has ended.
    return {WorldAccess::impl(world()).start_sequence(*this, h)};
}

void Behaviour::stop_sequence(SequenceHandle handle) {
    if (handle) WorldAccess::impl(world()).stop_sequence(handle.id);
}

// If called from one of these sequences, that one is only marked and runs on until it next
// suspends.
void Behaviour::stop_all_sequences() { WorldAccess::impl(world()).stop_sequences_of(*this); }

}  // namespace eng
