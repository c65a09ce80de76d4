// Scene values read into fields: what each kind accepts, and the message for what it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/behaviour.hpp"
#include "platform/registration.hpp"
#include "support/asset_context.hpp"

namespace {

using eng::json;

// Turns JSON into typed fields, first by calling a codec on local variables, then through the
// reflection entries registered for a component. A load answers with an empty string when it
// accepts and with a message when it refuses, and after a refusal the tests check that the old
// value is still in the field. load_into parses the text and gives it to the codec of T with a
// plain AssetContext, which is enough for numbers and arrays; the reflection test supplies a
// context that finds objects in its world. The text must be well-formed JSON, since json::parse
// throws on anything else.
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
    // Refused rows expect 5, the value the field starts with, so a partial or wrapped write would
    // show. 9223372036854775808 is one more than the largest signed 64-bit number and its low 32
    // bits are all zero: a codec that narrowed first and checked afterwards would accept it as 0.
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
        // All three components start at 9, so a load that wrote while it read would turn the third
        // case into 1, 2, 9 and fail the comparison.
        eng::vec3 v{9};
        EXPECT_EQ(load_into(v, c.text).empty(), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(v, eng::vec3{9}) << c.text << ": a refused value leaves the field as it was";
        }
    }
    // One colour goes through all the loads, so their order matters: the refused pair at the end
    // must leave the result of the four-number load. Three numbers set alpha to 1.
    eng::Color colour;
    EXPECT_EQ(load_into(colour, "[0.1, 0.2, 0.3]"), "");
    EXPECT_EQ(colour, (eng::Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(load_into(colour, "[1, 0, 0, 0.5]"), "");
    EXPECT_EQ(colour, (eng::Color{1, 0, 0, 0.5f}));
    EXPECT_NE(load_into(colour, "[1, 0]"), "");
    EXPECT_EQ(colour, (eng::Color{1, 0, 0, 0.5f})) << "a refused colour leaves the field as it was";
}

TEST(FieldCodec, AnArrayNamesTheElementThatIsWrong) {
    // The path in the message counts from zero, so "/2" is the third element. The accepted load
    // replaces the old content: the result is 4, 5 and not 1, 4, 5.
    std::vector<int> field{1};
    EXPECT_EQ(load_into(field, "[1, 2, \"x\"]"), "/2: expected an integer, got a string");
    EXPECT_EQ(field, (std::vector<int>{1})) << "nothing is kept from a refused array";
    EXPECT_EQ(load_into(field, "[4, 5]"), "");
    EXPECT_EQ(field, (std::vector<int>{4, 5}));
}

// A component whose Component part does not start the object, so a field found at the wrong
// offset reads or writes the neighbouring base instead.
struct Padding {
    // Being polymorphic lets this first base take the start of the object on the common ABIs;
    // without a virtual function the Behaviour part could be placed there instead.
    virtual ~Padding() = default;
    double before[3] = {-1, -1, -1};
};
class CodecProbe : public Padding, public eng::Behaviour {
public:
    int count = 3;
    std::vector<eng::Ref<CodecProbe>> partners;
    std::vector<eng::vec3> points;
    int hits = 0;
    int twice_count() const { return count * 2; }
};

}  // namespace

// The names given here are the keys that find_field looks up. Entries made with field can be
// loaded and dumped, while those made with state and derived have a dump but an empty load.
ENG_TYPE(CodecProbe,
         t.field("count", &CodecProbe::count)
             .field("partners", &CodecProbe::partners)
             .field("points", &CodecProbe::points)
             .state("hits", &CodecProbe::hits)
             .derived("twice_count", &CodecProbe::twice_count);)

namespace {

// The reflection list reads and writes each field through the engine's codec of its type.
TEST(FieldCodec, ReflectedFieldsLoadAndDumpThroughTheirComponent) {
    eng::World world;
    auto& a = world.create_object("A");
    auto& b = world.create_object("B");
    auto& probe = a.add_component<CodecProbe>();
    auto& partner = b.add_component<CodecProbe>();
    const eng::TypeInfo& type = probe.type();

    // Resolves ids by path in the test's world; a root object's path is its name, so "B" finds the
    // second object. The type name is ignored because CodecProbe is the one component type looked
    // for here.
    struct Objects : test_support::AssetContext {
        eng::World* world = nullptr;
        eng::ObjectRef object(std::string_view id) override { return world->find_path(id); }
        eng::Component* component(std::string_view id, std::string_view) override {
            auto* o = world->find_path(id);
            return o ? o->get_component<CodecProbe>() : nullptr;
        }
    } ctx;
    // Must be set before the first load, as both lookups use the pointer without a null check.
    ctx.world = &world;

    struct Case {
        const char* field;
        const char* value;
        const char* problem;  // "" when accepted
        const char* dumped;   // the field's dump afterwards
    };
    // The rows run in order on the same probe, so a refused row expects the dump left by the
    // accepted one before it: after "x" is refused, count still dumps 7.
    const Case cases[] = {
        {"count", "7", "", "7"},
        {"count", "\"x\"", "expected an integer, got a string", "7"},
        {"points", "[[1, 2, 3], [4, 5, 6]]", "", "[[1.0,2.0,3.0],[4.0,5.0,6.0]]"},
        {"points", "[[1, 2, 3], [4]]", "/1: expected an array of 3 numbers, got an array", "[[1.0,2.0,3.0],[4.0,5.0,6.0]]"},
        {"partners", "[\"#B\", null]", "", "[\"B:CodecProbe\",null]"},
        {"partners", "[\"#Nobody\"]", "/0: no object with id \"Nobody\"", "[\"B:CodecProbe\",null]"},
    };
    for (const auto& c : cases) {
        const eng::FieldInfo* f = type.find_field(c.field);
        ASSERT_TRUE(f && f->load) << c.field;
        EXPECT_EQ(f->load(probe, json::parse(c.value), ctx), c.problem) << c.field << " " << c.value;
        EXPECT_EQ(f->dump(probe).dump(), c.dumped) << c.field << " " << c.value;
    }
    EXPECT_EQ(probe.count, 7);
    ASSERT_EQ(probe.partners.size(), 2u);
    EXPECT_EQ(probe.partners[0].get(), &partner);
    EXPECT_EQ(probe.before[0], -1) << "the base before the component is untouched";

    const eng::FieldInfo* hits = type.find_field("hits");
    ASSERT_TRUE(hits);
    EXPECT_FALSE(hits->load) << "state is dumped, never loaded";
    probe.hits = 4;
    EXPECT_EQ(hits->dump(probe), 4);
    const eng::FieldInfo* twice = type.find_field("twice_count");
    ASSERT_TRUE(twice);
    EXPECT_FALSE(twice->load);
    // Computed at the time of the dump from the 7 that the first case loaded into count.
    EXPECT_EQ(twice->dump(probe), 14);
    EXPECT_EQ(type.find_field("partners")->kind, "component:CodecProbe[]");
}

}  // namespace
