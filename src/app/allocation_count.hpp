#pragma once
// How many times the program has asked the heap for memory, for the benchmark's report of
// allocations per frame. The executable replaces the global operator new to count (main.cpp);
// elsewhere (tests that link the runner) nothing counts and the report says so.
#include <atomic>
#include <cstdint>

namespace app {

struct AllocationCount {
    static std::atomic<std::uint64_t> calls;
    static std::atomic<bool> counting;  // set once the counting operator new is in the program
    static std::uint64_t now() { return calls.load(std::memory_order_relaxed); }
};

}  // namespace app
