// The pool behind PoolAllocator: one free list per 16-byte size class, refilled a chunk at a
// time. A mutex guards it, since a block may be freed on another thread than took it (the last
// weak reference to an object can die anywhere); it is never contended in a frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/pool_allocator.hpp"

// GCC says AddressSanitizer with a macro, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TR_ASAN 1
#endif
#endif

#if defined(TR_ASAN)
#include <sanitizer/asan_interface.h>
#define TR_POISON(p, n) __asan_poison_memory_region((p), (n))
#define TR_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define TR_POISON(p, n) ((void)(p), (void)(n))
#define TR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

namespace {

constexpr std::size_t granule = alignof(std::max_align_t);
constexpr std::size_t class_count = detail::pooled_block_limit / granule;
constexpr std::size_t chunk_bytes = 16 * 1024;
constexpr std::size_t least_blocks_per_chunk = 8;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, class_count> free{};
    // Every chunk, so a leak checker sees them held: free blocks link through memory that the
    // sanitizer build poisons, where it does not look.
    std::vector<void*> chunks;
    PoolStatistics statistics;

    void refill(std::size_t size_class) {
        const std::size_t block = (size_class + 1) * granule;
        const std::size_t count = std::max(least_blocks_per_chunk, chunk_bytes / block);
        // Through operator new, so a refill shows in the benchmark's count of allocations.
        auto* chunk = static_cast<unsigned char*>(::operator new(block * count));
        chunks.push_back(chunk);
        statistics.bytes_reserved += block * count;
        statistics.blocks_reserved += count;
        ++statistics.heap_refills;
        for (std::size_t i = count; i-- > 0;) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
            b->next = free[size_class];
            free[size_class] = b;
            TR_POISON(chunk + i * block, block);
        }
    }
};

// Never destroyed: blocks may be freed by static destructors after every other static is gone.
Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

std::size_t class_of(std::size_t bytes) { return (bytes == 0 ? 0 : (bytes - 1) / granule); }

}  // namespace

namespace detail {

void* pool_allocate(std::size_t bytes) {
    if (bytes > pooled_block_limit) return ::operator new(bytes);
    const std::size_t size_class = class_of(bytes);
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (!p.free[size_class]) p.refill(size_class);
    FreeBlock* b = p.free[size_class];
    TR_UNPOISON(b, (size_class + 1) * granule);
    p.free[size_class] = b->next;
    ++p.statistics.blocks_in_use;
    return b;
}

void pool_deallocate(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes > pooled_block_limit) {
        ::operator delete(block);
        return;
    }
    const std::size_t size_class = class_of(bytes);
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[size_class];
    p.free[size_class] = b;
    TR_POISON(block, (size_class + 1) * granule);
    --p.statistics.blocks_in_use;
}

}  // namespace detail

PoolStatistics PoolStatistics::now() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.statistics;
}

}  // namespace eng
