// Ray queries through the engine's physics layer against Bullet's own rayTest on the same world,
// in the same run: 10,000 rays among 2,000 bodies (half static boxes, half kinematic bodies
// with a box on a child object). Prints the ratio of the two costs; the target is at most 1.1.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

constexpr int body_count = 2000;
constexpr int ray_count = 10000;
constexpr float ray_length = 100;

struct Ray {
    eng::vec3 origin, direction;
};

struct Scene {
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    std::vector<Ray> rays;

    Scene() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-200, 200), height(0, 10), size(0.5f, 3);
        for (int i = 0; i < body_count; ++i) {
            eng::World::CreationBatch batch(world);
            auto& o = world.create_object("body" + std::to_string(i));
            o.transform().set_position({spread(random), height(random), spread(random)});
            eng::GameObject* holder = &o;
            if (i % 2) {
                o.add_component<eng::Rigidbody>().is_kinematic = true;
                holder = &world.create_object("hull", &o.transform());
            }
            holder->add_component<eng::BoxCollider>().size = {size(random), size(random), size(random)};
        }
        world.step(eng::World::physics_step_seconds);
        std::uniform_real_distribution<float> unit(-1, 1);
        for (int i = 0; i < ray_count; ++i) {
            eng::vec3 d(unit(random), unit(random) * 0.1f, unit(random));
            rays.push_back({{spread(random), height(random), spread(random)}, glm::normalize(d)});
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// One pass of every ray straight through Bullet's rayTest, as the baseline.
int bullet_pass(Scene& s) {
    btDiscreteDynamicsWorld& bullet = s.physics->bullet_world();
    int hits = 0;
    for (const Ray& r : s.rays) {
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        eng::vec3 end = r.origin + r.direction * ray_length;
        btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback nearest(from, to);
        bullet.rayTest(from, to, nearest);
        hits += nearest.hasHit();
        benchmark::DoNotOptimize(nearest.m_hitPointWorld);
    }
    return hits;
}

// The same pass through the engine's ray query.
int engine_pass(Scene& s) {
    int hits = 0;
    for (const Ray& r : s.rays) {
        eng::RaycastHit hit;
        hits += eng::physics::raycast(s.world, {r.origin, r.direction, ray_length}, hit);
        benchmark::DoNotOptimize(hit);
    }
    return hits;
}

// The two passes alternate over the same world, so a shared machine's noise falls on both.
void BM_EngineRaycast(benchmark::State& state) {
    Scene& s = scene();
    int bullet_hits = 0, engine_hits = 0;
    bench::interleaved(
        state, [&] { bullet_hits = bullet_pass(s); }, [&] { engine_hits = engine_pass(s); });
    state.counters["bullet_hits"] = bullet_hits;
    state.counters["engine_hits"] = engine_hits;
    state.counters["rays"] = ray_count;
}
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_EngineRaycast/min_time:2.000", "", 1.1}});
}
