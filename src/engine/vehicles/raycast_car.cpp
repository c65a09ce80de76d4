// The car: Bullet's raycast vehicle riding on the dynamic body of the car's object.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_physics.hpp"
#include "engine/vehicles/wheel_ray.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(CarController, CarController,
            t.field("engine_force", &CarController::engine_force);
            t.field("reverse_force", &CarController::reverse_force);
            t.field("max_speed", &CarController::max_speed);
            t.field("max_reverse_speed", &CarController::max_reverse_speed);
            t.field("brake_force", &CarController::brake_force);
            t.field("handbrake_force", &CarController::handbrake_force);
            t.field("rolling_brake", &CarController::rolling_brake);
            t.field("max_steer_degrees", &CarController::max_steer_degrees);
            t.field("high_speed_steer_degrees", &CarController::high_speed_steer_degrees);
            t.field("steer_degrees_per_second", &CarController::steer_degrees_per_second);
            t.field("steer_return_degrees_per_second", &CarController::steer_return_degrees_per_second);
            t.field("wheel_radius", &CarController::wheel_radius);
            t.field("suspension_rest_length", &CarController::suspension_rest_length);
            t.field("suspension_stiffness", &CarController::suspension_stiffness);
            t.field("suspension_damping", &CarController::suspension_damping);
            t.field("suspension_compression", &CarController::suspension_compression);
            t.field("wheel_friction", &CarController::wheel_friction);
            t.field("handbrake_rear_friction", &CarController::handbrake_rear_friction);
            t.field("roll_influence", &CarController::roll_influence);
            t.field("downforce", &CarController::downforce);
            t.field("wheel_base", &CarController::wheel_base);
            t.field("wheels", &CarController::wheels);
            t.field("reset_after_seconds", &CarController::reset_after_seconds);
            t.field("fall_height", &CarController::fall_height);
            t.field("knock_lift_speed", &CarController::knock_lift_speed);
            t.field("knock_tilt_degrees_per_second", &CarController::knock_tilt_degrees_per_second);
            t.field("upright_after_seconds", &CarController::upright_after_seconds);
            t.state("speed", &CarController::speed);
            t.state("speed_kmh", &CarController::speed_kmh);
            t.state("steer_degrees", &CarController::steer_degrees);
            t.state("wheels_on_ground", &CarController::wheels_on_ground);
            t.state("wheels_on_road", &CarController::wheels_on_road);
            t.state("off_road_seconds", &CarController::off_road_seconds);
            t.state("resets", &CarController::resets);
            t.state("respawn_position", &CarController::respawn_position);
            t.state("overturned_seconds", &CarController::overturned_seconds);
            t.state("rightings", &CarController::rightings);
            t.state("knocks_softened", &CarController::knocks_softened);
            t.op("reset_to_respawn", &CarController::reset_to_respawn);
            t.op("right_in_place", &CarController::right_in_place);
            t.rule([](const CarController& c, Validation& v) {
                if (c.max_speed <= 0 || c.max_reverse_speed < 0) v.fail("max_speed must be above 0, max_reverse_speed 0 or more");
                if (c.engine_force <= 0 || c.brake_force <= 0) v.fail("engine_force and brake_force must be above 0");
                if (c.wheel_radius <= 0 || c.suspension_rest_length <= 0) v.fail("wheel_radius and suspension_rest_length must be above 0");
                if (c.suspension_stiffness <= 0) v.fail("suspension_stiffness must be above 0");
                if (c.knock_lift_speed < 0 || c.knock_tilt_degrees_per_second < 0 || c.upright_after_seconds < 0)
                    v.fail("knock_lift_speed, knock_tilt_degrees_per_second and upright_after_seconds must be 0 or more");
                if (c.wheels.size() > 4) v.fail("wheels holds at most 4 entries (front left, front right, rear left, rear right)");
                if (!c.game_object().get_component<Rigidbody>())
                    v.fail("needs a Rigidbody on its own object: the car is a raycast vehicle on that body");
            });)

