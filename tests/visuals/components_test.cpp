/*
 * Exercises the visual components through a live world: animators, particle systems, cameras,
 * lights, mesh renderers and atmospheres. A typical test makes an eng::World, adds a component to
 * an object, fills its fields in code or through visuals_test::load_fields, then steps or toggles
 * things and reads the result back. Loading and rule checking are separate stages: load_fields
 * answers with one problem text, empty on success, while check_rules lists what is wrong with
 * values that did load. The last tests compare the per-type enabled lists with a full search of
 * the world and settle which atmosphere is active. Each test builds its own world, so no object
 * carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/visuals.hpp"
#include "platform/world.hpp"
#include "visuals/visuals_test_support.hpp"

namespace {

using eng::Animator;
using eng::Camera;
using eng::ParticleSystem;

// ---- animator ----

Animator& make_fighter(eng::World& world) {
    auto& a = world.create_object("Fighter").add_component<Animator>();
    // With no default_state given, the first state listed, Idle, is the starting one. The last two
    // transitions leave out "from", which makes them apply in any state. EXPECT is used because
    // gtest's ASSERT macros return without a value and so cannot stand in a function that returns
    // a reference.
    EXPECT_EQ(visuals_test::load_fields(a, {
        {"states", {"Idle", "Run", "Attack", "Dead"}},
        {"transitions", {
            {{"from", "Idle"}, {"trigger", "Run"}, {"to", "Run"}},
            {{"from", "Run"}, {"trigger", "Atack_0"}, {"to", "Attack"}},
            {{"trigger", "Idle"}, {"to", "Idle"}},
            {{"trigger", "Die"}, {"to", "Dead"}},
        }},
    }), "");
    return a;
}

TEST(AnimatorTest, TriggersFollowTheTransitionsOfTheCurrentState) {
    eng::World world;
    Animator& a = make_fighter(world);
    EXPECT_EQ(a.state(), "Idle");
    struct Step {
        const char* trigger;
        const char* state_after;
    };
    // All steps run on one animator, so each state_after is the starting point of the next step
    // and the order matters: Idle, Run, Run, Attack, Idle, Dead, Dead. Trigger names are matched
    // as written, so Atack_0 must be spelled here as it is in make_fighter.
    const Step steps[] = {
        {"Atack_0", "Idle"},  // no transition from Idle on this trigger
        {"Run", "Run"},
        {"Run", "Run"},       // no Run->Run transition: stays
        {"Atack_0", "Attack"},
        {"Idle", "Idle"},     // from any state
        {"Die", "Dead"},
        {"Unknown", "Dead"},
    };
    int count = 0;
    for (const auto& s : steps) {
        a.set_trigger(s.trigger);
        // Counts ignored triggers as well. The first Atack_0 leaves the state at Idle, yet
        // last_trigger() must name it and trigger_count() must be 1; after Unknown the count is 7.
        ++count;
        EXPECT_EQ(a.state(), s.state_after) << "after " << s.trigger;
        EXPECT_EQ(a.last_trigger(), s.trigger);
        EXPECT_EQ(a.trigger_count(), count);
    }
}

TEST(AnimatorTest, DefaultStateAndStateAddedByCode) {
    eng::World world;
    auto& scripted = world.create_object("Scripted").add_component<Animator>();
    // Filled in after it was added, as code does; the first state is the default.
    scripted.states = {"Walk", "Jump"};
    // The empty source state plays the part of a left-out "from" in loaded data: the transition
    // applies in any state, so Jump leads out of Walk.
    scripted.transitions = {{"", "Jump", "Jump"}};
    EXPECT_EQ(scripted.state(), "Walk");
    scripted.set_trigger("Jump");
    EXPECT_EQ(scripted.state(), "Jump");

    auto& with_default = world.create_object("Default").add_component<Animator>();
    ASSERT_EQ(visuals_test::load_fields(with_default, {{"states", {"A", "B"}}, {"default_state", "B"}}), "");
    EXPECT_EQ(with_default.state(), "B");

    // With no states at all the current state is an empty string, and a trigger is still recorded
    // rather than refused.
    auto& empty = world.create_object("Empty").add_component<Animator>();
    empty.set_trigger("Run");
    EXPECT_EQ(empty.state(), "");
    EXPECT_EQ(empty.last_trigger(), "Run");
}

TEST(AnimatorTest, TriggerOperationAndDumpedState) {
    eng::World world;
    Animator& a = make_fighter(world);
    // Operations and fields are found by name through the type's own description, so this covers
    // the route that calls a component without knowing its C++ type.
    const eng::OperationInfo* op = a.type().find_operation("set_trigger");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->arg, eng::ArgKind::string);
    op->call(a, std::string("Run"));
    EXPECT_EQ(a.type().find_field("state")->dump(a), "Run");
    EXPECT_EQ(a.type().find_field("last_trigger")->dump(a), "Run");
    // The current state can be dumped but has no loader: it follows from the triggers and is not
    // something data can set.
    EXPECT_FALSE(a.type().find_field("state")->load);
}

TEST(AnimatorTest, BadTransitionsAreRefusedOrBreakRules) {
    eng::World world;
    auto& a = world.create_object("A").add_component<Animator>();
    struct LoadCase {
        nlohmann::json transitions;
        const char* problem_part;
    };
    // The expected parts give the index of the bad transition first and then the key inside it, as
    // in "/0: /goto". The first case calls json::array outright because braces around a single
    // string may be read as the string itself by some compilers.
    const LoadCase load_cases[] = {
        {nlohmann::json::array({"Idle->Run"}), "/0: expected an object"},
        {{{{"trigger", "Run"}, {"goto", "Run"}}}, "/0: /goto: unknown key"},
        {{{{"trigger", 1}, {"to", "Run"}}}, "/0: /trigger: expected a string, got an integer"},
    };
    for (const auto& c : load_cases) {
        auto problem = visuals_test::load_fields(a, {{"transitions", c.transitions}});
        EXPECT_NE(problem.find(c.problem_part), std::string::npos) << c.transitions.dump() << " gave: " << problem;
    }
    // Every value here has the right JSON type, so loading succeeds even though the names match no
    // state. Whether Walk, Swim and Fly exist is left to the rules below.
    ASSERT_EQ(visuals_test::load_fields(a, {
        {"states", {"Idle", "Run"}},
        {"default_state", "Walk"},
        {"transitions", {{{"from", "Fly"}, {"trigger", ""}, {"to", "Swim"}}}},
    }), "");
    auto rules = visuals_test::check_rules(a);
    // An ASSERT, since the lines below index rules[0] to rules[3] and would read past the end of a
    // shorter list. They also fix the order: the default state first, then trigger, target and
    // source of the transition.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0], "default_state \"Walk\" is not one of the states");
    EXPECT_EQ(rules[1], "transitions/0: trigger must not be empty");
    EXPECT_EQ(rules[2], "transitions/0: target state \"Swim\" is not one of the states");
    EXPECT_EQ(rules[3], "transitions/0: source state \"Fly\" is not one of the states");
}

// ---- particle systems ----

TEST(ParticleSystemTest, StopsEmittingAfterItsDuration) {
    eng::World world;
    auto& p = world.create_object("Sparks").add_component<ParticleSystem>();
    p.duration = 0.5f;
    p.start_lifetime = 0.25f;
    EXPECT_TRUE(p.is_emitting());  // plays on awake
    for (int i = 0; i < 24; ++i) world.step(0.02);  // 0.48 s: the first frame counts too
    EXPECT_TRUE(p.is_emitting());
    // The 25th step brings the time to 0.50 s and the 26th leaves room for rounding in the summed
    // steps. The time must then read 0.5 and not 0.52, so it stops at the duration.
    world.step(0.02);
    world.step(0.02);
    EXPECT_FALSE(p.is_emitting());
    EXPECT_FLOAT_EQ(p.time(), 0.5f);
    EXPECT_TRUE(p.is_alive());
    // 13 steps add 0.26 s, just over the start_lifetime of 0.25 s, which is how long is_alive()
    // may outlast the emission.
    for (int i = 0; i < 13; ++i) world.step(0.02);
    EXPECT_FALSE(p.is_alive());

    // Playing again starts from time 0. The count is 2 because the play on awake was the first.
    p.play();
    EXPECT_TRUE(p.is_emitting());
    EXPECT_FLOAT_EQ(p.time(), 0);
    EXPECT_EQ(p.play_count(), 2);
    p.stop();
    EXPECT_FALSE(p.is_emitting());
}

TEST(ParticleSystemTest, LoopingOrFrozenTimeKeepsEmitting) {
    eng::World world;
    auto& looping = world.create_object("Rain").add_component<ParticleSystem>();
    looping.looping = true;
    auto& frozen = world.create_object("Frozen").add_component<ParticleSystem>();
    frozen.duration = 0.1f;
    // One step at normal speed uses 0.02 s of the 0.1 s duration. The 50 steps at time scale 0
    // would be another full second if they counted, so emission that goes on shows they did not;
    // the 100 steps after that end it.
    world.step(0.02);
    world.set_time_scale(0);
    for (int i = 0; i < 50; ++i) world.step(0.02);
    EXPECT_TRUE(frozen.is_emitting());
    world.set_time_scale(1);
    for (int i = 0; i < 100; ++i) world.step(0.02);
    EXPECT_FALSE(frozen.is_emitting());
    EXPECT_TRUE(looping.is_emitting());
}

TEST(ParticleSystemTest, WithoutPlayOnAwakeItWaitsForPlay) {
    eng::World world;
    auto& object = world.create_object("Muzzle");
    // The object is switched off before the component is added, because on an active object the
    // system starts playing inside add_component, before play_on_awake could be cleared.
    object.set_active(false);
    auto& p = object.add_component<ParticleSystem>();
    p.play_on_awake = false;
    object.set_active(true);
    EXPECT_FALSE(p.is_emitting());
    EXPECT_FALSE(p.is_alive());
    p.play();
    EXPECT_TRUE(p.is_emitting());
}

// ---- cameras ----

TEST(CameraTest, ActiveIsTheFirstEnabledWithTheHighestDepth) {
    eng::World world;
    EXPECT_EQ(Camera::active(world), nullptr);
    auto& low = world.create_object("Low").add_component<Camera>();
    auto& high_first = world.create_object("HighFirst").add_component<Camera>();
    auto& high_second = world.create_object("HighSecond").add_component<Camera>();
    low.depth = -1;
    high_first.depth = 2;
    // Both cameras have depth 2, so the tie goes to the one made first. Taking them out one by
    // one, first by disabling the component and then by switching off its object, leads down to
    // the camera at depth -1.
    high_second.depth = 2;
    EXPECT_EQ(Camera::active(world), &high_first);
    high_first.set_enabled(false);
    EXPECT_EQ(Camera::active(world), &high_second);
    high_second.game_object().set_active(false);
    EXPECT_EQ(Camera::active(world), &low);
}

// ---- scene rules ----

TEST(VisualRules, OutOfRangeValuesBreakRules) {
    eng::World world;
    auto& o = world.create_object("Rules");
    struct Case {
        eng::Component* component;
        nlohmann::json fields;
        std::vector<std::string> rules;
    };
    auto& light = o.add_component<eng::Light>();
    auto& camera = o.add_component<Camera>();
    auto& particles = o.add_component<ParticleSystem>();
    auto& renderer = o.add_component<eng::MeshRenderer>();
    // The cases share four components and loaded values stay in place, so a later case has to mend
    // what an earlier one broke. The second camera case sets field_of_view back to 60, or the 180
    // before it would add a second broken rule; the second light case mends range and kind in the
    // same way. The value 180 itself is already outside the allowed range.
    const Case cases[] = {
        {&light, {{"range", 0}, {"kind", "area"}},
         {"range must be greater than 0", "kind must be \"point\", \"spot\" or \"directional\", not \"area\""}},
        {&light, {{"range", 5}, {"kind", "spot"}, {"intensity", 2}, {"color", {1, 0.5, 0}}}, {}},
        {&camera, {{"field_of_view", 180}}, {"field_of_view must lie between 0 and 180 degrees"}},
        {&camera, {{"field_of_view", 60}, {"near_clip", 10}, {"far_clip", 5}}, {"far_clip must be greater than near_clip"}},
        {&particles, {{"duration", 0}, {"emission_rate", -1}},
         {"duration must be greater than 0", "emission_rate must be 0 or more"}},
        {&renderer, {{"shape", ""}}, {"shape must name a primitive (box, cylinder, sphere, plane) or a model"}},
        {&renderer, {{"shape", "cylinder"}}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(visuals_test::load_fields(*c.component, c.fields), "") << c.fields.dump();
        EXPECT_EQ(visuals_test::check_rules(*c.component), c.rules) << c.fields.dump();
    }
    // Still holds the colour from the second light case. It gave three numbers, and the fourth,
    // alpha, became 1.
    EXPECT_EQ(light.color, (eng::Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(eng::MeshRenderer::is_primitive("sphere"));
    EXPECT_FALSE(eng::MeshRenderer::is_primitive("car"));
}



// The window draws from the enabled lists, so after every kind of change each list must hold
// exactly what a search of the world finds.
template <class T>
void expect_list_matches_search(const eng::World& world, const char* kind, const char* change) {
    // Both lists are sorted by address first, since only their content has to agree and not their
    // order. Comparing whole lists also catches a component that is listed twice.
    auto listed = eng::EnabledList<T>::of(world), searched = world.find_objects_of_type<T>();
    auto by_address = [](const T* a, const T* b) { return a < b; };
    std::sort(listed.begin(), listed.end(), by_address);
    std::sort(searched.begin(), searched.end(), by_address);
    EXPECT_EQ(listed, searched) << kind << " after " << change;
}

TEST(DrawnLists, EveryDrawnKindIsListedExactlyWhileItIsEnabledAndActive) {
    eng::World world;
    auto& parent = world.create_object("Parent");
    auto& child = world.create_object("Child");
    child.transform().set_parent(&parent.transform());
    auto& mesh = child.add_component<eng::MeshRenderer>();
    auto& light = child.add_component<eng::Light>();
    auto& particles = child.add_component<ParticleSystem>();
    auto& air = child.add_component<eng::Atmosphere>();
    // A second object with a mesh and a light keeps those two lists from being empty while the
    // child is off, so a list that dropped too much would show.
    auto& other = world.create_object("Other");
    other.add_component<eng::MeshRenderer>();
    other.add_component<eng::Light>();
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // Each change starts from the state the one before it left. Switching the child off under an
    // inactive parent changes nothing that is drawn, but the parent coming back on must then not
    // bring the child back. The child's destruction has to stay last, because the other changes
    // hold references to it and its components.
    const Change changes[] = {
        {"creation", [] {}},
        {"the parent switched off", [&] { parent.set_active(false); }},
        {"the child switched off under an inactive parent", [&] { child.set_active(false); }},
        {"the parent back on, the child still off", [&] { parent.set_active(true); }},
        {"the child back on", [&] { child.set_active(true); }},
        {"each component disabled", [&] {
             mesh.set_enabled(false);
             light.set_enabled(false);
             particles.set_enabled(false);
             air.set_enabled(false);
         }},
        {"each component enabled again", [&] {
             mesh.set_enabled(true);
             light.set_enabled(true);
             particles.set_enabled(true);
             air.set_enabled(true);
         }},
        {"the other object destroyed", [&] {
             world.destroy(other);
             // A whole step runs before the comparison, so the lists are checked once the world
             // has moved past the destruction.
             world.step(0.02f);
         }},
        {"the child destroyed", [&] {
             world.destroy(child);
             world.step(0.02f);
         }},
    };
    for (const Change& change : changes) {
        change.apply();
        expect_list_matches_search<eng::MeshRenderer>(world, "mesh renderers", change.name);
        expect_list_matches_search<eng::Light>(world, "lights", change.name);
        expect_list_matches_search<ParticleSystem>(world, "particle systems", change.name);
        expect_list_matches_search<eng::Atmosphere>(world, "atmospheres", change.name);
    }
}

TEST(DrawnLists, OfEqualAtmospheresTheFirstMadeWinsWhicheverWasSwitchedOnLast) {
    eng::World world;
    auto& first = world.create_object("First").add_component<eng::Atmosphere>();
    auto& second = world.create_object("Second").add_component<eng::Atmosphere>();
    // Switching the first atmosphere off and on makes it the one enabled most recently. It must
    // still win the tie, so the choice cannot rest on the order of enabling.
    first.set_enabled(false);
    first.set_enabled(true);
    EXPECT_EQ(eng::Atmosphere::active(world), &first);
    second.priority = 1;
    EXPECT_EQ(eng::Atmosphere::active(world), &second) << "a higher priority wins";
    second.set_enabled(false);
    EXPECT_EQ(eng::Atmosphere::active(world), &first);
}

}  // namespace
