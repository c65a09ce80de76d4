// A blast's cost against the size of the world: worlds of 1,000, 10,000 and 50,000 objects at
// the same density (a quarter of them carry a damage receiver, 64 of those drive about between
// samples), each sample 16 rockets bursting with a 4 m radius at random points, after a sweep
// through 64 MB that leaves the world out of the cache. Every burst must
// strike the same receivers in the same order as a walk over every object of the world, or the
// benchmark fails. Target: the 50,000-object world's blasts at most 1.5 times the 1,000-object
// world's. Beside it, for scale, the same walk over every object that blasts made before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/class_state.hpp"
#include "platform/registration.hpp"
#include "platform/weapons.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

constexpr float blast_radius = 4;  // as the game's rockets
constexpr int blasts_per_sample = 16;
constexpr int movers = 64;
constexpr float area_per_object = 16;  // square metres

std::vector<std::uint64_t>* hit_log = nullptr;

class Crate : public eng::Component, public eng::DamageReceiver {
public:
    void ApplyDamage(const eng::DamageRecord&) override {
        if (hit_log) hit_log->push_back(game_object().serial());
    }
};
ENG_TYPE(Crate, )

class Prop : public eng::Component {};
ENG_TYPE(Prop, )

struct Field {
    eng::World world;
    std::vector<eng::GameObject*> moving;
    float side;
    std::mt19937 random{7};

    explicit Field(int objects) : side(std::sqrt(static_cast<float>(objects) * area_per_object)) {
        std::uniform_real_distribution<float> across(0, side);
        eng::World::CreationBatch batch(world);
        for (int i = 0; i < objects; ++i) {
            auto& o = world.create_object("O" + std::to_string(i));
            o.transform().set_position({across(random), 0, across(random)});
            if (i % 4 == 0) {
                o.add_component<Crate>();
                if (static_cast<int>(moving.size()) < movers) moving.push_back(&o);
            } else {
                o.add_component<Prop>();
            }
        }
    }

    eng::vec3 anywhere() {
        std::uniform_real_distribution<float> across(0, side);
        return {across(random), 0.5f, across(random)};
    }
    void drive() {
        std::uniform_real_distribution<float> nudge(-1, 1);
        for (eng::GameObject* o : moving) o->transform().translate({nudge(random), 0, nudge(random)});
    }
    // The receivers a blast reached before it asked the world's grid: every object, in order.
    void walk_every_object(eng::vec3 where, std::vector<std::uint64_t>& out) const {
        for (const auto& o : world.objects())
            if (o->active_in_hierarchy() && !o->destroyed() && eng::weapons::receiver_of(*o) &&
                eng::math::distance(where, o->transform().position()) <= blast_radius)
                out.push_back(o->serial());
    }
};

void BM_Blasts(benchmark::State& state) {
    eng::ClassState::reset_all();
    Field field(static_cast<int>(state.range(0)));
    field.world.step(eng::World::physics_step_seconds);
    std::vector<std::uint64_t> struck, expected;
    hit_log = &struck;
    using clock = std::chrono::steady_clock;
    long mismatches = 0, hits = 0, sample = 0, walks = 0;
    double walk_seconds = 0;
    std::vector<char> sweep(64u << 20);
    for (auto _ : state) {
        field.drive();
        std::vector<eng::Projectile*> rockets;
        std::vector<eng::vec3> where;
        for (int i = 0; i < blasts_per_sample; ++i) {
            auto& o = field.world.create_object("Rocket");
            auto& p = o.add_component<eng::Projectile>();
            p.explosion_radius = blast_radius;
            rockets.push_back(&p);
            where.push_back(field.anywhere());
        }
        // Every sample starts from memory, not the cache, so a small world that fits in the
        // cache is not flattered against a large one that cannot.
        for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<char>(sweep[i] + 1);
        benchmark::ClobberMemory();
        struck.clear();
        auto start = clock::now();
        for (int i = 0; i < blasts_per_sample; ++i) rockets[static_cast<std::size_t>(i)]->explode(where[static_cast<std::size_t>(i)], nullptr);
        state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());

        // Every eighth sample is checked against the walk (which reads the whole world, so the
        // samples after it start with the world out of the cache, as after a busy frame).
        if (sample++ % 8 == 0) {
            expected.clear();
            auto walk_start = clock::now();
            for (const eng::vec3& w : where) field.walk_every_object(w, expected);
            walk_seconds += std::chrono::duration<double>(clock::now() - walk_start).count();
            mismatches += struck != expected;
            ++walks;
        }
        hits += static_cast<long>(struck.size());
        field.world.step(eng::World::physics_step_seconds);  // the spent rockets go
    }
    hit_log = nullptr;
    if (mismatches) {
        state.SkipWithError("a blast struck other receivers, or in another order, than a walk over every object");
        std::printf("MISMATCH: %ld samples of %lld objects struck differently from the walk\n", mismatches,
                    static_cast<long long>(state.range(0)));
        return;
    }
    const double samples = static_cast<double>(state.iterations());
    state.counters["hits_per_blast"] = static_cast<double>(hits) / (samples * blasts_per_sample);
    state.counters["walk_us_per_blast"] = walk_seconds * 1e6 / (static_cast<double>(walks) * blasts_per_sample);
    std::printf("%lld objects: %.2f receivers struck per blast, same as the walk over every object (%.1f us per blast)\n",
                static_cast<long long>(state.range(0)), static_cast<double>(hits) / (samples * blasts_per_sample),
                walk_seconds * 1e6 / (static_cast<double>(walks) * blasts_per_sample));
}
BENCHMARK(BM_Blasts)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_Blasts/50000/iterations:300/manual_time", "BM_Blasts/1000/iterations:300/manual_time", 1.5},
                                   {"BM_Blasts/10000/iterations:300/manual_time", "BM_Blasts/1000/iterations:300/manual_time", 1.5}});
}