namespace {

btVector3 to_bt(vec3 v) { return {v.x, v.y, v.z}; }
vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The wheel order is fixed throughout: indices 0 and 1 are front left and right, 2 and 3 rear left
// and right. The i < 2 tests below depend on it.
constexpr int wheel_count = 4;
// Multiplying by this turns degrees into radians; dividing by it goes back.
constexpr float degrees = 3.14159265358979f / 180.0f;

// Stops at the target instead of overshooting it, provided the step is not negative.
float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Casts the wheels' rays at the static level only (no car, no moved hitbox), and notes, wheel by wheel, whether each one
// stands on walkable ground (a road). Wheels that stood on other cars would let a car that
// rams another climb over it; bodies meet body to body instead.
struct WheelRays : btVehicleRaycaster {
    btCollisionWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    // Written while Bullet updates the wheels and read by physics_step() on the following step.
    std::array<bool, wheel_count> on_road{};
    // Bullet does not tell castRay() which wheel it is for, but casts once per wheel in the order
    // they were added, so counting the calls gives the index.
    int next_wheel = 0;

    struct Nearest : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionObject* skip = nullptr;
        // Overwritten by each closer hit, so at the end it belongs to the same hit as the closest
        // fraction.
        int child = -1;
        // The nearest box, tested exactly here instead of by Bullet.
        const btCollisionObject* box = nullptr;
        // Starting at 1 with a strict comparison means a box touched only at the very end of the
        // ray does not count.
        btScalar box_fraction = 1;
        btVector3 box_normal{0, 1, 0};

        // Besides filtering, this tests plain boxes itself and returns false for them so that
        // Bullet does not test them again. The callback is const, hence the cast to store the
        // result. A compound that contains boxes is not a box shape here and goes through Bullet's
        // own test.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == skip || !o->isStaticObject() || o->isKinematicObject() || !ClosestRayResultCallback::needsCollision(proxy)) return false;
            if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
            auto* self = const_cast<Nearest*>(this);
            btScalar fraction;
            btVector3 normal;
            if (ray_hits_box(*static_cast<const btBoxShape*>(o->getCollisionShape()), o->getWorldTransform(),
                             m_rayFromWorld, m_rayToWorld, fraction, normal) &&
                fraction < self->box_fraction) {
                self->box = o;
                self->box_fraction = fraction;
                self->box_normal = normal;
            }
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
            // Shapes without parts give no local info, so the index falls back to -1.
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
        }
    };

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        const int wheel = next_wheel++ % wheel_count;
        Nearest nearest(from, to);
        nearest.skip = chassis;
        world->rayTest(from, to, nearest);
        // Cleared before looking at the hits, so a wheel that strikes nothing does not keep its
        // old road state.
        on_road[wheel] = false;
        const btCollisionObject* struck = nullptr;
        // Both fractions run from 0 to 1 along the same ray, so they compare directly. On a tie
        // the exact box result wins.
        if (nearest.box && (!nearest.hasHit() || nearest.box_fraction <= nearest.m_closestHitFraction)) {
            struck = nearest.box;
            result.m_distFraction = nearest.box_fraction;
            result.m_hitNormalInWorld = nearest.box_normal;
            result.m_hitPointInWorld = from.lerp(to, nearest.box_fraction);
            nearest.child = -1;
        } else if (nearest.hasHit()) {
            struck = nearest.m_collisionObject;
            result.m_distFraction = nearest.m_closestHitFraction;
            // Normalizing a zero normal would feed NaN into the suspension, so straight up stands
            // in for it.
            result.m_hitNormalInWorld =
                nearest.m_hitNormalWorld.fuzzyZero() ? btVector3(0, 1, 0) : nearest.m_hitNormalWorld.normalized();
            result.m_hitPointInWorld = nearest.m_hitPointWorld;
        }
        // Null tells the vehicle that this wheel hangs in the air.
        if (!struck) return nullptr;
        // A compound's child index is only meaningful for bodies; a static mesh reports triangles.
        const int child = struck->getCollisionShape()->isCompound() ? nearest.child : -1;
        const Collider* ground = BulletPhysics::struck_collider(*struck, child);
        on_road[wheel] = ground && ground->walkable;
        return const_cast<btCollisionObject*>(struck);
    }
};

// What the other moving bodies (cars, kinematic movers, loose crates) put on each car's chassis
// in the step the solver has just finished: the summed impulse and its moment about the centre
// of mass. Static ground and walls are left out, so landings and wall hits stay as Bullet solves
// them. One walk over Bullet's contacts serves every car of the world (a walk per car would cost
// cars times contacts); each chassis carries its slot in Bullet's third user index.
struct KnockLedger : std::enable_shared_from_this<KnockLedger> {
    struct Knock {
        const btCollisionObject* chassis = nullptr;  // null: a free slot
        bool touched = false;
        btVector3 impulse{0, 0, 0};
        btVector3 moment{0, 0, 0};
    };
    std::vector<Knock> knocks;
    bool gathered = false;  // for the step being run; every car's physics step clears it

