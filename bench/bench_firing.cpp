// 200 turrets firing every 0.1 s at "Train" wagons in front of them, with Bullet ray queries and
// every shot's sound object, every hit's sound object and impact particles created and
// destroyed on their timers.
// BM_FiringMinute: the step time of the last second must stay within 1.2 times the first
// second's, and the number of live objects must stop growing once the oldest effects expire.
// Several minutes are measured after one unmeasured minute; each step of a second counts with its
// median over them. Prints both seconds' step times and the object counts.
// BM_FiringAgainstPooledByHand: the same volleys in the same worlds, against a baseline that
// keeps rings of sound and impact objects made beforehand and plays them again (pooled by hand,
// no object made or destroyed); both must fire, strike and throw impacts alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/physics/bullet_physics.hpp"
#include "game/combat/ShootController.hpp"
#include "platform/audio.hpp"
#include "platform/class_state.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/registration.hpp"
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

// The wagons, and the turrets in front of them: with their ShootController, or bare (a muzzle and
// its flash) for the baseline to fire by hand.
struct Battle {
    struct Gun {
        eng::GameObject* turret;
        eng::GameObject* muzzle;
        eng::ParticleSystem* flash;
    };
    std::vector<Gun> guns;
};

Battle set_up_battle(eng::World& world, bool with_controllers, const std::shared_ptr<Sparks>& sparks,
                     const eng::ClipRef& gun, const eng::ClipRef& metal, const eng::ClipRef& wood,
                     const eng::ClipRef& concrete) {
    world.add_system(std::make_unique<eng::BulletPhysics>(world));
    Battle battle;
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
        battle.guns.push_back({&t, &muzzle, &flash});
        if (!with_controllers) continue;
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
    return battle;
}

