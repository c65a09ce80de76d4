// Scene values read into fields: what each kind accepts, and the message for what it refuses.
#include <gtest/gtest.h>

#include "platform/registration.hpp"
#include "support/asset_context.hpp"

namespace {

using eng::json;

// Runs the codec for the field's type in a fresh context and returns its message, where an empty
// string means the value was accepted. The field is passed by reference, so a test can see whether
// a refusal touched it.
template <class T>
std::string load_into(T& field, const char* text) {
    test_support::AssetContext ctx;
    return eng::FieldCodec<T>::load(field, json::parse(text), ctx);
}

TEST(FieldCodec, IntegersOutsideThe32BitRangeAreRefusedAndTheFieldKeepsItsValue) {
    struct Case {
        const char* text;
        const char* problem;  // "" when accepted
        int value;
    };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type. 9223372036854775808 is one more than a signed 64-bit
    // integer can hold.
    const Case cases[] = {
        {"2147483647", "", 2147483647},
        {"-2147483648", "", -2147483647 - 1},
        {"2147483648", "integer out of the 32-bit range", 5},
        {"-2147483649", "integer out of the 32-bit range", 5},
        {"18446744073709551615", "integer out of the 32-bit range", 5},  // would wrap to -1
        {"9223372036854775808", "integer out of the 32-bit range", 5},
        {"1.5", "expected an integer, got a number", 5},
        {"\"3\"", "expected an integer, got a string", 5},
    };
    for (const auto& c : cases) {
        // No accepted case yields 5, so a refused value that was written anyway would show up.
        int field = 5;
        EXPECT_EQ(load_into(field, c.text), c.problem) << c.text;
        EXPECT_EQ(field, c.value) << c.text;
    }
}

TEST(FieldCodec, VectorsAndColoursNeedTheirExactShape) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case vec3_cases[] = {{"[1, 2, 3]", true}, {"[1, 2]", false}, {"[1, 2, \"3\"]", false}, {"{}", false}};
    for (const auto& c : vec3_cases) {
        eng::vec3 v{9};
        EXPECT_EQ(load_into(v, c.text).empty(), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(v, eng::vec3{9}) << c.text << ": a refused value leaves the field as it was";
        }
    }
    // Three numbers leave alpha at 1, while a fourth replaces it.
    eng::Color colour;
    EXPECT_EQ(load_into(colour, "[0.1, 0.2, 0.3]"), "");
    EXPECT_EQ(colour, (eng::Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(load_into(colour, "[1, 0, 0, 0.5]"), "");
    EXPECT_EQ(colour, (eng::Color{1, 0, 0, 0.5f}));
    // The colour still holds the result of the four-number load above, so these checks depend on
    // that order.
    EXPECT_NE(load_into(colour, "[1, 0]"), "");
    EXPECT_EQ(colour, (eng::Color{1, 0, 0, 0.5f})) << "a refused colour leaves the field as it was";
}

TEST(FieldCodec, AnArrayNamesTheElementThatIsWrong) {
    std::vector<int> field{1};
    // The path counts from zero, so "/2" is the third element. The 1 and 2 before it are valid,
    // and a codec that filled the field as it went would leave them there.
    EXPECT_EQ(load_into(field, "[1, 2, \"x\"]"), "/2: expected an integer, got a string");
    EXPECT_EQ(field, (std::vector<int>{1})) << "nothing is kept from a refused array";
    EXPECT_EQ(load_into(field, "[4, 5]"), "");
    EXPECT_EQ(field, (std::vector<int>{4, 5}));
}

}  // namespace