    static std::shared_ptr<KnockLedger> of(World& world) {
        if (auto* ledger = world.service<KnockLedger>()) return ledger->shared_from_this();
        auto ledger = std::make_shared<KnockLedger>();
        world.set_service<KnockLedger>(ledger);
        return ledger;
    }

    void join(btCollisionObject& chassis) {
        std::size_t slot = 0;
        while (slot < knocks.size() && knocks[slot].chassis) ++slot;
        if (slot == knocks.size()) knocks.emplace_back();
        knocks[slot] = Knock{&chassis};
        chassis.setUserIndex3(static_cast<int>(slot));
    }
    void leave(btCollisionObject& chassis) {
        if (Knock* k = slot_of(chassis)) k->chassis = nullptr;
        chassis.setUserIndex3(-1);
    }

    const Knock* knock_on(const btCollisionObject& chassis, btDispatcher& dispatcher) {
        if (!gathered) gather(dispatcher);
        const Knock* k = slot_of(chassis);
        return k && k->touched ? k : nullptr;
    }

private:
    Knock* slot_of(const btCollisionObject& o) {
        const int slot = o.getUserIndex3();
        if (slot < 0 || slot >= static_cast<int>(knocks.size()) || knocks[slot].chassis != &o) return nullptr;
        return &knocks[slot];
    }

    void gather(btDispatcher& dispatcher) {
        gathered = true;
        for (Knock& k : knocks) k.touched = false, k.impulse.setZero(), k.moment.setZero();
        for (int m = 0, n = dispatcher.getNumManifolds(); m < n; ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            const btCollisionObject* a = manifold->getBody0();
            const btCollisionObject* b = manifold->getBody1();
            if (a->getUserIndex3() < 0 && b->getUserIndex3() < 0) continue;
            Knock* on_a = b->isStaticObject() || !b->hasContactResponse() ? nullptr : slot_of(*a);
            Knock* on_b = a->isStaticObject() || !a->hasContactResponse() ? nullptr : slot_of(*b);
            if (!on_a && !on_b) continue;
            for (int i = 0; i < manifold->getNumContacts(); ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                // The solver pushes body 0 along the normal and its friction directions, body 1 back.
                const btVector3 j = p.m_normalWorldOnB * p.m_appliedImpulse + p.m_lateralFrictionDir1 * p.m_appliedImpulseLateral1 +
                                    p.m_lateralFrictionDir2 * p.m_appliedImpulseLateral2;
                if (on_a) add(*on_a, j, p.getPositionWorldOnA());
                if (on_b) add(*on_b, -j, p.getPositionWorldOnB());
            }
        }
    }
    static void add(Knock& k, const btVector3& impulse, const btVector3& at) {
        k.impulse += impulse;
        k.moment += (at - k.chassis->getWorldTransform().getOrigin()).cross(impulse);
        k.touched = true;
    }
};

}  // namespace

struct CarController::Vehicle {
    // Bullet runs a vehicle's update after it has solved the step's contacts and moved the
    // bodies: the one point where what a knock did can be seen and cut before the next step.
    struct Raycast : btRaycastVehicle {
        Raycast(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* rays, CarController& owner)
            : btRaycastVehicle(tuning, chassis, rays), car(owner) {}
        void updateAction(btCollisionWorld* world, btScalar step) override {
            car.soften_knocks(static_cast<float>(step));
            btRaycastVehicle::updateAction(world, step);
        }
        CarController& car;
    };

    BulletPhysics* physics = nullptr;
    btRigidBody* chassis = nullptr;
    int watch_ticket = 0;
    WheelRays rays;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<Raycast> raycast;
    std::shared_ptr<KnockLedger> knocks;
};

// Starts at the object itself and climbs the parents, returning the nearest controller or null.
CarController* vehicles::car_of(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* car = t->game_object().get_component<CarController>()) return car;
    return nullptr;
}

CarController::~CarController() { release_vehicle(); }

void CarController::on_enabled() { ensure_vehicle(); }

void CarController::on_disabled() { release_vehicle(); }

void CarController::start() {
    // A respawn point set before start() is kept.
    if (!has_respawn_point) remember_respawn_here();
}

void CarController::release_vehicle() {
    if (!vehicle_) return;
    Vehicle* v = vehicle_;
    vehicle_ = nullptr;
    if (v->physics) {
        v->physics->bullet_world().removeAction(v->raycast.get());
        v->physics->unwatch_bodies(v->watch_ticket);
        v->knocks->leave(*v->chassis);
    }
    delete v;
}