Minute play_minute(const std::shared_ptr<Sparks>& sparks, const eng::ClipRef& gun, const eng::ClipRef& metal,
                   const eng::ClipRef& wood, const eng::ClipRef& concrete) {
    eng::ClassState::reset_all();
    eng::World world;
    set_up_battle(world, true, sparks, gun, metal, wood, concrete);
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

// What both sides did: every shot, every hit and every impact thrown.
struct Tally {
    long shots = 0, hits = 0, impacts = 0;
    bool operator==(const Tally&) const = default;
};

// The baseline: the same turrets fired from one behaviour, with the shot's and the hit's sound
// and the impact taken from rings made before the battle and played again. Each ring is as long
// as the most of its kind alive at once (a shot sound lives 1.5 s, a hit sound 0.3 s, an impact
// 2 s, with a shot every 0.1 s), so a replayed one has always finished.
class HandPooledGuns : public eng::Behaviour {
public:
    struct Gun {
        eng::Transform* muzzle = nullptr;
        eng::GameObject* vehicle = nullptr;
        eng::ParticleSystem* flash = nullptr;
        float wait = 0;
        std::vector<eng::AudioSource*> shot_sounds, hit_sounds;
        std::vector<eng::ParticleSystem*> impacts;
        std::size_t next_shot = 0, next_hit = 0, next_impact = 0;
    };
    std::vector<Gun> guns;
    eng::ClipRef gun_clip, metal_clip, wood_clip, concrete_clip;
    float firing_speed = 0.1f, range = 100;
    Tally tally;

    void physics_step() override {
        const float dt = world().fixed_delta_time();
        for (Gun& g : guns) {
            if (g.wait >= firing_speed) fire(g);
            g.wait += dt;
        }
    }

private:
    template <class T>
    static T& next_of(std::vector<T*>& ring, std::size_t& next) {
        T& item = *ring[next];
        next = (next + 1) % ring.size();
        return item;
    }
    void fire(Gun& g) {
        eng::physics::RayQuery query;
        query.origin = g.muzzle->position();
        query.direction = g.muzzle->forward();
        query.max_distance = range;
        query.ignore = g.vehicle;
        eng::RaycastHit hit;
        if (eng::physics::raycast(world(), query, hit) && hit.object) {
            eng::Transform& struck = hit.object->transform();
            const std::string& tag = hit.object->tag();
            eng::AudioSource& sound = next_of(g.hit_sounds, g.next_hit);
            sound.transform().set_position(struck.position());
            sound.volume = eng::random::range(0.3f, 0.5f);
            sound.pitch = eng::random::range(0.7f, 1.0f);
            sound.clip = ShootController::metal_group(tag)  ? metal_clip
                         : ShootController::wood_group(tag) ? wood_clip
                                                            : concrete_clip;
            sound.play();
            eng::ParticleSystem& impact = next_of(g.impacts, g.next_impact);
            impact.transform().set_position_and_rotation(struck.position(), struck.rotation());
            impact.play();
            ++tally.hits;
            ++tally.impacts;
        }
        eng::AudioSource& shot = next_of(g.shot_sounds, g.next_shot);
        shot.volume = eng::random::range(0.8f, 1.0f);
        shot.pitch = eng::random::range(0.8f, 1.0f);
        shot.play();
        g.flash->play();
        ++tally.shots;
        g.wait = 0;
    }
};

void arm_by_hand(eng::World& world, const Battle& battle, HandPooledGuns& guns) {
    constexpr std::size_t shot_ring = 16, hit_ring = 4, impact_ring = 21;
    eng::World::CreationBatch batch(world);
    auto sound = [&](const char* name, eng::Transform* parent, bool positioned) {
        auto& o = world.create_object(name, parent);
        auto& s = o.add_component<eng::AudioSource>();
        s.play_on_awake = false;
        s.spatial_blend = positioned ? 1.0f : 0.0f;
        s.rolloff = eng::AudioRolloff::linear;
        s.max_distance = positioned ? 50.0f : 60.0f;
        s.spread = positioned ? 0.0f : 360.0f;
        s.clip = guns.gun_clip;
        return &s;
    };
    for (const Battle::Gun& b : battle.guns) {
        HandPooledGuns::Gun g;
        g.muzzle = &b.muzzle->transform();
        g.vehicle = b.turret;
        g.flash = b.flash;
        for (std::size_t i = 0; i < shot_ring; ++i)
            g.shot_sounds.push_back(sound("ShootAudioObject", &b.turret->transform(), true));
        for (std::size_t i = 0; i < hit_ring; ++i)
            g.hit_sounds.push_back(sound("HitAudioObject", nullptr, false));
        for (std::size_t i = 0; i < impact_ring; ++i) {
            auto& p = world.create_object("Sparks").add_component<eng::ParticleSystem>();
            p.duration = 0.2f;
            p.play_on_awake = false;
            g.impacts.push_back(&p);
        }
        guns.guns.push_back(std::move(g));
    }
}

// The ShootController side's tally: the objects its shots made since the last look, by name.
class MadeObjects {
public:
    void take(const eng::World& world, Tally& tally) {
        const auto& objects = world.objects();
        std::size_t i = objects.size();
        while (i > 0 && objects[i - 1]->serial() > seen_) --i;
        for (; i < objects.size(); ++i) {
            const std::string& name = objects[i]->name();
            tally.shots += name == "ShootAudioObject";
            tally.hits += name == "HitAudioObject";
            tally.impacts += name == "Sparks";
            seen_ = objects[i]->serial();
        }
    }
    void skip(const eng::World& world) {
        if (!world.objects().empty()) seen_ = world.objects().back()->serial();
    }

private:
    std::uint64_t seen_ = 0;
};

// One firing cycle (0.1 s, five physics steps) of each side per sample, alternating, after 5 s
// of the battle on both: the created side's storage has settled by then.
void BM_FiringAgainstPooledByHand(benchmark::State& state) {
    auto sparks = std::make_shared<Sparks>();
    auto gun = clip("gun"), metal = clip("metal"), wood = clip("wood"), concrete = clip("concrete");
    eng::ClassState::reset_all();
    eng::World created, pooled;
    set_up_battle(created, true, sparks, gun, metal, wood, concrete);
    const Battle bare = set_up_battle(pooled, false, sparks, gun, metal, wood, concrete);
    auto& by_hand = pooled.create_object("Guns").add_component<HandPooledGuns>();
    by_hand.gun_clip = gun;
    by_hand.metal_clip = metal;
    by_hand.wood_clip = wood;
    by_hand.concrete_clip = concrete;
    arm_by_hand(pooled, bare, by_hand);
    constexpr int steps_per_cycle = 5;
    auto cycle = [&](eng::World& world) {
        for (int i = 0; i < steps_per_cycle; ++i) world.step(eng::World::physics_step_seconds);
    };
    for (int i = 0; i < 5 * steps_per_second / steps_per_cycle; ++i) {
        cycle(created);
        cycle(pooled);
    }
    MadeObjects made;
    made.skip(created);
    Tally created_tally;
    const Tally pooled_before = by_hand.tally;
    bench::interleaved_prepared(
        state, [] {}, [&] { cycle(pooled); }, [&] { made.take(created, created_tally); },
        [&] { cycle(created); });
    made.take(created, created_tally);
    Tally pooled_tally = by_hand.tally;
    pooled_tally.shots -= pooled_before.shots;
    pooled_tally.hits -= pooled_before.hits;
    pooled_tally.impacts -= pooled_before.impacts;
    std::printf(
        "created and destroyed: %ld shots, %ld hits, %ld impacts; pooled by hand: %ld shots, %ld hits, %ld "
        "impacts\n",
        created_tally.shots, created_tally.hits, created_tally.impacts, pooled_tally.shots, pooled_tally.hits,
        pooled_tally.impacts);
    state.counters["shots"] = static_cast<double>(created_tally.shots);
    state.counters["hits"] = static_cast<double>(created_tally.hits);
    if (!(created_tally == pooled_tally) || created_tally.shots == 0) {
        std::printf("MISMATCH: the two sides did not fire the same volleys\n");
        state.SkipWithError("the created and the hand-pooled volleys disagree");
    }
}
BENCHMARK(BM_FiringAgainstPooledByHand)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

ENG_TYPE(HandPooledGuns, );

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_FiringMinute/iterations:1", "", 1.2},
                                   {"BM_FiringAgainstPooledByHand/iterations:300", "", 1.6}});
}
