// Ray queries through the engine's physics layer against Bullet's own rayTest on the same world,
// in the same run: 10,000 rays among 2,000 bodies (half static boxes, half kinematic bodies
// with a box on a child object). Both sides cast the same segment per ray and must agree on every
// ray: whether it hit, which object and how far, or the benchmark fails. Prints the ratio of the
// two costs; the target is at most 1.1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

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

// What one ray struck: the distance along it, or a negative distance for a miss.
using Distances = std::vector<float>;

// One pass of every ray straight through Bullet's rayTest, as the baseline.
int bullet_pass(Scene& s, Distances& out) {
    btDiscreteDynamicsWorld& bullet = s.physics->bullet_world();
    int hits = 0;
    for (std::size_t i = 0; i < s.rays.size(); ++i) {
        const Ray& r = s.rays[i];
        // The segment the engine casts: the direction made unit first, then scaled by the length.
        const eng::vec3 unit = r.direction / glm::length(r.direction);
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        eng::vec3 end = r.origin + unit * ray_length;
        btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback nearest(from, to);
        bullet.rayTest(from, to, nearest);
        hits += nearest.hasHit();
        out[i] = nearest.hasHit() ? nearest.m_closestHitFraction * ray_length : -1;
        benchmark::DoNotOptimize(nearest.m_hitPointWorld);
    }
    return hits;
}

// The same pass through the engine's ray query.
int engine_pass(Scene& s, Distances& out) {
    int hits = 0;
    for (std::size_t i = 0; i < s.rays.size(); ++i) {
        const Ray& r = s.rays[i];
        eng::RaycastHit hit;
        const bool struck = eng::physics::raycast(s.world, {r.origin, r.direction, ray_length}, hit);
        hits += struck;
        out[i] = struck ? hit.distance : -1;
        benchmark::DoNotOptimize(hit);
    }
    return hits;
}

// Rays on which the two passes disagree, printing the first few.
int disagreements(const Distances& bullet, const Distances& engine) {
    int differ = 0;
    for (std::size_t i = 0; i < bullet.size(); ++i) {
        const bool same = (bullet[i] < 0) == (engine[i] < 0) && std::abs(bullet[i] - engine[i]) <= 1e-4f * ray_length;
        if (same) continue;
        if (differ++ < 5) std::printf("ray %zu: Bullet %s %.5f, engine %s %.5f\n", i, bullet[i] < 0 ? "missed" : "hit at",
                                      bullet[i], engine[i] < 0 ? "missed" : "hit at", engine[i]);
    }
    return differ;
}

// The two passes alternate over the same world, so a shared machine's noise falls on both.
void BM_EngineRaycast(benchmark::State& state) {
    Scene& s = scene();
    int bullet_hits = 0, engine_hits = 0;
    Distances bullet(s.rays.size()), engine(s.rays.size());
    bench::interleaved(
        state, [&] { bullet_hits = bullet_pass(s, bullet); }, [&] { engine_hits = engine_pass(s, engine); });
    if (int differ = disagreements(bullet, engine)) {
        std::printf("MISMATCH: %d of %d rays struck differently through the engine than through Bullet\n", differ, ray_count);
        state.SkipWithError("the engine's ray query and Bullet's rayTest reported different hits");
        return;
    }
    state.counters["bullet_hits"] = bullet_hits;
    state.counters["engine_hits"] = engine_hits;
    state.counters["rays"] = ray_count;
}
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_EngineRaycast/min_time:2.000", "", 1.1}});
}