bool CarController::ensure_vehicle() {
    if (vehicle_) return true;
    auto* physics = BulletPhysics::of(&world());
    auto* rb = game_object().get_component<Rigidbody>();
    if (!physics || !rb || rb->is_kinematic) return false;
    btRigidBody* chassis = physics->bullet_body(*rb);
    if (!chassis) return false;

    auto* v = new Vehicle;
    v->physics = physics;
    v->chassis = chassis;
    v->rays.world = &physics->bullet_world();
    v->rays.chassis = chassis;
    v->tuning.m_suspensionStiffness = suspension_stiffness;
    v->tuning.m_suspensionDamping = suspension_damping;
    v->tuning.m_suspensionCompression = suspension_compression;
    v->tuning.m_frictionSlip = wheel_friction;
    v->tuning.m_maxSuspensionTravelCm = suspension_rest_length * 100 * 1.5f;
    v->raycast = std::make_unique<Vehicle::Raycast>(v->tuning, chassis, &v->rays, *this);
    // x right, y up, z forward: the engine's own axes.
    v->raycast->setCoordinateSystem(0, 1, 2);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    for (int i = 0; i < wheel_count; ++i) {
        const bool front = i < 2;
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * wheel_base.x;
        const float z = (front ? 1.0f : -1.0f) * wheel_base.z;
        btWheelInfo& w = v->raycast->addWheel(btVector3(x, wheel_base.y, z), down, axle, suspension_rest_length,
                                              wheel_radius, v->tuning, front);
        w.m_rollInfluence = roll_influence;
        // Bullet fills the ray's results only when the car first steps, and a frame may be drawn
        // before that step: start every wheel hanging at its rest length, touching nothing.
        w.m_raycastInfo.m_suspensionLength = suspension_rest_length;
        w.m_raycastInfo.m_isInContact = false;
        w.m_raycastInfo.m_groundObject = nullptr;
        w.m_raycastInfo.m_contactNormalWS.setZero();
        w.m_raycastInfo.m_contactPointWS.setZero();
    }
    physics->bullet_world().addAction(v->raycast.get());
    v->knocks = KnockLedger::of(world());
    v->knocks->join(*chassis);
    v->watch_ticket = physics->watch_bodies([this, rb](const Rigidbody& gone) {
        if (&gone == rb) release_vehicle();
    });
    vehicle_ = v;
    return true;
}

void CarController::set_respawn_point(vec3 position, quat rotation) {
    respawn_position = position;
    // Upright, keeping only the heading.
    vec3 ahead = rotation * math::forward;
    ahead.y = 0;
    // A car facing straight up or down has no flat heading left, so it respawns with the identity
    // rotation.
    respawn_rotation = glm::dot(ahead, ahead) > 1e-6f ? math::look_rotation(glm::normalize(ahead)) : math::identity();
    has_respawn_point = true;
}

void CarController::remember_respawn_here() { set_respawn_point(transform().position(), transform().rotation()); }

void CarController::reset_to_respawn() {
    ++resets;
    // A little above the point, so the wheels settle onto the road instead of starting in it.
    place_at_rest(respawn_position + vec3(0, 0.5f, 0), respawn_rotation);
}

void CarController::right_in_place() {
    ++rightings;
    vec3 ahead = transform().forward();
    ahead.y = 0;
    const quat heading = glm::dot(ahead, ahead) > 1e-6f ? math::look_rotation(glm::normalize(ahead)) : math::identity();
    // Lying on its side the body's origin sits about a half width up; upright, it drops onto its
    // wheels from a little above that.
    place_at_rest(transform().position() + vec3(0, 0.5f, 0), heading);
}

void CarController::place_at_rest(vec3 position, quat rotation) {
    off_road_seconds = 0;
    overturned_seconds = 0;
    transform().set_position_and_rotation(position, rotation);
    if (auto* rb = game_object().get_component<Rigidbody>()) rb->set_velocity(vec3(0));
    steer_degrees = 0;
    if (vehicle_) {
        vehicle_->chassis->setAngularVelocity(btVector3(0, 0, 0));
        vehicle_->chassis->setLinearVelocity(btVector3(0, 0, 0));
        vehicle_->chassis->clearForces();
        vehicle_->raycast->resetSuspension();
        for (int i = 0; i < wheel_count; ++i) vehicle_->raycast->getWheelInfo(i).m_deltaRotation = 0;
    }
}

