#pragma once
// Behaviours: the game's script components, with timed calls by operation name and timed
// sequences written as C++20 coroutines that wait in scaled game time.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/object.hpp"

namespace eng {

class Sequence;

// co_await WaitSeconds{1.0f}: resumes after that much scaled game time.
struct WaitSeconds {
    float seconds;
};
// co_await NextFrame{}: resumes in the next frame, also while time is frozen.
struct NextFrame {};

namespace detail {
struct SequenceState;
struct SequencePromise {
    SequenceState* state = nullptr;
    std::exception_ptr failure;

    // A sequence's frame takes the storage of one that ended: a turret starts one every shot.
    static void* operator new(std::size_t bytes) { return pool_allocate(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { pool_deallocate(frame, bytes); }

    Sequence get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    struct TimeAwaiter {
        SequencePromise* promise;
        double seconds;
        bool frame_wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const;
        void await_resume() const noexcept {}
    };
    TimeAwaiter await_transform(WaitSeconds w) { return {this, w.seconds, false}; }
    TimeAwaiter await_transform(NextFrame) { return {this, 0.0, true}; }
};
}  // namespace detail

// The return type of a timed sequence: `eng::Sequence blink() { co_await WaitSeconds{1}; ... }`.
class Sequence {
public:
    using promise_type = detail::SequencePromise;
    explicit Sequence(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    std::coroutine_handle<promise_type> handle_;
};

// Names a running sequence so it can be stopped; empty after a failed start.
struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class Behaviour : public Component {
public:
    // Runs the operation of that name (declared in the type's reflection list) after `delay`
    // seconds of scaled time. Survives disable and deactivation, dies with the behaviour.
    void invoke(std::string_view operation, float delay);
    void cancel_invoke(std::string_view operation);
    bool is_invoking(std::string_view operation) const;

    // Runs the sequence at once up to its first wait. On an inactive object it logs an error
    // and starts nothing. Sequences stop when the object is deactivated or destroyed.
    SequenceHandle start_sequence(Sequence sequence);
    void stop_sequence(SequenceHandle handle);
    void stop_all_sequences();
};

}  // namespace eng
