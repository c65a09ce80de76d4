// Searches, messages and the transform hierarchy.
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "probe.hpp"

namespace {

using eng::vec3;

// Checks a world's lookups by tag, type and path, its messages, the parent and child transforms,
// and the rotation helpers. Tests that need a world build their own, so the order in which they
// create objects and components settles which match comes first. Whether an object is active
// counts differently by route: tag and type searches pass over inactive objects, path searches
// find them, and messages skip inactive objects yet reach disabled behaviours. Probes report to a
// Journal owned by the test, which shows callbacks such as the one for being disabled.
TEST(Search, ByTagSeesActiveObjectsOnlyInCreationOrder) {
    eng::World world;
    auto& a = world.create_object("a");
    auto& b = world.create_object("b");
    auto& c = world.create_object("c");
    for (auto* o : {&a, &b, &c}) o->set_tag("Enemy");
    a.set_active(false);
    EXPECT_EQ(world.find_with_tag("Enemy"), &b);
    EXPECT_EQ(world.find_all_with_tag("Enemy"), (std::vector<eng::GameObject*>{&b, &c}));
    EXPECT_EQ(world.find_with_tag("enemy"), nullptr) << "tags compare case-sensitively";
}

TEST(Search, ByTypeFindsTheFirstActiveOne) {
    eng::World world;
    Journal j;
    auto& hidden = world.create_object("hidden");
    add_probe(hidden, j, "h");
    // The hidden probe was created first, so a search that ignored activity would return it.
    hidden.set_active(false);
    auto& shown = world.create_object("shown");
    auto& p = add_probe(shown, j, "s");
    EXPECT_EQ(world.find_object_of_type<Probe>(), &p);
}

// Both probes sit on one active object, so the search has to go on within that object after the
// disabled one and not move on to the next.
TEST(Search, ByTypeLooksPastADisabledFirstComponent) {
    eng::World world;
    Journal j;
    auto& o = world.create_object("o");
    add_probe(o, j, "off").set_enabled(false);
    auto& on = add_probe(o, j, "on");
    EXPECT_EQ(world.find_object_of_type<Probe>(), &on);
}

// A type nothing derives from is matched by its exact type: a destroyed or a differently typed
// component before it is passed over, and a component of a type derived from another is still
// found as its base.
TEST(Search, ComponentsByTypeSealedOrNot) {
    struct Base : eng::Component {};
    struct Derived final : Base {};
    struct Sealed final : eng::Component {
        int n = 0;
    };
    eng::World world;
    auto& o = world.create_object("o");
    EXPECT_EQ(o.get_component<Sealed>(), nullptr);
    // Added ahead of the Sealed components, so a lookup of Sealed has to pass over a component of
    // another type first.
    auto& derived = o.add_component<Derived>();
    auto& gone = o.add_component<Sealed>();
    gone.n = 1;
    auto& kept = o.add_component<Sealed>();
    kept.n = 2;
    EXPECT_EQ(o.get_component<Sealed>(), &gone);
    EXPECT_EQ(o.get_component<Base>(), &derived);
    EXPECT_EQ(o.get_component<Derived>(), &derived);
    world.destroy(gone);
    world.step(eng::World::physics_step_seconds);  // destruction is carried out at the frame's end
    EXPECT_EQ(o.get_component<Sealed>(), &kept);
}

// Systems are found by type, also through an interface they implement; an answer given before a
// system was added is not kept once one is, the first of a type wins, and each world answers
// for its own.
TEST(Search, SystemsByTypeFollowAdditions) {
    // Unrelated to eng::System, so a system can be found as an Interface only by looking at its
    // real type at run time.
    struct Interface {
        virtual ~Interface() = default;
    };
    struct First : eng::System, Interface {};
    struct Second : eng::System {};
    eng::World world;
    // These asks come before any system exists on purpose: if "none" were remembered for good, the
    // lookups after the additions would fail.
    EXPECT_EQ(world.system<First>(), nullptr);
    EXPECT_EQ(world.system<Interface>(), nullptr);
    auto& second = world.add_system(std::make_unique<Second>());
    EXPECT_EQ(world.system<Second>(), &second);
    EXPECT_EQ(world.system<First>(), nullptr);
    auto& first = world.add_system(std::make_unique<First>());
    EXPECT_EQ(world.system<First>(), &first);
    // The cast moves the pointer to the Interface part, which lies at another address than the
    // System part of the same object.
    EXPECT_EQ(world.system<Interface>(), static_cast<Interface*>(&first));
    world.add_system(std::make_unique<First>());
    EXPECT_EQ(world.system<First>(), &first);
    EXPECT_EQ(world.system<Second>(), &second);
    // Asked after the first world has already answered for the same type, so an answer shared
    // between worlds would show up here as non-null.
    eng::World other;
    EXPECT_EQ(other.system<First>(), nullptr);
    auto& theirs = other.add_system(std::make_unique<First>());
    EXPECT_EQ(other.system<First>(), &theirs);
    EXPECT_EQ(world.system<First>(), &first);
}

TEST(Search, PathsIncludeInactiveObjects) {
    eng::World world;
    auto& root = world.create_object("Root");
    auto& mid = world.create_object("Mid", &root.transform());
    auto& leaf = world.create_object("Leaf", &mid.transform());
    // Switching off the middle object makes the leaf inactive in the hierarchy too, so the path
    // has to pass through one inactive object and end at another.
    mid.set_active(false);
    EXPECT_EQ(world.find_path("Root/Mid/Leaf"), &leaf);
    EXPECT_EQ(leaf.path(), "Root/Mid/Leaf");
    EXPECT_EQ(world.find_path("Root/Nope"), nullptr);
    // An empty path names nothing; it does not stand for the root.
    EXPECT_EQ(world.find_path(""), nullptr);
}

TEST(Messages, ReachEveryHandlerOfAnActiveObjectAndNoReceiverIsNoError) {
    eng::World world;
    Journal j;
    auto& o = world.create_object("o");
    auto& p1 = add_probe(o, j, "one");
    auto& p2 = add_probe(o, j, "two");
    p2.set_enabled(false);
    o.send_message("ping");
    EXPECT_EQ(p1.pings, 1);
    EXPECT_EQ(p2.pings, 1) << "a disabled behaviour still receives messages";
    o.send_message("nobody_handles_this");
    o.set_active(false);
    o.send_message("ping");
    // Still 1 from the first ping: the inactive object received nothing.
    EXPECT_EQ(p1.pings, 1);
}

TEST(TransformHierarchy, WorldAndLocalFollowTheParent) {
    eng::World world;
    auto& parent = world.create_object("parent");
    parent.transform().set_position({10, 0, 0});
    // A quarter turn about y carries local +z onto world +x. The child's offset (0, 0, 5) becomes
    // (5, 0, 0), and the parent's 10 makes it 15.
    parent.transform().set_rotation(eng::math::euler({0, 90, 0}));
    auto& child = world.create_object("child", &parent.transform());
    child.transform().set_local_position({0, 0, 5});
    vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 15, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_NEAR(child.transform().forward().x, 1, 1e-5);

    // The true asks for the world position to be kept, so the local one must be recomputed.
    // Keeping the local (0, 0, 5) unchanged would put the child at x = 0.
    child.transform().set_parent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 15, 1e-4) << "keeps its world position";
    EXPECT_EQ(parent.transform().child_count(), 0);
    EXPECT_THROW(parent.transform().child(0), std::out_of_range);
}