void CarController::physics_step() {
    if (!ensure_vehicle()) return;
    const float dt = world().fixed_delta_time();
    btRaycastVehicle& car = *vehicle_->raycast;
    btRigidBody& chassis = *vehicle_->chassis;

    // What the wheels found in the last step.
    wheels_on_ground = 0;
    wheels_on_road = 0;
    // The wheels' own fields, read and written in place: Bullet's per-wheel accessors are calls
    // into the library that do nothing more, four of them per wheel and step.
    auto& wheel_infos = car.m_wheelInfo;
    const int wheel_total = wheel_infos.size();
    for (int i = 0; i < wheel_total; ++i) {
        if (wheel_infos[i].m_raycastInfo.m_isInContact) ++wheels_on_ground;
        if (vehicle_->rays.on_road[i]) ++wheels_on_road;
    }
    vehicle_->rays.next_wheel = 0;
    vehicle_->knocks->gathered = false;  // a new step: its knocks are gathered after it is solved

    // One rotation for the car's axes this step (each axis would look it up again).
    const quat rotation = transform().rotation();
    const vec3 forward = rotation * math::forward, up = rotation * math::up;
    const vec3 velocity = to_vec(chassis.getLinearVelocity());
    speed = glm::dot(velocity, forward);
    speed_kmh = std::fabs(speed) * 3.6f;

    // Tipped past 60 degrees and left there: back on its wheels where it lies.
    if (up.y < 0.5f)
        overturned_seconds += dt;
    else
        overturned_seconds = 0;
    if (upright_after_seconds > 0 && overturned_seconds >= upright_after_seconds) {
        right_in_place();
        return;
    }

    const bool fell = transform().position().y < fall_height;
    if (wheels_on_road == 0 || fell)
        off_road_seconds += dt;
    else
        off_road_seconds = 0;
    if (off_road_seconds >= reset_after_seconds || (fell && off_road_seconds >= reset_after_seconds * 0.5f)) {
        reset_to_respawn();
        return;
    }

    const float steer_in = std::clamp(std::isfinite(input.steer) ? input.steer : 0.0f, -1.0f, 1.0f);
    const float throttle = std::clamp(std::isfinite(input.throttle) ? input.throttle : 0.0f, 0.0f, 1.0f);
    const float brake = std::clamp(std::isfinite(input.brake) ? input.brake : 0.0f, 0.0f, 1.0f);

    // Steering eases towards the driver's wish, and the lock narrows as the car speeds up.
    const float speed_share = std::clamp(std::fabs(speed) / max_speed, 0.0f, 1.0f);
    const float lock = max_steer_degrees + (high_speed_steer_degrees - max_steer_degrees) * speed_share;
    const float wanted = steer_in * lock;
    const bool returning = std::fabs(wanted) < std::fabs(steer_degrees) || wanted * steer_degrees < 0;
    steer_degrees = approach(steer_degrees, wanted, (returning ? steer_return_degrees_per_second : steer_degrees_per_second) * dt);

    // Engine: full force from a standstill, running out at the top speed. Brake held at (near)
    // a standstill means reverse.
    float drive = 0;
    float wheel_brake = 0;
    if (throttle > 0) {
        if (speed < -0.5f)
            wheel_brake = brake_force * throttle;  // rolling backwards: stop first
        else
            drive = engine_force * throttle * std::max(0.0f, 1.0f - speed / max_speed);
    }
    if (brake > 0) {
        if (speed > 0.5f && throttle <= 0)
            wheel_brake = brake_force * brake;
        else if (throttle <= 0)
            drive = -reverse_force * brake * std::max(0.0f, 1.0f - (-speed) / std::max(max_reverse_speed, 0.1f));
    }
    if (throttle <= 0 && brake <= 0) wheel_brake = rolling_brake;

    for (int i = 0; i < wheel_total; ++i) {
        btWheelInfo& wheel = wheel_infos[i];
        const bool front = i < 2;
        if (front) wheel.m_steering = steer_degrees * degrees;
        wheel.m_engineForce = front ? 0 : drive;
        float b = wheel_brake;
        if (!front && input.handbrake) b = std::max(b, handbrake_force);
        wheel.m_brake = b;
        wheel.m_frictionSlip = (!front && input.handbrake) ? handbrake_rear_friction : wheel_friction;
    }
    // Downforce keeps the tyres pressed on at speed, so fast corners stay fun instead of flips.
    if (wheels_on_ground > 0) chassis.applyCentralForce(to_bt(-up * (downforce * speed * speed)));
}

