// Objects, components and sequences made and destroyed by the thousand (every shot's sound,
// every hit's impact) live in storage that destroyed ones left. What callers hold must not
// notice: a reference to a destroyed one stays empty, a new object has its own name and serial,
// and once the largest number alive has been reached no new storage is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// GCC names AddressSanitizer with a macro, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TR_STORAGE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TR_STORAGE_TEST_ASAN 1
#endif
#endif
#if defined(TR_STORAGE_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/pool_allocator.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace {

// A short-lived effect: counts its frames and waits in a sequence before it is done.
class Fading : public eng::Behaviour {
public:
    int frames = 0;
    bool faded = false;
    void frame() override { ++frames; }
    void start() override { start_sequence(fade()); }
    eng::Sequence fade() {
        co_await eng::WaitSeconds{0.1f};
        faded = true;
    }
};

// One burst of effects that each live `lifetime` seconds, then as many steps as it takes for
// all of them to be gone and for the world to drop them from its list.
void burst(eng::World& world, const char* name, int count, float lifetime) {
    for (int i = 0; i < count; ++i) {
        auto& o = world.create_object(name);
        o.add_component<Fading>();
        world.destroy(o, lifetime);
    }
    for (int i = 0; i < 20; ++i) world.step(0.02);
}

TEST(StorageReuse, ReferencesToTheDestroyedStayEmptyWhenTheirStorageServesNewObjects) {
    eng::World world;
    auto& first = world.create_object("ShootAudioObject");
    auto& fading = first.add_component<Fading>();
    const eng::ObjectRef object_ref(first);
    const eng::Ref<Fading> component_ref(fading);
    const std::uint64_t first_serial = first.serial();
    world.destroy(first);
    world.step(0.02);
    // Enough churn that the world compacts its list and the freed storage is handed out again.
    for (int round = 0; round < 4; ++round) burst(world, "ShootAudioObject", 1500, 0.05f);
    EXPECT_FALSE(object_ref);
    EXPECT_EQ(object_ref.get(), nullptr);
    EXPECT_FALSE(component_ref);
    EXPECT_THROW(*component_ref, eng::NullReference);
    // New objects are new: their serials go on rising, none is taken for the destroyed one.
    auto& later = world.create_object("ShootAudioObject");
    EXPECT_GT(later.serial(), first_serial + 6000);
    EXPECT_NE(eng::ObjectRef(later), object_ref);
}

TEST(StorageReuse, ANameTakesOverAFreedNameBufferExactlyWhateverTheLengths) {
    struct Case {
        const char* freed;  // the names of the objects gone
        const char* next;   // the name of the ones that follow
    };
    const Case cases[] = {
        {"ShootAudioObjectWithALongTail", "HitAudioObject_2"},  // shorter into a longer buffer
        {"HitAudioObject_2", "ShootAudioObjectWithALongTail"},  // longer than any buffer left
        {"ShootAudioObject", "ShootAudioObject"},
        {"ShootAudioObject", "Spark"},                          // short names keep their own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        eng::World world;
        burst(world, c.freed, 1500, 0.05f);
        std::vector<eng::GameObject*> made;
        for (int i = 0; i < 50; ++i) made.push_back(&world.create_object(c.next));
        made.push_back(&world.create_object(std::string(c.next) + "/copy"));
        for (std::size_t i = 0; i + 1 < made.size(); ++i) ASSERT_EQ(made[i]->name(), c.next);
        EXPECT_EQ(made.back()->name(), std::string(c.next) + "/copy");
        EXPECT_EQ(world.find_path(c.next), made.front());
    }
}

TEST(StorageReuse, RepeatedBurstsTakeNoNewStorageOnceTheLargestHasBeenAlive) {
    eng::World world;
    // Each burst has every effect live together with a sequence waiting; the first ones fill the
    // pool, the rest reuse what they left.
    for (int round = 0; round < 3; ++round) burst(world, "HitAudioObject", 800, 0.2f);
    const auto settled = eng::PoolStatistics::now();
    for (int round = 0; round < 5; ++round) burst(world, "HitAudioObject", 800, 0.2f);
    const auto after = eng::PoolStatistics::now();
    EXPECT_EQ(after.heap_refills, settled.heap_refills);
    EXPECT_EQ(after.bytes_reserved, settled.bytes_reserved);
    EXPECT_LE(after.blocks_in_use, settled.blocks_in_use);
}

TEST(StorageReuse, PooledContainersHoldTheirValuesAcrossEverySizeAndPastTheLargestBlock) {
    // Growing a list moves it through the block sizes and, past the largest, onto the heap.
    eng::PooledVector<std::uint32_t> values;
    eng::PooledHashMap<std::uint32_t, std::string> names;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        values.push_back(i * 7);
        names.emplace(i, "entry " + std::to_string(i));
    }
    for (std::uint32_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(values[i], i * 7);
        ASSERT_EQ(names.at(i), "entry " + std::to_string(i));
    }
    values.clear();
    values.shrink_to_fit();
    names.clear();
    EXPECT_TRUE(values.empty());
}

TEST(StorageReuse, AFreedBlockIsPoisonedUntilItIsHandedOutAgainOnSanitizerBuilds) {
#if defined(TR_STORAGE_TEST_ASAN)
    // Sizes across the lists: the smallest, one between, the largest the pool serves.
    for (std::size_t bytes : {std::size_t{1}, std::size_t{100}, eng::detail::pooled_block_limit}) {
        SCOPED_TRACE(bytes);
        void* block = eng::detail::pool_allocate(bytes);
        EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr);
        eng::detail::pool_deallocate(block, bytes);
        EXPECT_TRUE(__asan_address_is_poisoned(block)) << "a use after destruction would go unseen";
        void* again = eng::detail::pool_allocate(bytes);
        EXPECT_EQ(again, block) << "the freed block serves the next request of its size";
        EXPECT_EQ(__asan_region_is_poisoned(again, bytes), nullptr);
        eng::detail::pool_deallocate(again, bytes);
    }
#else
    GTEST_SKIP() << "only a sanitizer build poisons freed blocks";
#endif
}

}  // namespace

ENG_TYPE(Fading, );
