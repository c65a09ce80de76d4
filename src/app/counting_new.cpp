// Every heap request of the program goes through these, so the game's benchmark mode can report
// allocations per frame and the combat tests can hold firing to none in the steady state. They
// count and hand on to malloc, nothing more. Linked into whole programs only (the game and the
// combat tests), never into a library.
#include <cstdlib>
#include <new>

#include "app/allocation_count.hpp"

namespace {
void* counted(std::size_t size) {
    app::AllocationCount::calls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* counted_aligned(std::size_t size, std::align_val_t align) {
    app::AllocationCount::calls.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
const bool counting_on = (app::AllocationCount::counting = true, true);
}  // namespace

void* operator new(std::size_t size) {
    (void)counting_on;
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = counted_aligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
