// Trigger entries: once per entry on both sides, again after leaving, never for disabled parts.
#include "physics_fixture.hpp"

namespace {

using eng::vec3;

// The members build the same scene for each test, in declaration order. Entries are logged as the
// receiving object, a plus sign and the object of the other collider.
class Triggers : public PhysicsWorld {
protected:
    // A trigger gate at the origin and a kinematic car far to the left of it.
    eng::GameObject& gate = object("gate", vec3(0));
    // The gate spans -1 to 1 on each axis. The hull is one unit wide, so the two overlap while the
    // car's x lies between -1.5 and 1.5.
    eng::BoxCollider& gate_volume = box(gate, vec3(2), true);
    eng::GameObject& car = object("car", vec3(-10, 0, 0));
    eng::Rigidbody& car_body = body(car, true);
    // The collider sits on a child of the car, not on the object with the body. Moving the car
    // carries it along, and the gate's entries name the hull.
    eng::GameObject& hull = object("hull", vec3(-10, 0, 0), &car);
    eng::BoxCollider& hull_box = box(hull, vec3(1));

    // The car jumps straight to x without passing the points between, and the step afterwards lets
    // physics notice the new overlap.
    void drive_to(float x) {
        car.transform().set_position(vec3(x, 0, 0));
        steps();
    }
};

TEST_F(Triggers, EntryFiresOnceWhileInsideAndAgainAfterComingBack) {
    log_entries(gate);
    steps(2);
    EXPECT_TRUE(entries.empty()) << "nothing overlaps yet";
    drive_to(0);
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+hull"}));
    // At 0.3 the hull spans -0.2 to 0.8 and at -0.3 it spans -0.8 to 0.2, both wholly inside the
    // gate.
    drive_to(0.3f);
    drive_to(-0.3f);
    EXPECT_EQ(entries.size(), 1u) << "staying inside fires nothing more";
    // At 10 the hull is far outside, and the step taken there is what ends the overlap, so the
    // return counts as new.
    drive_to(10);
    drive_to(0);
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+hull", "gate+hull"}));
}

TEST_F(Triggers, EnteringSideHearsOnItsColliderObjectAndItsBodyObject) {
    log_entries(car);
    log_entries(hull);
    drive_to(0);
    // The order is part of the check: the collider's own object hears first, then the object that
    // holds the body.
    EXPECT_EQ(entries, (std::vector<std::string>{"hull+gate", "car+gate"}));
}

TEST_F(Triggers, DisabledPartsNeitherTriggerNorAreTriggered) {
    log_entries(gate);
    hull_box.set_enabled(false);
    drive_to(0);
    EXPECT_TRUE(entries.empty()) << "a disabled collider does not enter";
    hull_box.set_enabled(true);
    // Nothing moves here, so the entry can come only from the collider being enabled.
    steps();
    EXPECT_EQ(entries.size(), 1u) << "enabling it inside the volume counts as an entry";

    gate_volume.set_enabled(false);
    drive_to(10);
    drive_to(0);
    EXPECT_EQ(entries.size(), 1u) << "a disabled trigger fires nothing";
    // The gate goes inactive before its volume is enabled again, so no step sees both switched on.
    // The hull has been at the centre since the last drive, and reactivating the gate alone brings
    // the second entry.
    gate.set_active(false);
    gate_volume.set_enabled(true);
    steps();
    EXPECT_EQ(entries.size(), 1u) << "nor one on an inactive object";
    gate.set_active(true);
    steps();
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(Triggers, OnlyActiveAndEnabledBehavioursReceive) {
    auto& sleeping = log_entries(gate);
    // Both receivers sit on the same object, so a single logged entry shows that one of them was
    // skipped.
    sleeping.set_enabled(false);
    auto& awake = log_entries(gate);
    (void)awake;
    drive_to(0);
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+hull"}));
}

TEST_F(Triggers, ThrowingCallbackIsLoggedAndTheOthersStillRun) {
    eng::LogCapture log;
    // The gate's entry is expected although its callback throws, and the hull's entry comes after
    // it, which shows that delivery went on past the exception.
    log_entries(gate).throws = true;
    log_entries(hull);
    drive_to(0);
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+hull", "hull+gate"}));
    EXPECT_TRUE(log.contains("checkpoint exploded"));
    EXPECT_TRUE(log.contains("EntryLog"));
}

TEST_F(Triggers, CallbackThatRetiresItsTriggerStopsLaterEntries) {
    // Two cars reach the gate in the same step; the first entry switches the gate off.
    struct Retire : eng::Behaviour {
        std::vector<std::string>* seen = nullptr;
        void trigger_enter(eng::Collider& other) override {
            seen->push_back(other.game_object().name());
            game_object().get_component<eng::BoxCollider>()->set_enabled(false);
        }
    };
    // The receiver logs just the other object's name, and the test checks only the count, because
    // either the hull or the rock may come first.
    auto& retire = gate.add_component<Retire>();
    retire.seen = &entries;
    // The rock's centre lies inside the gate, and no step runs before the car is moved, so both
    // overlaps first appear in the same step.
    box_at("rock", vec3(0.5f, 0, 0));
    drive_to(0);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(Triggers, MovingTriggerCatchesStaticColliders) {
    // A trigger that code moves (no rigid body anywhere) still sees what it sweeps onto.
    box_at("post", vec3(0, 0, 20));
    log_entries(gate);
    gate.transform().set_position(vec3(0, 0, 20));
    steps();
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+post"}));
}

TEST_F(Triggers, DynamicBodyFallsIntoTrigger) {
    auto& ball = object("ball", vec3(0, 4, 0));
    body(ball);
    {
        eng::World::CreationBatch batch(world);
        ball.add_component<eng::SphereCollider>().radius = 0.25f;
    }
    log_entries(gate);
    // The loop stops at the first entry, and its bound turns a missed entry into a failure instead
    // of an endless wait.
    for (int i = 0; i < 100 && entries.empty(); ++i) steps();
    EXPECT_EQ(entries, (std::vector<std::string>{"gate+ball"}));
    // The ball touches the gate's top at y = 1 when its centre is at 1.25, so 1.3 rules out an
    // entry reported well before contact.
    EXPECT_LT(ball.transform().position().y, 1.3f);
}

TEST_F(Triggers, TriggerOnABodyIgnoresThatBodysOwnColliders) {
    auto& sensor = object("sensor", vec3(-10, 0, 0), &car);
    box(sensor, vec3(3), true);
    log_entries(sensor);
    steps(2);
    EXPECT_TRUE(entries.empty());
    // The sensor spans -11.5 to -8.5 on x, so it holds the cone's centre as well as the hull. The
    // hull shares its body and stays unreported, while the cone does not.
    box_at("cone", vec3(-11, 0, 0));
    steps();
    EXPECT_EQ(entries, (std::vector<std::string>{"sensor+cone"}));
}

}  // namespace