void CarController::soften_knocks(float dt) {
    if (!vehicle_ || dt <= 0) return;
    btRigidBody& chassis = *vehicle_->chassis;
    btDispatcher* dispatcher = vehicle_->physics->bullet_world().getDispatcher();
    const KnockLedger::Knock* knock = dispatcher ? vehicle_->knocks->knock_on(chassis, *dispatcher) : nullptr;
    if (!knock) return;

    btVector3 velocity = chassis.getLinearVelocity();
    btVector3 spin = chassis.getAngularVelocity();
    const btVector3 knock_velocity = knock->impulse * chassis.getInvMass();
    const btVector3 knock_spin = chassis.getInvInertiaTensorWorld() * knock->moment;

    // Lift: a knock may raise the climb up to the limit, never past it, and never takes away
    // a climb the car already had (off a ramp).
    btScalar cut_lift = 0;
    if (knock_velocity.y() > 0) {
        const btScalar before = velocity.y() - knock_velocity.y();
        const btScalar allowed = std::max(before, std::min(velocity.y(), btScalar(knock_lift_speed)));
        cut_lift = velocity.y() - allowed;
    }

    // Tilt: the part of the spin about axes in the car's floor (roll and pitch); the spin about
    // its up axis (a shove turning it round) is the knock's to keep.
    const btVector3 up = chassis.getWorldTransform().getBasis().getColumn(1);
    const btVector3 tilt = spin - up * spin.dot(up);
    const btVector3 tilt_before = tilt - (knock_spin - up * knock_spin.dot(up));
    const btScalar tilt_limit = knock_tilt_degrees_per_second * degrees;
    btVector3 cut_spin(0, 0, 0);
    const btScalar tilt_rate = tilt.length();
    if (tilt_rate > tilt_limit && tilt_rate > tilt_before.length()) {
        const btScalar allowed = std::max(tilt_before.length(), tilt_limit);
        cut_spin = tilt * (1 - allowed / tilt_rate);
    }

    if (cut_lift <= 0 && cut_spin.isZero()) return;
    ++knocks_softened;
    velocity.setY(velocity.y() - cut_lift);
    chassis.setLinearVelocity(velocity);
    chassis.setAngularVelocity(spin - cut_spin);
    // Bullet has already moved the body this step with what is cut now: take that move back.
    btTransform frame = chassis.getWorldTransform();
    frame.getOrigin().setY(frame.getOrigin().y() - cut_lift * dt);
    const btScalar turn = cut_spin.length() * dt;
    if (turn > 0) frame.setRotation(btQuaternion(cut_spin.normalized(), -turn) * frame.getRotation());
    chassis.setWorldTransform(frame);
}

void CarController::frame() {
    if (!vehicle_) return;
    btRaycastVehicle& car = *vehicle_->raycast;
    for (int i = 0; i < car.getNumWheels() && i < wheel_count; ++i) {
        const btWheelInfo& w = car.getWheelInfo(i);
        // Bullet rolls the wheel from the ground speed even while it is braked; a handbraked
        // rear wheel is drawn locked, as it skids.
        if (!(i >= 2 && input.handbrake)) {
            // m_rotation is a running total in radians, so only the change since the last frame is
            // applied. A result of -20 degrees is lifted to 340 to stay within one turn.
            float spin = std::fmod(wheel_spin_degrees[i] - (w.m_rotation - rolled_[i]) / degrees, 360.0f);
            wheel_spin_degrees[i] = spin < 0 ? spin + 360 : spin;
        }
        // Updated for locked wheels too; otherwise all the roll from a skid would appear in one
        // jump on release.
        rolled_[i] = w.m_rotation;
        const float spin = wheel_spin_degrees[i];
        // Spin is tracked even for a wheel without a visual, so one assigned later starts from the
        // current angle.
        if (i >= static_cast<int>(wheels.size()) || !wheels[i]) continue;
        Transform& visual = wheels[i]->transform();
        const float hang = w.m_raycastInfo.m_suspensionLength;
        // The wheel centre hangs below its mounting point by the current suspension length.
        visual.set_local_position(to_vec(w.m_chassisConnectionPointCS) - vec3(0, hang, 0));
        const float steer = i < 2 ? steer_degrees : 0.0f;
        // Spin is applied first, about the wheel's own axle, and then the steering turns the
        // result. The other order would make a steered wheel wobble.
        visual.set_local_rotation(math::euler({0, steer, 0}) * math::euler({spin, 0, 0}));
    }
}

}  // namespace eng
