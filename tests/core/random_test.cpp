/*
 * Draws the same integers twice from one seed and compares them, checks that ranges stay within
 * their bounds, and resets a registered static to its starting value.
 */
#include <gtest/gtest.h>

#include "platform/class_state.hpp"
#include "platform/random.hpp"

namespace {

TEST(Random, ASeedRepeatsTheSequenceAndRangesHoldTheirBounds) {
    eng::random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(eng::random::range(0, 2));
    eng::random::seed(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(eng::random::range(0, 2), first[i]);
    EXPECT_NE(std::count(first.begin(), first.end(), 0), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), 1), 0);
    EXPECT_EQ(eng::random::range(5, 5), 5) << "an empty range gives its minimum";
    for (int i = 0; i < 100; ++i) {
        float f = eng::random::range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
}

int shared_counter = 0;
// The block is the code that reset_all runs for this variable, so the 9 written by the test goes
// back to 0.
ENG_CLASS_STATE(shared_counter, { shared_counter = 0; });

TEST(ClassState, ResetAllRestoresRegisteredStatics) {
    shared_counter = 9;
    eng::ClassState::reset_all();
    EXPECT_EQ(shared_counter, 0);
}

}  // namespace
