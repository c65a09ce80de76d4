// Test drives: how a car's tuning works out on the road, measured by driving it.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/physics/bullet_physics.hpp"
#include "platform/class_state.hpp"
#include "platform/physics.hpp"
#include "platform/reflect.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

namespace {

constexpr float kmh = 1 / 3.6f;
constexpr float turning_speed_kmh = 50;

// Keyed by the text describe() yields, so cars with equal parts and tuning share one entry,
// whatever they are called.
std::map<std::string, CarFigures>& driven_before() {
    static std::map<std::string, CarFigures> figures;
    return figures;
}
ENG_CLASS_STATE(test_drive, { driven_before().clear(); });

// Holds references only, so the car and its world must outlive it; a step advances the whole
// world, not just the car.
struct Driver {
    CarController& car;
    World& world;

    void step() { world.step(World::physics_step_seconds); }
    void start_over() {
        // Cleared before the reset, or the last run's throttle and steering would still act while
        // the car settles.
        car.input = {};
        car.reset_to_respawn();
        for (int i = 0; i < 25; ++i) step();  // settles on its springs
    }
    vec3 place() const { return car.transform().position(); }
};

// Full throttle from a standstill until the speed stops growing.
void accelerate(Driver& d, CarFigures& figures) {
    d.start_over();
    d.car.input.throttle = 1;
    float before = 0, previous_kmh = 0;
    const float dt = World::physics_step_seconds;
    constexpr int per_second = 50;
    for (int i = 1; i <= 60 * per_second; ++i) {
        d.step();
        const float now = d.car.speed_kmh;
        // Zero marks the time as not yet taken, so only the first crossing counts. The crossing is
        // interpolated within the step: going from 99.5 to 100.5 at step 200 gives 199.5 steps.
        // The 1e-3 floor avoids dividing by zero.
        if (figures.zero_to_100_seconds == 0 && now >= 100)
            figures.zero_to_100_seconds = dt * (static_cast<float>(i) - (now - 100) / std::max(now - previous_kmh, 1e-3f));
        previous_kmh = now;
        figures.top_speed_kmh = std::max(figures.top_speed_kmh, now);
        if (i % per_second == 0) {
            // Compared once per 50 steps, because the gain of a single step can be tiny while the
            // car is still accelerating.
            if (now - before < 0.1f) break;
            before = now;
        }
    }
}

// Up to 100 km/h (or the top speed), then full brake until the car stops.
void brake(Driver& d, CarFigures& figures) {
    d.start_over();
    // Needs the top speed from accelerate(). Staying 1 km/h below it gives a mark the car can
    // reach again: a top speed of 80 brakes from 79.
    const float from_kmh = std::min(100.0f, figures.top_speed_kmh - 1);
    d.car.input.throttle = 1;
    for (int i = 0; i < 3000 && d.car.speed_kmh < from_kmh; ++i) d.step();
    const float entry_kmh = d.car.speed_kmh;
    d.car.input = {};
    d.car.input.brake = 1;
    const vec3 from = d.place();
    // Below half a metre per second a held brake turns into reverse.
    for (int i = 0; i < 3000 && d.car.speed > 0.5f; ++i) d.step();
    const vec3 to = d.place();
    // The run started a step past the mark; scaled back to the mark as distance goes with speed squared.
    const float ratio = from_kmh / std::max(entry_kmh, 1.0f);
    // Entering at 101 for a mark of 100 gives a ratio of about 0.990, squared 0.980, so 41 m
    // becomes about 40.2 m. Height is ignored.
    figures.braking_metres = std::hypot(to.x - from.x, to.z - from.z) * ratio * ratio;
}

// Full lock at a held 50 km/h; the circle's size from speed over turning rate once it has settled.
void turn(Driver& d, CarFigures& figures) {
    d.start_over();
    const float target = std::min(turning_speed_kmh, figures.top_speed_kmh - 1);
    d.car.input.throttle = 1;
    for (int i = 0; i < 3000 && d.car.speed_kmh < target; ++i) d.step();
    auto heading = [&] {
        const vec3 f = d.car.transform().forward();
        return std::atan2(f.x, f.z);
    };
    float turned = 0, travelled = 0;
    float last = heading();
    vec3 last_place = d.place();
    // The settling steps are not counted, but they still update last and last_place, so the first
    // measured step has a correct starting point.
    constexpr int settle_steps = 150, measured_steps = 150;
    for (int i = 0; i < settle_steps + measured_steps; ++i) {
        d.car.input.steer = 1;
        const float short_by = target - d.car.speed_kmh;
        // Throttle follows the shortfall: 2 km/h short gives 0.6. The brake joins only beyond 3
        // km/h too fast, which leaves a band for coasting.
        d.car.input.throttle = std::clamp(short_by * 0.3f, 0.0f, 1.0f);
        d.car.input.brake = short_by < -3 ? 0.3f : 0.0f;
        d.step();
        const float now = heading();
        float change = now - last;
        // Headings run from -pi to pi, so passing from 3.1 to -3.1 reads as -6.2 and is corrected
        // to about 0.08. This assumes less than half a turn per step.
        if (change > 3.14159265f) change -= 6.2831853f;
        if (change < -3.14159265f) change += 6.2831853f;
        last = now;
        const vec3 here = d.place();
        if (i >= settle_steps) {
            turned += std::fabs(change);
            travelled += std::hypot(here.x - last_place.x, here.z - last_place.z);
        }
        last_place = here;
    }
    // Arc over angle is the radius, doubled for the diameter: 40 m through 2 radians gives a 40 m
    // circle. A car that never turned gets 0.
    figures.turning_circle_metres = turned > 0 ? 2 * travelled / turned : 0;
}

// A field holds a value of its own, not a reference into the scene.
bool plain_value(const FieldInfo& f) {
    // The words are matched anywhere in the kind, so a compound kind that mentions one is left out
    // too.
    return f.scene_value && f.kind.find("object") == std::string::npos && f.kind.find("component") == std::string::npos &&
           f.kind.find("template") == std::string::npos;
}

// Answers each lookup with nothing, so fields loaded through it pick up no object, component,
// template or asset.
struct NoReferences : LoadContext {
    ObjectRef object(std::string_view) override { return {}; }
    Component* component(std::string_view, std::string_view) override { return nullptr; }
    std::shared_ptr<const Template> template_named(std::string_view) override { return nullptr; }
    std::shared_ptr<const void> asset(std::string_view, std::string_view) override { return nullptr; }
};

bool shapes_the_car(const Component& c) {
    return c.type().is_a("Rigidbody") || c.type().is_a("CarController") ||
           (c.type().is_a("Collider") && !c.type().is_a("MeshCollider"));
}

// The copied parts of `from` and of the descendants that ride in its body, each with its place
// relative to the car, as JSON: the key of the figures and the recipe of the stand-in.
void describe(const GameObject& from, const Transform* root, nlohmann::json& parts) {
    for (auto& c : from.components()) {
        if (c->destroyed() || !shapes_the_car(*c)) continue;
        // Below the car itself only colliders count; the Rigidbody and CarController must come
        // from the root.
        if (&from != &root->game_object() && !c->type().is_a("Collider")) continue;
        nlohmann::json fields = nlohmann::json::object();
        for (const FieldInfo* f : c->type().all_fields())
            if (plain_value(*f)) fields[f->name] = f->dump(*c);
        const Transform& t = from.transform();
        // Taken relative to the car's position and rotation, so the same car parked elsewhere
        // gives the same description, apart from rounding.
        const vec3 at = glm::inverse(root->rotation()) * (t.position() - root->position());
        const quat turn = glm::inverse(root->rotation()) * t.rotation();
        const vec3 scale = t.lossy_scale() / root->lossy_scale();
        parts.push_back({{"type", c->type().name},
                         {"fields", fields},
                         {"at", {at.x, at.y, at.z}},
                         {"turn", {turn.w, turn.x, turn.y, turn.z}},
                         {"scale", {scale.x, scale.y, scale.z}}});
    }
    for (int i = 0; i < from.transform().child_count(); ++i) {
        const GameObject& child = from.transform().child(i).game_object();
        // A child with its own Rigidbody is a separate body, so its whole subtree is skipped.
        if (!child.get_component<Rigidbody>()) describe(child, root, parts);
    }
}

}  // namespace