// Allowing this would close a loop of parents, and a walk up to the root would never end.
TEST(TransformHierarchy, CannotBecomeItsOwnDescendant) {
    eng::World world;
    auto& a = world.create_object("a");
    auto& b = world.create_object("b", &a.transform());
    EXPECT_THROW(a.transform().set_parent(&b.transform()), std::invalid_argument);
}

TEST(TransformHierarchy, ReparentingUnderAnInactiveParentDeactivates) {
    eng::World world;
    Journal j;
    auto& off = world.create_object("off");
    off.set_active(false);
    auto& o = world.create_object("o");
    add_probe(o, j, "p");
    // The object itself is never switched off; it becomes inactive through its new parent. No step
    // follows, so the probe's disabled callback must run within set_parent.
    o.transform().set_parent(&off.transform());
    EXPECT_FALSE(o.active_in_hierarchy());
    EXPECT_EQ(j.back(), "p.disabled");
}

// The dot product of q with itself is 1 and with -q is -1, so a comparison of absolute values
// would wrongly accept the second pair. One degree apart gives about 0.99996, which must already
// count as different.
TEST(Math, RotationEqualityUsesTheSignedDotProduct) {
    eng::quat q = eng::math::euler({0, 30, 0});
    EXPECT_TRUE(eng::math::rotation_equals(q, q));
    EXPECT_FALSE(eng::math::rotation_equals(q, -q)) << "same rotation, opposite sign: not equal";
    EXPECT_FALSE(eng::math::rotation_equals(q, eng::math::euler({0, 31, 0})));
}

// Factor 2 acts as 1 and factor -1 as 0. Without the clamp the turn would run on to 180 degrees,
// or back to -90.
TEST(Math, SlerpClampsItsFactorAndLookRotationKeepsWorldUp) {
    eng::quat a = eng::math::identity(), b = eng::math::euler({0, 90, 0});
    EXPECT_TRUE(eng::math::rotation_equals(eng::math::slerp(a, b, 2.0f), b));
    EXPECT_TRUE(eng::math::rotation_equals(eng::math::slerp(a, b, -1.0f), a));
    eng::quat look = eng::math::look_rotation({1, 0, 0});
    vec3 up = look * eng::math::up;
    vec3 fwd = look * eng::math::forward;
    EXPECT_NEAR(up.y, 1, 1e-5);
    EXPECT_NEAR(fwd.x, 1, 1e-5);
    EXPECT_NEAR(eng::math::angle(vec3{1, 0, 0}, vec3{0, 0, 1}), 90, 1e-4);
}

// Rotations are compared and not the angles, since different triples can describe one rotation.
// The comparison minds the sign, though: by the half-angle formula, 270 and -90 degrees about y
// give opposite quaternions, which would not count as equal.
TEST(Math, EulerRoundTrips) {
    for (vec3 e : {vec3{10, 20, 30}, vec3{0, 270, 0}, vec3{45, 0, 350}}) {
        vec3 back = eng::math::to_euler(eng::math::euler(e));
        EXPECT_TRUE(eng::math::rotation_equals(eng::math::euler(back), eng::math::euler(e)));
    }
}

}  // namespace
