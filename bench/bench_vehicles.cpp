// 50 AI cars driving navigation-mesh paths among 200 static obstacles, shuttling between the two
// ends of a yard. One physics step through the engine (the world's fixed step: every car's AI
// driver writes its input, the car applies it, the physics backend brings Bullet up to date,
// steps it and writes the bodies back to their objects) against a bare Bullet world built the
// same way (ground, obstacles, chassis shapes, masses, btRaycastVehicle with the same wheels and
// tuning, wheel rays cast at the static world through the same exact box test the cars use)
// stepped by stepSimulation alone. The bare cars
// follow the corners of the same navigation paths with a small controller that runs outside
// the timed step. Both fleets must really drive, or the benchmark fails. Target: the engine's
// step at most 1.1 times the bare one. Prints the microseconds per step of both.
//
// Beside it, the whole vehicle frame of one step: the world's step with the drivers, cars,
// physics and the navigation crowd's update against the bare side's controller, stepSimulation
// and a bare Detour crowd of the same agents (same parameters, placed where the bare cars are,
// heading for the same ends of the yard) updated by hand. Target: at most 1.3 times the bare one.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/nav/nav_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "engine/vehicles/wheel_ray.hpp"
#include "platform/class_state.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

using eng::vec3;
using clock_type = std::chrono::steady_clock;

constexpr int car_count = 50;
constexpr int obstacle_count = 200;
constexpr float half_yard = 150;
constexpr float dt = eng::World::physics_step_seconds;
const vec3 chassis_size{1.9f, 0.9f, 4};
const vec3 chassis_centre{0, 0.7f, 0};
constexpr float car_mass = 1200;

// A 20 x 10 field of blocks across the middle of the yard, each row shifted so no lane runs
// straight through; sizes vary so the mesh has corners of every kind.
struct Block {
    vec3 centre, size;
};
std::vector<Block> blocks() {
    std::vector<Block> out;
    for (int i = 0; i < obstacle_count; ++i) {
        const int column = i % 20, row = i / 20;
        const float x = -133 + static_cast<float>(column) * 14 + static_cast<float>(row % 2) * 7;
        const float z = -95 + static_cast<float>(row) * 22;
        out.push_back({{x, 1, z}, {2.0f + static_cast<float>(i % 3), 2, 2.0f + static_cast<float>(i % 4)}});
    }
    return out;
}

// Car i starts in the row at the near end and shuttles to a mixed-up slot of the far end.
vec3 start_of(int i) { return {-122.5f + 5.0f * static_cast<float>(i), 0.4f, -135}; }
vec3 goal_of(int i) { return {-122.5f + 5.0f * static_cast<float>((i * 17) % car_count), 0, 135}; }

// ---------------- the engine's side ----------------

// Stamps the start of each fixed step: created before the cars, it runs first in the step.
struct StepStart : eng::Behaviour {
    clock_type::time_point* at = nullptr;
    void physics_step() override { *at = clock_type::now(); }
};
ENG_TYPE(StepStart, )

// Stamps the end of the cars' part: added after the physics backend, it runs last in the step.
struct StepEnd : eng::System {
    clock_type::time_point* start = nullptr;
    double last_ns = 0;
    int steps = 0;
    void physics_step(float) override {
        last_ns = std::chrono::duration<double, std::nano>(clock_type::now() - *start).count();
        ++steps;
    }
};

struct EngineYard {
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    clock_type::time_point step_started;
    StepEnd* end = &world.add_system(std::make_unique<StepEnd>());
    eng::NavSystem* nav = &eng::NavSystem::ensure(world);
    std::vector<eng::CarController*> cars;
    std::vector<eng::NavMeshAgent*> agents;
    std::vector<eng::NavCarDriver*> drivers;
    std::vector<bool> outbound;