// The order matters: accelerate() finds the top speed that brake() and turn() use to choose their
// speeds. This drives the given car in its own world and leaves it at its respawn point with
// cleared input.
CarFigures vehicles::measure(CarController& car) {
    Driver d{car, car.world()};
    CarFigures figures;
    accelerate(d, figures);
    brake(d, figures);
    turn(d, figures);
    d.car.input = {};
    d.car.reset_to_respawn();
    return figures;
}

CarFigures vehicles::test_drive(const GameObject& car) {
    nlohmann::json parts = nlohmann::json::array();
    describe(car, &car.transform(), parts);
    // The JSON library sorts object keys, so equal values give equal text. The parts themselves
    // keep the order in which they were visited.
    const std::string key = parts.dump();
    if (auto it = driven_before().find(key); it != driven_before().end()) return it->second;

    World world;
    world.add_system(std::make_unique<BulletPhysics>(world));
    CarController* stand_in = nullptr;
    {
        World::CreationBatch batch(world);
        auto& road = world.create_object("Road");
        // Half the height of 1 puts the road surface at y = 0, and half the length of 3400 makes
        // it run from z = -200 to 3200, with the car starting at z = 0.
        road.transform().set_position({0, -0.5f, 1500});
        auto& surface = road.add_component<BoxCollider>();
        surface.size = {300, 1, 3400};
        surface.walkable = true;
        auto& body = world.create_object(car.name());
        body.transform().set_position({0, 0.6f, 0});
        NoReferences none;
        for (const auto& part : parts) {
            GameObject* holder = &body;
            const auto& at = part["at"];
            const auto& turn = part["turn"];
            const auto& scale = part["scale"];
            const vec3 offset(at[0].get<float>(), at[1].get<float>(), at[2].get<float>());
            const quat rotation(turn[0].get<float>(), turn[1].get<float>(), turn[2].get<float>(), turn[3].get<float>());
            const vec3 size(scale[0].get<float>(), scale[1].get<float>(), scale[2].get<float>());
            // Parts without an offset, turn or scale of their own go straight onto the body, which
            // keeps the Rigidbody and CarController on one object. The absolute value is needed
            // because a quaternion and its negative are the same rotation.
            if (glm::length(offset) > 1e-6f || std::fabs(glm::dot(rotation, math::identity())) < 1 - 1e-6f ||
                glm::length(size - vec3(1)) > 1e-6f) {
                holder = &world.create_object("Part", &body.transform());
                holder->transform().set_local_position(offset);
                holder->transform().set_local_rotation(rotation);
                holder->transform().set_local_scale(size);
            }
            Component* c = holder->add_component(part["type"].get<std::string>());
            if (!c) continue;
            for (const auto& [name, value] : part["fields"].items())
                if (const FieldInfo* f = c->type().find_field(name)) f->load(*c, value, none);
            if (auto* controller = dynamic_cast<CarController*>(c)) stand_in = controller;
        }
    }
    CarFigures figures;
    // Without both components there is nothing to drive; the default figures are then stored like
    // any others, so the attempt is not repeated.
    if (stand_in && stand_in->game_object().get_component<Rigidbody>()) {
        world.step(World::physics_step_seconds);
        figures = measure(*stand_in);
    }
    driven_before()[key] = figures;
    return figures;
}

}  // namespace eng
