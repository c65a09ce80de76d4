#pragma once
// Storage for the small things that come and go all through a level: objects, components,
// sequences, sound voices, lists of a few entries. A freed block waits in a list of its size for
// the next request of that size, so once a battle has had its largest number of shots, hits and
// effects alive at one time, creating and destroying them asks the heap for nothing more.
// Blocks are never handed back to the heap; the largest number alive bounds what is kept.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

namespace detail {
// Up to this size a request is served from the lists; past it straight by the heap.
inline constexpr std::size_t pooled_block_limit = 4096;
void* pool_allocate(std::size_t bytes);
void pool_deallocate(void* block, std::size_t bytes) noexcept;
}  // namespace detail

// Reads and counts the pool's own traffic, for tests and the benchmark report.
struct PoolStatistics {
    std::size_t blocks_in_use = 0;
    std::size_t blocks_reserved = 0;  // in use plus waiting in the lists
    std::size_t bytes_reserved = 0;   // asked of the heap for the lists, in all
    std::size_t heap_refills = 0;     // times a list was empty and took a new chunk
    static PoolStatistics now();
};

template <class T>
class PoolAllocator {
public:
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if constexpr (alignof(T) > alignof(std::max_align_t))
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        else
            return static_cast<T*>(detail::pool_allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if constexpr (alignof(T) > alignof(std::max_align_t))
            ::operator delete(block, std::align_val_t(alignof(T)));
        else
            detail::pool_deallocate(block, n * sizeof(T));
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;
template <class T>
using PooledDeque = std::deque<T, PoolAllocator<T>>;
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using PooledHashMap = std::unordered_map<K, V, Hash, Eq, PoolAllocator<std::pair<const K, V>>>;
template <class K, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using PooledHashSet = std::unordered_set<K, Hash, Eq, PoolAllocator<K>>;

}  // namespace eng