    EngineYard() {
        {
            eng::World::CreationBatch batch(world);
            world.create_object("StepClock").add_component<StepStart>().at = &step_started;
            auto& ground = world.create_object("Ground");
            ground.transform().set_position({0, -0.5f, 0});
            auto& box = ground.add_component<eng::BoxCollider>();
            box.size = {half_yard * 2, 1, half_yard * 2};
            box.walkable = true;
            for (const Block& b : blocks()) {
                auto& o = world.create_object("Block");
                o.transform().set_position(b.centre);
                o.add_component<eng::BoxCollider>().size = b.size;
                o.add_component<eng::NavObstacle>().size = b.size;
            }
        }
        nav->rebuild();
        for (int i = 0; i < car_count; ++i) {
            eng::World::CreationBatch batch(world);
            auto& o = world.create_object("Car");
            o.transform().set_position(start_of(i));
            o.add_component<eng::Rigidbody>().mass = car_mass;
            auto& box = o.add_component<eng::BoxCollider>();
            box.size = chassis_size;
            box.center = chassis_centre;
            cars.push_back(&o.add_component<eng::CarController>());
            auto& agent = o.add_component<eng::NavMeshAgent>();
            agent.moves_object = false;
            agent.radius = 1.5f;
            agent.speed = 12;
            agents.push_back(&agent);
            drivers.push_back(&o.add_component<eng::NavCarDriver>());
        }
        end->start = &step_started;
        outbound.assign(car_count, true);
        for (int i = 0; i < 25; ++i) world.step(dt);  // started, settled on their springs
        for (int i = 0; i < car_count; ++i) agents[static_cast<std::size_t>(i)]->set_destination(goal_of(i));
    }

    // Outside the timed step: a car at the end of its trip turns round for the other end.
    void turn_round_arrived() {
        for (int i = 0; i < car_count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (!drivers[k]->arrived) continue;
            outbound[k] = !outbound[k];
            agents[k]->set_destination(outbound[k] ? goal_of(i) : vec3(start_of(i).x, 0, start_of(i).z));
        }
    }
};

// ---------------- the bare Bullet side ----------------

// Wheel rays at the static world only, skipping the car's own chassis, as a car must; boxes are
// tested by the cars' own exact box test, any other shape by Bullet, the nearest of both wins,
// so both fleets pay for the same wheel test.
struct StaticRays : btVehicleRaycaster {
    btCollisionWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    struct StaticOnly : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionObject* skip = nullptr;
        const btCollisionObject* box = nullptr;
        btScalar box_fraction = 1;
        btVector3 box_normal{0, 1, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == skip || !o->isStaticObject() || !ClosestRayResultCallback::needsCollision(proxy)) return false;
            if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
            auto* self = const_cast<StaticOnly*>(this);
            btScalar fraction;
            btVector3 normal;
            if (eng::ray_hits_box(*static_cast<const btBoxShape*>(o->getCollisionShape()), o->getWorldTransform(), m_rayFromWorld,
                                  m_rayToWorld, fraction, normal) &&
                fraction < self->box_fraction) {
                self->box = o;
                self->box_fraction = fraction;
                self->box_normal = normal;
            }
            return false;
        }
    };
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        StaticOnly nearest(from, to);
        nearest.skip = chassis;
        world->rayTest(from, to, nearest);
        if (nearest.box && (!nearest.hasHit() || nearest.box_fraction <= nearest.m_closestHitFraction)) {
            result.m_distFraction = nearest.box_fraction;
            result.m_hitNormalInWorld = nearest.box_normal;
            result.m_hitPointInWorld = from.lerp(to, nearest.box_fraction);
            return const_cast<btCollisionObject*>(nearest.box);
        }
        if (!nearest.hasHit()) return nullptr;
        result.m_hitPointInWorld = nearest.m_hitPointWorld;
        result.m_hitNormalInWorld =
            nearest.m_hitNormalWorld.fuzzyZero() ? btVector3(0, 1, 0) : nearest.m_hitNormalWorld.normalized();
        result.m_distFraction = nearest.m_closestHitFraction;
        return const_cast<btCollisionObject*>(nearest.m_collisionObject);
    }
};

struct BareCar {
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btRigidBody> body;
    StaticRays rays;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<vec3> there, back;  // the corners of both trips
    bool outbound = true;
    std::size_t next_corner = 1;
    float stuck = 0, reversing = 0;
};

