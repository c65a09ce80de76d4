/*
 * Defines the storage of AllocationCount's two atomics, both starting cleared.
 */
#include "app/allocation_count.hpp"

namespace app {

std::atomic<std::uint64_t> AllocationCount::calls{0};
std::atomic<bool> AllocationCount::counting{false};

}  // namespace app
