// 200 turrets firing every 0.1 s for 60 s of game time at "Train" wagons in front of them, with
// Bullet ray queries and every shot's sound object, every hit's sound object and impact particles
// created and destroyed on their timers. The step time of the last second must stay within 1.2
// times the first second's, and the number of live objects must stop growing once the oldest
// effects expire. Prints both seconds' step times and the object counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/physics/bullet_physics.hpp"
#include "game/combat/ShootController.hpp"
#include "platform/class_state.hpp"
#include "platform/visuals.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

constexpr int turret_count = 200;
constexpr int steps_per_second = 50;
constexpr int seconds = 60;  // of game time

class Sparks : public eng::Template {
public:
    const std::string& name() const override { return name_; }
    eng::GameObject& build(eng::World& world) const override {
        auto& o = world.create_object(name_);
        o.add_component<eng::ParticleSystem>().duration = 0.2f;
        return o;
    }
    std::string name_ = "Sparks";
};

eng::ClipRef clip(const char* name) {
    auto c = std::make_shared<eng::AudioClip>();
    c->name = name;
    c->samples.assign(2205, 0);
    return c;
}

void BM_FiringMinute(benchmark::State& state) {
    for (auto _ : state) {
        eng::ClassState::reset_all();
        eng::World world;
        world.add_system(std::make_unique<eng::BulletPhysics>(world));
        auto sparks = std::make_shared<Sparks>();
        auto gun = clip("gun"), metal = clip("metal"), wood = clip("wood"), concrete = clip("concrete");
        {
            eng::World::CreationBatch batch(world);
            for (int i = 0; i < turret_count; ++i) {
                const float x = static_cast<float>(i % 20) * 10, z = static_cast<float>(i / 20) * 30;
                auto& wagon = world.create_object("Wagon");
                wagon.set_tag("Train");
                wagon.transform().set_position({x, 0, z + 15});
                wagon.add_component<eng::BoxCollider>().size = {3, 3, 3};
                auto& t = world.create_object("Turret");
                t.transform().set_position({x, 0, z});
                auto& muzzle = world.create_object("Muzzle", &t.transform());
                auto& flash = muzzle.add_component<eng::ParticleSystem>();
                flash.play_on_awake = false;
                auto& s = t.add_component<ShootController>();
                s.FiringSpeed = 0.1f;
                s.isTargeted = true;  // the fire button held
                s.bulletSpwanPoint = muzzle;
                s.muzzleFlash = {&flash};
                s.machineGunSound = gun;
                s.MatelHitSound = {metal};
                s.WoodHitSound = {wood};
                s.ConcreteHitSound = concrete;
                s.MatelSpark = sparks;
                s.ConcreteParticals = sparks;
            }
        }
        using clock = std::chrono::steady_clock;
        std::vector<double> step_us;
        std::vector<std::size_t> objects;
        for (int k = 0; k < seconds * steps_per_second; ++k) {
            auto start = clock::now();
            world.step(eng::World::physics_step_seconds);
            step_us.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
            objects.push_back(world.objects().size());
        }
        auto mean = [&](int from) {
            double sum = 0;
            for (int k = from; k < from + steps_per_second; ++k) sum += step_us[static_cast<std::size_t>(k)];
            return sum / steps_per_second;
        };
        const double first = mean(0), last = mean((seconds - 1) * steps_per_second);
        // Effects live at most 2 s: from then on the count only swings round a level.
        const auto peak_after = [&](int second) {
            return *std::max_element(objects.begin() + second * steps_per_second, objects.end());
        };
        const std::size_t at_5 = *std::max_element(objects.begin() + 4 * steps_per_second, objects.begin() + 5 * steps_per_second);
        const std::size_t late = peak_after(seconds - 10);
        state.counters["first_second_us_per_step"] = first;
        state.counters["last_second_us_per_step"] = last;
        state.counters["ratio"] = first > 0 ? last / first : 0;
        state.counters["objects_peak_second_5"] = static_cast<double>(at_5);
        state.counters["objects_peak_last_10s"] = static_cast<double>(late);
        std::printf("first second %.1f us per step, last second %.1f us per step; live objects peak %zu at 5 s, %zu in the last 10 s\n",
                    first, last, at_5, late);
        if (late > at_5 + at_5 / 10) state.SkipWithError("the object count kept growing");
    }
}
BENCHMARK(BM_FiringMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_FiringMinute/iterations:1", "", 1.2}});
}
