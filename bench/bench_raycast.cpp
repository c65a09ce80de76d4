// Ray queries through the engine's physics layer against Bullet's own rayTest on the same world,
// in the same run: 10,000 rays among 2,000 bodies (half static boxes, half kinematic bodies
// with a box on a child object). Prints the cost ratio at the end; the target is at most 1.1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/world.hpp"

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

void BM_BulletRayTest(benchmark::State& state) {
    Scene& s = scene();
    btDiscreteDynamicsWorld& bullet = s.physics->bullet_world();
    int hits = 0;
    for (auto _ : state) {
        for (const Ray& r : s.rays) {
            btVector3 from(r.origin.x, r.origin.y, r.origin.z);
            eng::vec3 end = r.origin + r.direction * ray_length;
            btVector3 to(end.x, end.y, end.z);
            btCollisionWorld::ClosestRayResultCallback nearest(from, to);
            bullet.rayTest(from, to, nearest);
            hits += nearest.hasHit();
            benchmark::DoNotOptimize(nearest.m_hitPointWorld);
        }
    }
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * ray_count);
}

void BM_EngineRaycast(benchmark::State& state) {
    Scene& s = scene();
    int hits = 0;
    for (auto _ : state) {
        for (const Ray& r : s.rays) {
            eng::RaycastHit hit;
            hits += eng::physics::raycast(r.origin, r.direction, ray_length, hit);
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * ray_count);
}

BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's time per pass for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                std::string name = run.benchmark_name();
                seconds[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto raw = reporter.seconds.find("BM_BulletRayTest");
    auto ours = reporter.seconds.find("BM_EngineRaycast");
    if (raw != reporter.seconds.end() && ours != reporter.seconds.end() && raw->second > 0) {
        double per_query_raw = raw->second / ray_count * 1e6;   // ms per pass -> ns per query
        double per_query_ours = ours->second / ray_count * 1e6;
        std::printf("per query: Bullet rayTest %.1f ns, engine raycast %.1f ns, ratio %.3f (target <= 1.1)\n",
                    per_query_raw, per_query_ours, ours->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