float heading_error(vec3 from, vec3 to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

struct BareYard {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btBoxShape>> static_shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<BareCar> cars;
    btRaycastVehicle::btVehicleTuning tuning;
    const eng::CarController& defaults;  // the engine's cars' own tuning
    // A bare Detour crowd of the same agents on the engine's mesh, one agent per car.
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd{dtAllocCrowd(), dtFreeCrowd};
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{dtAllocNavMeshQuery(), dtFreeNavMeshQuery};
    std::vector<int> agent_of;
    dtCrowdAgentParams params{};
    long crowd_steps = 0;
    bool crowd_ready = false;

    void add_static(vec3 centre, vec3 size) {
        static_shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(static_shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }

    // The same tuning as the engine's cars, and the same paths over their navigation mesh.
    // Where the engine's crowd sends an agent: the nearest point of the mesh near the end.
    void head_for(std::size_t car, vec3 end) {
        const float half_extents[3] = {5, 10, 5};
        const float point[3] = {end.x, end.y, end.z};
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusSucceed(query->findNearestPoly(point, half_extents, crowd->getFilter(0), &ref, nearest)) && ref)
            crowd->requestMoveTarget(agent_of[car], ref, nearest);
    }

    void add_crowd(const dtNavMesh* mesh, const eng::NavMeshAgent& like) {
        if (!mesh || dtStatusFailed(query->init(mesh, 2048)) || !crowd->init(256, 4, const_cast<dtNavMesh*>(mesh))) return;
        dtCrowdAgentParams p{};
        p.radius = std::clamp(like.radius, 0.01f, 4.0f);
        p.height = std::max(like.height, 0.01f);
        p.maxAcceleration = std::max(like.acceleration, 0.0f);
        p.maxSpeed = std::max(like.speed, 0.0f);
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        // The engine's sampling: 5 divisions on 2 rings, refined twice.
        dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
        avoidance.adaptiveDivs = 5;
        avoidance.adaptiveRings = 2;
        avoidance.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoidance);
        p.obstacleAvoidanceType = 0;
        p.separationWeight = 2;
        params = p;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const btVector3& at = cars[i].body->getWorldTransform().getOrigin();
            const float position[3] = {at.x(), at.y(), at.z()};
            agent_of.push_back(crowd->addAgent(position, &p));
            if (agent_of.back() < 0) return;
            head_for(i, goal_of(static_cast<int>(i)));
        }
        crowd_ready = true;
    }

    // The crowd's part of a step: agents follow their cars, then the crowd moves them on. As
    // in the engine, the agents take turns to shorten their corridors, one in four a step.
    void update_crowd() {
        ++crowd_steps;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            dtCrowdAgentParams p = params;
            if ((static_cast<long>(agent_of[i]) + crowd_steps) % 4 != 0) p.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
            crowd->updateAgentParameters(agent_of[i], &p);
            dtCrowdAgent* a = crowd->getEditableAgent(agent_of[i]);
            if (a->state != DT_CROWDAGENT_STATE_WALKING) continue;
            const btVector3& at = cars[i].body->getWorldTransform().getOrigin();
            a->npos[0] = at.x(), a->npos[2] = at.z();
        }
        crowd->update(dt, nullptr);
    }

    BareYard(const eng::CarController& tuned_like, const eng::World& paths_from) : defaults(tuned_like) {
        world.setGravity(btVector3(0, -9.81f, 0));
        add_static({0, -0.5f, 0}, {half_yard * 2, 1, half_yard * 2});
        for (const Block& b : blocks()) add_static(b.centre, b.size);
        tuning.m_suspensionStiffness = defaults.suspension_stiffness;
        tuning.m_suspensionDamping = defaults.suspension_damping;
        tuning.m_suspensionCompression = defaults.suspension_compression;
        tuning.m_frictionSlip = defaults.wheel_friction;
        tuning.m_maxSuspensionTravelCm = defaults.suspension_rest_length * 100 * 1.5f;
        cars.resize(car_count);
        for (int i = 0; i < car_count; ++i) {
            BareCar& c = cars[static_cast<std::size_t>(i)];
            c.box = std::make_unique<btBoxShape>(btVector3(chassis_size.x / 2, chassis_size.y / 2, chassis_size.z / 2));
            c.shape = std::make_unique<btCompoundShape>(true, 1);
            c.shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(chassis_centre.x, chassis_centre.y, chassis_centre.z)),
                                   c.box.get());
            btVector3 inertia;
            c.shape->calculateLocalInertia(car_mass, inertia);
            c.body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(car_mass, nullptr, c.shape.get(), inertia));
            const vec3 s = start_of(i);
            c.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.x, s.y, s.z)));
            c.body->setDamping(0, 0.05f);
            world.addRigidBody(c.body.get());
            c.body->setActivationState(DISABLE_DEACTIVATION);
            c.rays.world = &world;
            c.rays.chassis = c.body.get();
            c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), &c.rays);
            c.vehicle->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                const bool front = w < 2;
                const vec3 base = defaults.wheel_base;
                btWheelInfo& wheel = c.vehicle->addWheel(
                    btVector3((w % 2 == 0 ? -1.0f : 1.0f) * base.x, base.y, (front ? 1.0f : -1.0f) * base.z), btVector3(0, -1, 0),
                    btVector3(-1, 0, 0), defaults.suspension_rest_length, defaults.wheel_radius, tuning, front);
                wheel.m_rollInfluence = defaults.roll_influence;
            }
            world.addAction(c.vehicle.get());
            eng::navigation::find_path(paths_from, vec3(s.x, 0, s.z), goal_of(i), c.there);
            eng::navigation::find_path(paths_from, goal_of(i), vec3(s.x, 0, s.z), c.back);
        }
        for (int i = 0; i < 25; ++i) world.stepSimulation(dt, 0);
    }

    float speed(const BareCar& c) const {
        const btVector3 ahead = c.body->getWorldTransform().getBasis().getColumn(2);
        return c.body->getLinearVelocity().dot(ahead);
    }

    // Outside the timed step: head for the next corner at cruising speed, easing off in turns,
    // backing out when stuck, turning round at the end of a trip.
    void drive() {
        for (BareCar& c : cars) {
            const std::vector<vec3>& corners = c.outbound ? c.there : c.back;
            const btTransform& frame = c.body->getWorldTransform();
            const vec3 at(frame.getOrigin().x(), 0, frame.getOrigin().z());
            const btVector3 z = frame.getBasis().getColumn(2);
            const vec3 forward(z.x(), 0, z.z());
            while (c.next_corner < corners.size() && glm::length(vec3(corners[c.next_corner].x, 0, corners[c.next_corner].z) - at) < 4)
                ++c.next_corner;
            if (c.next_corner >= corners.size()) {
                c.outbound = !c.outbound;
                c.next_corner = 1;
                if (crowd_ready) {
                    const auto i = static_cast<std::size_t>(&c - cars.data());
                    head_for(i, c.outbound ? goal_of(static_cast<int>(i)) : vec3(start_of(static_cast<int>(i)).x, 0, start_of(static_cast<int>(i)).z));
                }
                continue;
            }
            const vec3 target(corners[c.next_corner].x, 0, corners[c.next_corner].z);
            const float error = heading_error(forward, target - at);
            const float v = speed(c);
            const float lock = defaults.max_steer_degrees +
                               (defaults.high_speed_steer_degrees - defaults.max_steer_degrees) * std::clamp(std::fabs(v) / defaults.max_speed, 0.0f, 1.0f);
            float steer = std::clamp(error * 2.5f, -1.0f, 1.0f), drive = 0;
            if (c.reversing > 0) {
                c.reversing -= dt;
                steer = error > 0 ? -1.0f : 1.0f;
                drive = -defaults.reverse_force * std::max(0.0f, 1.0f + v / defaults.max_reverse_speed);
            } else {
                const float wanted = 14 + (6 - 14) * std::clamp(std::fabs(error) / 1.5f, 0.0f, 1.0f);
                const float throttle = wanted > v ? std::clamp((wanted - v) * 0.4f, 0.15f, 1.0f) : 0.0f;
                drive = defaults.engine_force * throttle * std::max(0.0f, 1.0f - v / defaults.max_speed);
                c.stuck = throttle > 0 && std::fabs(v) < 0.5f ? c.stuck + dt : 0;
                if (c.stuck >= 1.5f) c.stuck = 0, c.reversing = 1.2f;
            }
            for (int w = 0; w < 4; ++w) {
                const bool front = w < 2;
                if (front) c.vehicle->setSteeringValue(steer * lock * 3.14159265f / 180, w);
                c.vehicle->applyEngineForce(front ? 0 : drive, w);
                c.vehicle->setBrake(drive == 0 ? defaults.rolling_brake : 0, w);
            }
            const btVector3 up = frame.getBasis().getColumn(1);
            c.body->applyCentralForce(-up * (defaults.downforce * v * v));
        }
    }
};

