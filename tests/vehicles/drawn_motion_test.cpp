// Drawn motion: bodies drawn between their last two physics poses by the frame's fraction of a
// step, their children relative to them, the car camera after the drawn car, and teleports that
// never smear, at the display rates players have and with uneven frames.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/bullet_physics.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

using eng::Pose;
using eng::quat;
using eng::vec3;

constexpr float step = eng::World::physics_step_seconds;
constexpr float car_speed = 20;  // m/s along world z

// Takes the poses of the objects it watches after every physics step, as the physics left them.
class PhysicsPoseLog : public eng::System {
public:
    struct Track {
        const eng::Transform* transform;
        std::vector<Pose> poses;  // the pose before the first step, then one per step
    };
    std::vector<Track> tracks;

    std::size_t watch(const eng::Transform& t) {
        tracks.push_back({&t, {{t.position(), t.rotation()}}});
        return tracks.size() - 1;
    }
    void physics_step(float) override {
        for (Track& track : tracks) track.poses.push_back({track.transform->position(), track.transform->rotation()});
    }
    // What drawing should show of a watched object at `fraction`.
    Pose expected(std::size_t track, float fraction) const {
        const auto& poses = tracks[track].poses;
        const Pose& after = poses.back();
        const Pose& before = poses.size() > 1 ? poses[poses.size() - 2] : after;
        return eng::DrawnPoses::between(before, after, fraction);
    }
    int steps() const { return tracks.empty() ? 0 : static_cast<int>(tracks[0].poses.size()) - 1; }
};

// A kinematic ride moved by code in the physics step: along a circle, turning 3 degrees a step.
class Carousel : public eng::Behaviour {
public:
    int steps = 0;
    void physics_step() override {
        ++steps;
        const float angle = glm::radians(3.0f * static_cast<float>(steps));
        transform().set_position_and_rotation({30 * std::sin(angle), 1, 30 * std::cos(angle)},
                                              eng::math::euler({0, 3.0f * static_cast<float>(steps), 0}));
    }
};

// A wheel's roll, set every physics step as the raycast car does.
class Roll : public eng::Behaviour {
public:
    float degrees = 0;
    void physics_step() override {
        degrees = std::fmod(degrees + 25.0f, 360.0f);
        transform().set_local_rotation(eng::math::euler({degrees, 10, 0}));
    }
};

// Puts its object back at `to` in the given physics step, as a respawn does.
class RespawnInStep : public eng::Behaviour {
public:
    int at_step = -1;
    vec3 to{0};
    int steps = 0;
    void physics_step() override {
        if (++steps == at_step) transform().set_position(to);
    }
};

float degrees_between(quat a, quat b) {
    const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

struct FramePattern {
    const char* name;
    double fps;  // 0: jittered
};
std::ostream& operator<<(std::ostream& out, const FramePattern& p) { return out << p.name; }

class DrawnMotion : public ::testing::Test {
protected:
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    PhysicsPoseLog* log = &world.add_system(std::make_unique<PhysicsPoseLog>());
    double elapsed = 0;  // real seconds stepped, as the test counts them

    eng::GameObject& car(vec3 at) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Car");
        o.transform().set_position(at);
        auto& rb = o.add_component<eng::Rigidbody>();
        rb.mass = 1200;
        rb.use_gravity = false;
        rb.set_velocity({0, 0, car_speed});
        o.add_component<eng::BoxCollider>().size = {1.9f, 0.9f, 4};
        return o;
    }
    eng::GameObject& wheel_of(eng::GameObject& car) {
        eng::World::CreationBatch batch(world);
        auto& wheel = world.create_object("Wheel", &car.transform());
        wheel.transform().set_local_position({0.8f, -0.3f, 1.3f});
        wheel.add_component<Roll>();
        return wheel;
    }
    eng::GameObject& carousel() {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Carousel");
        o.transform().set_position({0, 1, 30});
        o.add_component<eng::Rigidbody>().is_kinematic = true;
        o.add_component<eng::BoxCollider>();
        o.add_component<Carousel>();
        return o;
    }
    eng::CarCamera& camera_on(eng::GameObject& target, float follow_rate) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("View");
        auto& camera = o.add_component<eng::CarCamera>();
        camera.follow(target);
        camera.follow_rate = follow_rate;
        return camera;
    }

    void frame(double seconds) {
        world.step(seconds);
        elapsed += seconds;
    }
    // The fraction of a step since the last one, from the frames' lengths and the steps run.
    float expected_fraction() const {
        return static_cast<float>(std::clamp((elapsed - log->steps() * double(step)) / step, 0.0, 1.0));
    }
    eng::Pose drawn(const eng::GameObject& o) const { return eng::DrawnPoses::of(world).pose(o.transform()); }

    // Frame lengths of a pattern: a steady rate, or uneven frames of 4 to 45 ms.
    static std::vector<double> frames_of(const FramePattern& pattern, double seconds) {
        std::vector<double> out;
        std::mt19937 random(20);
        std::uniform_real_distribution<double> jitter(0.004, 0.045);
        for (double t = 0; t < seconds;) {
            out.push_back(pattern.fps > 0 ? 1.0 / pattern.fps : jitter(random));
            t += out.back();
        }
        return out;
    }
};

