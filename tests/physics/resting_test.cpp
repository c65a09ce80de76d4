// Resting bodies: a settled pile falls asleep, and whatever takes its support away or moves it
// wakes it, so sleeping never leaves a body hanging in the air or deaf to the game.
#include <functional>
#include <string>

#include "physics_fixture.hpp"

namespace {

using eng::vec3;

// A static ground, a static shelf on it and a stack of two crates on the shelf, in a world of
// its own (each case of a table gets a fresh one).
// With `starts_asleep` its crates sleep from the start instead of settling first.
struct Pile {
    explicit Pile(bool asleep_at_start = false) : starts_asleep(asleep_at_start) {}
    bool starts_asleep;
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    eng::GameObject& ground = solid("ground", vec3(0, -0.5f, 0), vec3(40, 1, 40));
    eng::GameObject& shelf = solid("shelf", vec3(0, 0.5f, 0), vec3(3, 1, 3));
    eng::GameObject& lower = crate("lower", vec3(0, 1.5f, 0));
    eng::GameObject& upper = crate("upper", vec3(0, 2.5f, 0));

    eng::GameObject& solid(const std::string& name, vec3 at, vec3 size) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position(at);
        o.add_component<eng::BoxCollider>().size = size;
        return o;
    }
    eng::GameObject& crate(const std::string& name, vec3 at) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position(at);
        o.add_component<eng::Rigidbody>().starts_asleep = starts_asleep;
        o.add_component<eng::BoxCollider>();
        return o;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(eng::World::physics_step_seconds);
    }
    // A settling stack takes most of a second to fall asleep; one that starts asleep, a step.
    void come_to_rest() { steps(starts_asleep ? 1 : 60); }
    bool awake(const eng::GameObject& o) const {
        return physics->bullet_body(*o.get_component<eng::Rigidbody>())->isActive();
    }
    std::string struck_from_above() {
        eng::physics::RayQuery down;
        down.origin = vec3(0, 10, 0);
        down.direction = vec3(0, -1, 0);
        down.max_distance = 20;
        eng::RaycastHit hit;
        return eng::physics::raycast(world, down, hit) ? hit.object->name() : "";
    }
};

TEST(Resting, SettledStackSleepsWithinASecondAndStaysWhereItRests) {
    Pile pile;
    pile.steps(50);
    EXPECT_FALSE(pile.awake(pile.lower));
    EXPECT_FALSE(pile.awake(pile.upper));
    // Taken once both crates sleep, the version tells 50 steps later whether the transform was
    // written to, even if the position looks the same.
    const auto version = pile.upper.transform().version();
    pile.steps(50);
    EXPECT_EQ(pile.upper.transform().version(), version) << "a sleeping body's object is left alone";
    EXPECT_NEAR(pile.upper.transform().position().y, 2.5f, 0.05f);
    EXPECT_EQ(pile.struck_from_above(), "upper") << "rays still find it where it sleeps";
}

TEST(Resting, SleepingStackWakesAndFallsWhenItsSupportGoesOrMoves) {
    struct Case {
        const char* what;
        std::function<void(Pile&)> disturb;
        float top_below;  // the upper crate's height after a second, at most
    };
    const std::vector<Case> cases = {
        {"shelf collider disabled", [](Pile& p) { p.shelf.get_component<eng::BoxCollider>()->set_enabled(false); }, 1.6f},
        {"shelf destroyed", [](Pile& p) { p.world.destroy(p.shelf); }, 1.6f},
        {"shelf moved away", [](Pile& p) { p.shelf.transform().set_position(vec3(20, 0.5f, 0)); }, 1.6f},
        {"shelf shrunk", [](Pile& p) { p.shelf.transform().set_local_scale(vec3(1, 0.2f, 1)); }, 2.2f},
        {"lower crate destroyed", [](Pile& p) { p.world.destroy(p.lower); }, 1.6f},
        {"lower crate teleported", [](Pile& p) { p.lower.transform().set_position(vec3(-20, 1.5f, 0)); }, 1.6f},
    };
    for (bool starts_asleep : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (starts_asleep ? ", started asleep" : ", settled"));
            Pile pile(starts_asleep);
            pile.come_to_rest();
            ASSERT_FALSE(pile.awake(pile.upper)) << "the stack was asleep first";
            c.disturb(pile);
            pile.steps(50);
            EXPECT_LT(pile.upper.transform().position().y, c.top_below);
        }
}

TEST(Resting, SleepingCrateAnswersTheGamesPushes) {
    struct Case {
        const char* what;
        std::function<void(eng::Rigidbody&)> push;
    };
    const std::vector<Case> cases = {
        {"impulse", [](eng::Rigidbody& b) { b.add_force(vec3(0, 0, 200), eng::ForceMode::impulse); }},
        {"velocity change", [](eng::Rigidbody& b) { b.add_force(vec3(0, 0, 8), eng::ForceMode::velocity_change); }},
        {"velocity set", [](eng::Rigidbody& b) { b.set_velocity(vec3(0, 0, 8)); }},
    };
    for (bool starts_asleep : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (starts_asleep ? ", started asleep" : ", settled"));
            Pile pile(starts_asleep);
            pile.come_to_rest();
            ASSERT_FALSE(pile.awake(pile.upper));
            c.push(*pile.upper.get_component<eng::Rigidbody>());
            pile.steps(10);
            EXPECT_GT(pile.upper.transform().position().z, 0.5f) << "it slid along the stack";
        }
}

TEST(Resting, StackPlacedAtRestStartsAsleepWhereItWasPut) {
    Pile pile(true);
    const auto version = pile.upper.transform().version();
    pile.steps(1);
    EXPECT_FALSE(pile.awake(pile.lower));
    EXPECT_FALSE(pile.awake(pile.upper));
    pile.steps(50);
    EXPECT_EQ(pile.upper.transform().version(), version) << "it never moved";
    EXPECT_EQ(pile.upper.transform().position(), vec3(0, 2.5f, 0));
    EXPECT_EQ(pile.struck_from_above(), "upper");
}

// Something moving into a stack that started asleep wakes it, as it would a settled one: a crate
// gliding in at the upper crate's height shoves it off the stack.
TEST(Resting, StackThatStartedAsleepWakesWhenABodyRunsIntoIt) {
    for (bool starts_asleep : {false, true}) {
        SCOPED_TRACE(starts_asleep ? "started asleep" : "settled");
        Pile pile(starts_asleep);
        pile.come_to_rest();
        ASSERT_FALSE(pile.awake(pile.upper));
        auto& glider = pile.crate("glider", vec3(-6, 2.5f, 0));
        auto& body = *glider.get_component<eng::Rigidbody>();
        body.starts_asleep = false;
        body.set_use_gravity(false);
        body.set_velocity(vec3(12, 0, 0));
        pile.steps(50);
        EXPECT_GT(pile.upper.transform().position().x, 0.5f) << "the upper crate stayed put";
        EXPECT_LT(pile.lower.transform().position().x, 0.5f) << "the glider passed over the lower crate";
    }
}

}  // namespace
