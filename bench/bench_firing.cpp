// 200 turrets firing every 0.1 s for 60 s of game time at "Train" wagons in front of them, with
// Bullet ray queries and every shot's sound object, every hit's sound object and impact particles
// created and destroyed on their timers. The step time of the last second must stay within 1.2
// times the first second's, and the number of live objects must stop growing once the oldest
// effects expire. Several minutes are measured after one unmeasured minute; each step of a second
// counts with its median over them. Prints both seconds' step times and the object counts.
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
constexpr int samples = 7;   // minutes measured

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

// One minute of the battle in a fresh world: the time of every step and the live objects after it.
struct Minute {
    std::vector<double> step_us;
    std::vector<std::size_t> objects;
};

Minute play_minute(const std::shared_ptr<Sparks>& sparks, const eng::ClipRef& gun, const eng::ClipRef& metal,
                   const eng::ClipRef& wood, const eng::ClipRef& concrete) {
    eng::ClassState::reset_all();
    eng::World world;
    world.add_system(std::make_unique<eng::BulletPhysics>(world));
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
    Minute m;
    m.step_us.reserve(seconds * steps_per_second);
    m.objects.reserve(seconds * steps_per_second);
    for (int k = 0; k < seconds * steps_per_second; ++k) {
        auto start = clock::now();
        world.step(eng::World::physics_step_seconds);
        m.step_us.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
        m.objects.push_back(world.objects().size());
    }
    return m;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The mean step of one second over several minutes: each step of the second takes its median
// over the minutes, so a step that the shared machine preempted in one minute does not count,
// while the turrets' volleys (all in one step out of five) keep their full weight.
double us_per_step(const std::vector<Minute>& minutes, int second) {
    double sum = 0;
    for (int k = second * steps_per_second; k < (second + 1) * steps_per_second; ++k) {
        std::vector<double> at_k;
        for (const Minute& m : minutes) at_k.push_back(m.step_us[static_cast<std::size_t>(k)]);
        sum += median(at_k);
    }
    return sum / steps_per_second;
}

double mean_of_second(const Minute& m, int second) {
    double sum = 0;
    for (int k = second * steps_per_second; k < (second + 1) * steps_per_second; ++k) sum += m.step_us[static_cast<std::size_t>(k)];
    return sum / steps_per_second;
}

void BM_FiringMinute(benchmark::State& state) {
    auto sparks = std::make_shared<Sparks>();
    auto gun = clip("gun"), metal = clip("metal"), wood = clip("wood"), concrete = clip("concrete");
    // A minute played and thrown away first, so the measured ones start with the allocator,
    // Bullet and the caches as warm as a game that has been running.
    play_minute(sparks, gun, metal, wood, concrete);
    std::vector<Minute> minutes;
    for (auto _ : state)
        for (int sample = 0; sample < samples; ++sample) {
            minutes.push_back(play_minute(sparks, gun, metal, wood, concrete));
            const Minute& m = minutes.back();
            const double first = mean_of_second(m, 0), last = mean_of_second(m, seconds - 1);
            std::printf("minute %d: first second %.1f us per step, last second %.1f us per step (ratio %.3f)\n", sample + 1,
                        first, last, last / first);
        }
    std::size_t first_end = 0, at_5 = 0, late = 0;
    for (const Minute& m : minutes) {
        // Effects live at most 2 s: from then on the count only swings round a level.
        first_end = std::max(first_end, m.objects[steps_per_second - 1]);
        at_5 = std::max(at_5, *std::max_element(m.objects.begin() + 4 * steps_per_second, m.objects.begin() + 5 * steps_per_second));
        late = std::max(late, *std::max_element(m.objects.begin() + (seconds - 10) * steps_per_second, m.objects.end()));
    }
    const double first = us_per_step(minutes, 0), last = us_per_step(minutes, seconds - 1);
    state.counters["first_second_us_per_step"] = first;
    state.counters["last_second_us_per_step"] = last;
    state.counters["ratio"] = first > 0 ? last / first : 0;
    state.counters["objects_after_first_second"] = static_cast<double>(first_end);
    state.counters["objects_peak_second_5"] = static_cast<double>(at_5);
    state.counters["objects_peak_last_10s"] = static_cast<double>(late);
    std::printf("over %d minutes (median of each step): first second %.1f us per step, last second %.1f us per step; "
                "live objects %zu after the first second, peak %zu at 5 s, %zu in the last 10 s\n",
                samples, first, last, first_end, at_5, late);
    if (late > at_5 + at_5 / 10) state.SkipWithError("the object count kept growing");
}

BENCHMARK(BM_FiringMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_FiringMinute/iterations:1", "", 1.2}});
}