// How much a fleet drove over the run.
struct Travel {
    std::vector<vec3> from = std::vector<vec3>(car_count);
    std::vector<float> distance = std::vector<float>(car_count, -1);
    double speed_sum = 0;
    long samples = 0;
    void track(std::size_t i, vec3 at) {
        if (distance[i] < 0) distance[i] = 0;
        else distance[i] += glm::length(at - from[i]);
        from[i] = at;
    }
    int cars_over(float metres) const {
        return static_cast<int>(std::count_if(distance.begin(), distance.end(), [metres](float d) { return d >= metres; }));
    }
    double mean_speed() const { return samples ? speed_sum / static_cast<double>(samples) : 0; }
};

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// With `whole` false, the cars' part of the step (drivers, cars, physics) against stepSimulation;
// with it true, the world's whole frame of one step, crowd included, against controller,
// stepSimulation and bare crowd.
void vehicle_steps(benchmark::State& state, bool whole) {
    eng::ClassState::reset_all();
    EngineYard ours;
    BareYard bare(*ours.cars[0], ours.world);
    for (const BareCar& c : bare.cars)
        if (c.there.size() < 2 || c.back.size() < 2) {
            state.SkipWithError("a bare car has no navigation path");
            return;
        }
    if (whole) {
        bare.add_crowd(ours.nav->mesh(), *ours.agents[0]);
        if (!bare.crowd_ready) {
            state.SkipWithError("the bare crowd could not take every car");
            return;
        }
    }
    std::vector<double> ours_ns, bare_ns, frame_ns;
    Travel ours_travel, bare_travel;
    bool bare_first = true;
    long odd_steps = 0;
    auto step_ours = [&] {
        ours.turn_round_arrived();
        const int before = ours.end->steps;
        const auto start = clock_type::now();
        ours.world.step(dt);
        frame_ns.push_back(std::chrono::duration<double, std::nano>(clock_type::now() - start).count());
        odd_steps += ours.end->steps - before != 1;
        ours_ns.push_back(whole ? frame_ns.back() : ours.end->last_ns);
    };
    auto step_bare = [&] {
        if (!whole) bare.drive();
        const auto start = clock_type::now();
        if (whole) bare.drive();
        bare.world.stepSimulation(dt, 0);
        if (whole) bare.update_crowd();
        bare_ns.push_back(std::chrono::duration<double, std::nano>(clock_type::now() - start).count());
    };
    for (auto _ : state) {
        if (bare_first) {
            step_bare();
            step_ours();
        } else {
            step_ours();
            step_bare();
        }
        bare_first = !bare_first;
        for (std::size_t i = 0; i < car_count; ++i) {
            ours_travel.track(i, ours.cars[i]->transform().position());
            ours_travel.speed_sum += std::fabs(ours.cars[i]->speed);
            const btVector3& p = bare.cars[i].body->getWorldTransform().getOrigin();
            bare_travel.track(i, {p.x(), p.y(), p.z()});
            bare_travel.speed_sum += std::fabs(bare.speed(bare.cars[i]));
        }
        ours_travel.samples += car_count;
        bare_travel.samples += car_count;
    }
    if (ours_ns.empty()) return;
    const double o = median(ours_ns) / 1000, b = median(bare_ns) / 1000;
    // Far enough for a car that drives, not for one rocking on its springs or pinned on a block.
    const float metres = 30;
    const int ours_moved = ours_travel.cars_over(metres), bare_moved = bare_travel.cars_over(metres);
    std::printf(whole ? "engine frame with its crowd %.1f us (the same %.1f us), bare controller, Bullet and Detour crowd %.1f us; "
                        "mean speed %.1f and %.1f m/s, %d and %d of %d cars drove %.0f m or more\n"
                      : "engine step %.1f us (whole frame %.1f us), bare Bullet step %.1f us; mean speed %.1f and %.1f m/s, "
                        "%d and %d of %d cars drove %.0f m or more\n",
                o, median(frame_ns) / 1000, b, ours_travel.mean_speed(), bare_travel.mean_speed(), ours_moved, bare_moved, car_count,
                metres);
    state.counters["engine_us_per_step"] = o;
    state.counters["bare_us_per_step"] = b;
    state.counters["engine_frame_us"] = median(frame_ns) / 1000;
    state.counters["ratio"] = b > 0 ? o / b : 0;
    state.counters["engine_mean_speed"] = ours_travel.mean_speed();
    state.counters["bare_mean_speed"] = bare_travel.mean_speed();
    if (odd_steps) state.SkipWithError("a frame of one fixed step ran another number of physics steps");
    const int needed = car_count * 4 / 5;
    if (ours_moved < needed || bare_moved < needed || ours_travel.mean_speed() < 3 || bare_travel.mean_speed() < 3)
        state.SkipWithError("a fleet did not drive: fewer than four in five cars covered the distance, or the mean speed was under 3 m/s");
}
void BM_VehicleStep(benchmark::State& state) { vehicle_steps(state, false); }
void BM_VehicleStepWithCrowd(benchmark::State& state) { vehicle_steps(state, true); }
BENCHMARK(BM_VehicleStep)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_VehicleStepWithCrowd)->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_VehicleStep/iterations:1500", "", 1.1},
                                                {"BM_VehicleStepWithCrowd/iterations:1500", "", 1.3}});
}