class DrawnMotionAtRate : public DrawnMotion, public ::testing::WithParamInterface<FramePattern> {};

TEST_P(DrawnMotionAtRate, EveryDrawnPoseIsTheInterpolationOfTheLastTwoPhysicsPoses) {
    auto& driven = car({0, 0.5f, 0});
    auto& wheel = wheel_of(driven);
    auto& ride = carousel();
    const std::size_t car_track = log->watch(driven.transform());
    const std::size_t ride_track = log->watch(ride.transform());

    float last_z = drawn(driven).position.z;
    int frames_without_motion = 0, frames_with_two_steps = 0;
    for (double length : frames_of(GetParam(), 3)) {
        const int steps_before = log->steps();
        frame(length);
        frames_with_two_steps += log->steps() - steps_before >= 2;
        const float fraction = expected_fraction();
        ASSERT_NEAR(world.physics_step_fraction(), fraction, 1e-3f) << "after " << elapsed << " s";

        for (auto [object, track] : {std::pair{&driven, car_track}, std::pair{&ride, ride_track}}) {
            const Pose want = log->expected(track, fraction);
            const Pose got = drawn(*object);
            ASSERT_LT(glm::distance(got.position, want.position), 1e-3f) << object->name() << " after " << elapsed << " s";
            ASSERT_LT(degrees_between(got.rotation, want.rotation), 0.1f) << object->name() << " after " << elapsed << " s";
        }

        // The wheel turns as the car's physics left it, placed on the car as the car is drawn.
        const Pose car_drawn = log->expected(car_track, fraction);
        const vec3 wheel_at = car_drawn.position + car_drawn.rotation * wheel.transform().local_position();
        const quat wheel_turned = car_drawn.rotation * wheel.transform().local_rotation();
        ASSERT_LT(glm::distance(drawn(wheel).position, wheel_at), 1e-3f);
        ASSERT_LT(degrees_between(drawn(wheel).rotation, wheel_turned), 0.1f);
        const glm::mat4 wheel_matrix = eng::DrawnPoses::of(world).local_to_world(wheel.transform());
        ASSERT_LT(glm::distance(vec3(wheel_matrix[3]), wheel_at), 1e-3f);

        // Once the car has a step behind it, each frame shows it a frame's travel further on.
        const float z = drawn(driven).position.z;
        if (elapsed - length > step) {
            frames_without_motion += z <= last_z;
            EXPECT_NEAR(z - last_z, car_speed * length, 2e-3f) << "after " << elapsed << " s";
        }
        last_z = z;
    }
    EXPECT_EQ(frames_without_motion, 0);
    if (GetParam().fps == 0) {
        EXPECT_GT(frames_with_two_steps, 0) << "the uneven frames include long ones";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DrawnMotionAtRate,
                         ::testing::Values(FramePattern{"at_60_fps", 60}, FramePattern{"at_75_fps", 75},
                                           FramePattern{"at_120_fps", 120}, FramePattern{"at_144_fps", 144},
                                           FramePattern{"jittered", 0}),
                         [](const ::testing::TestParamInfo<FramePattern>& value) { return std::string(value.param.name); });

class CameraAtRate : public DrawnMotion, public ::testing::WithParamInterface<FramePattern> {};

TEST_P(CameraAtRate, TheChaseViewKeepsAnEvenDistanceBehindTheDrawnCar) {
    auto& driven = car({0, 0.5f, 0});
    auto& camera = camera_on(driven, 6);
    for (double length : frames_of(GetParam(), 2)) frame(length);  // the view settles behind the car

    float drawn_min = 1e9f, drawn_max = 0, physics_min = 1e9f, physics_max = 0;
    for (double length : frames_of(GetParam(), 1)) {
        frame(length);
        const float shown = glm::distance(drawn(camera.game_object()).position, drawn(driven).position);
        const float physical = glm::distance(camera.transform().position(), driven.transform().position());
        drawn_min = std::min(drawn_min, shown), drawn_max = std::max(drawn_max, shown);
        physics_min = std::min(physics_min, physical), physics_max = std::max(physics_max, physical);
    }
    EXPECT_LT(drawn_max - drawn_min, 5e-3f) << "the drawn view judders";
    // The view as the game and the dump see it follows the physics steps, which jump.
    EXPECT_GT(physics_max - physics_min, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Rates, CameraAtRate,
                         ::testing::Values(FramePattern{"at_60_fps", 60}, FramePattern{"at_75_fps", 75},
                                           FramePattern{"at_120_fps", 120}, FramePattern{"at_144_fps", 144}),
                         [](const ::testing::TestParamInfo<FramePattern>& value) { return std::string(value.param.name); });

TEST_F(DrawnMotion, TheHoodViewSitsOnTheDrawnCarInUnevenFrames) {
    auto& driven = car({0, 0.5f, 0});
    auto& camera = camera_on(driven, 6);
    camera.next_mode(), camera.next_mode();
    ASSERT_EQ(camera.mode(), 2);
    for (double length : frames_of({"jittered", 0}, 2)) {
        frame(length);
        const glm::mat4 car_drawn = eng::DrawnPoses::of(world).local_to_world(driven.transform());
        const vec3 bonnet = vec3(car_drawn * glm::vec4(0, 1.1f, 0.6f, 1));
        ASSERT_LT(glm::distance(drawn(camera.game_object()).position, bonnet), 1e-3f) << "after " << elapsed << " s";
    }
}

TEST_F(DrawnMotion, ACameraThatLosesItsTargetIsDrawnWhereItStands) {
    auto& driven = car({0, 0.5f, 0});
    auto& camera = camera_on(driven, 6);
    for (int i = 0; i < 30; ++i) frame(1.0 / 60);
    world.destroy(driven);
    for (int i = 0; i < 3; ++i) frame(1.0 / 60);
    EXPECT_EQ(drawn(camera.game_object()).position, camera.transform().position());
}

// Where code puts a moving car, and when: between frames, or in a physics step as a respawn does.
struct TeleportCase {
    const char* name;
    bool in_physics_step;
};
std::ostream& operator<<(std::ostream& out, const TeleportCase& c) { return out << c.name; }

class Teleports : public DrawnMotion, public ::testing::WithParamInterface<TeleportCase> {};

TEST_P(Teleports, ACarPutSomewhereNewIsDrawnThereAndNeverOnTheWay) {
    auto& driven = car({0, 0.5f, 0});
    auto& respawn = driven.add_component<RespawnInStep>();
    const vec3 put_at{200, 0.5f, -300};
    for (int i = 0; i < 20; ++i) frame(1.0 / 60);  // under way, between two steps
    ASSERT_GT(world.physics_step_fraction(), 0.1f);

    if (GetParam().in_physics_step) {
        respawn.to = put_at;
        respawn.at_step = respawn.steps + 1;
    } else {
        driven.transform().set_position(put_at);
        EXPECT_EQ(drawn(driven).position, put_at) << "drawn where it was put, at once";
    }
    int frames_there = 0;
    for (int i = 0; i < 60; ++i) {
        frame(1.0 / 60);
        if (GetParam().in_physics_step && respawn.steps < respawn.at_step) continue;  // its step is still to come
        ++frames_there;
        const vec3 from_there = drawn(driven).position - put_at;
        ASSERT_LT(glm::length(vec3(from_there.x, from_there.y, 0)), 1e-3f) << "frame " << i << ": drawn off the line";
        ASSERT_GE(from_there.z, -1e-3f) << "frame " << i << ": drawn on the way from the old place";
        ASSERT_LT(from_there.z, car_speed * frames_there / 60.0f + 1e-3f) << "frame " << i;
    }
    EXPECT_GT(frames_there, 50);
}

INSTANTIATE_TEST_SUITE_P(When, Teleports,
                         ::testing::Values(TeleportCase{"between_frames", false}, TeleportCase{"in_a_physics_step", true}),
                         [](const ::testing::TestParamInfo<TeleportCase>& value) { return std::string(value.param.name); });

TEST_F(DrawnMotion, ABodyPlacedMidStepIsDrawnWhereItWasPlaced) {
    car({0, 0.5f, 0});
    for (int i = 0; i < 7; ++i) frame(1.0 / 60);
    ASSERT_GT(world.physics_step_fraction(), 0.1f);
    auto& late = car({-40, 0.5f, 10});
    EXPECT_EQ(drawn(late).position, vec3(-40, 0.5f, 10));
    frame(1.0 / 60);
    EXPECT_GE(drawn(late).position.z, 10.0f);
    EXPECT_LE(drawn(late).position.z, 10.0f + car_speed * step + 1e-3f);
}

}  // namespace
