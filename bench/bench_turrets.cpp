// 200 automatic turrets among 2,000 enemies that move every physics step: the turret's own step
// (shared tag search, target choice from a grid, the distance test, then the angle cosine,
// aiming) against a naive turret in a twin world that follows the algorithm literally: a fresh
// tag search copied into its target list and a full distance scan per turret, the angle in
// degrees. Both worlds step alike; after every step the two must have chosen the same
// currentTarget and selectedTarget for every turret, or the benchmark fails. Target: the
// turrets' step at most a tenth of the naive one. Prints the microseconds per step of both.
//
// Beside it, the turrets' search alone against the best plain scan of the same targets: one
// shared target list per step, the enemies' positions copied once into a flat array, then for
// each turret a squared-distance test over that array with the same tie rule (the last enemy in
// range in list order wins; none in range keeps the previous choice) and no allocation. The
// enemies move by hand between samples, so every sample pays the turrets' grid update; both
// must choose the same enemy for every turret, or the benchmark fails. Target: the search at
// most a twentieth of the scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "game/combat/ShootController.hpp"
#include "platform/class_state.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

// With these sizes a naive step makes 200 x 2000 = 400,000 distance tests. A range of 100 on a
// 1600 x 1600 field covers about 1.2% of it, so a turret away from the edges has roughly 25
// enemies in range.
constexpr int turret_count = 200;
constexpr int enemy_count = 2000;
constexpr float field_size = 1600;

// Drives an enemy round a small circle of its own, the same way in both worlds.
class CircleMover : public eng::Behaviour {
public:
    eng::vec3 centre{0};
    float radius = 20, rate = 0.5f, phase = 0;
    void physics_step() override {
        // The angle advances by the fixed step and not by wall time, so enemies with equal
        // starting values stay at equal positions in both worlds however long a step takes.
        phase += rate * world().fixed_delta_time();
        transform().set_position(centre + eng::vec3(std::cos(phase), 0, std::sin(phase)) * radius);
    }
};
ENG_TYPE(CircleMover, )

// The turret's targeting half, literally: a fresh search and a full scan every step.
class NaiveTurret : public eng::Behaviour {
public:
    float rang = 100, shootAngle = 30, rotationSpeed = 0.5f;
    std::vector<eng::ObjectRef> targets;
    eng::ObjectRef currentTarget, selectedTarget;
    bool isTargeted = false, defaultRotation = false;
    std::vector<eng::ObjectRef> RotationObjects;
    eng::ObjectRef bulletSpwanPoint;

    // The last enemy in list order within range wins, not the nearest: at distances 40, 90 and 120
    // with a range of 100, the second is chosen. If none is in range, currentTarget keeps its
    // earlier value and that is returned, so the caller has to test the result again.
    eng::ObjectRef CheckEnemyDistance() {
        for (auto& t : targets)
            if (t && eng::math::distance(transform().position(), t->transform().position()) <= rang) currentTarget = t;
        return currentTarget;
    }
    // Drops the return value to give the registration below a void method. The string passed to
    // invoke must match the name registered there.
    void check_call() { CheckEnemyDistance(); }
    void physics_step() override {
        targets.clear();
        for (eng::GameObject* o : world().find_all_with_tag("Enemy")) targets.emplace_back(o);
        selectedTarget = CheckEnemyDistance();
        if (eng::GameObject* target = selectedTarget.get()) {
            if (ShootController::in_reach_literal(transform().position(), transform().forward(), target->transform().position(),
                                                  rang, shootAngle)) {
                isTargeted = true;
                defaultRotation = false;
                // The fraction applies to the angle still left, so the turn slows as it nears the
                // target. Gun and muzzle each aim from their own position.
                const float t = rotationSpeed * world().fixed_delta_time();
                const eng::vec3 aim = target->transform().position();
                for (auto* r : {&RotationObjects[0]->transform(), &bulletSpwanPoint->transform()})
                    r->set_rotation(eng::math::slerp(r->rotation(), eng::math::look_rotation(aim - r->position()), t));
            } else {
                // Only selectedTarget is emptied. currentTarget stays, so the next scan may offer
                // the same enemy again, and the comparison between the worlds sees both values.
                selectedTarget = {};
                invoke("CheckEnemyDistance", 1.0f);
            }
        } else if (!defaultRotation) {
            // Reached only when the scan returned nothing, which a remembered currentTarget
            // prevents. Easing back to identity stops once the gun gets there, until another
            // engagement clears defaultRotation.
            const float t = world().fixed_delta_time();
            auto& muzzle = bulletSpwanPoint->transform();
            auto& gun = RotationObjects[0]->transform();
            muzzle.set_rotation(eng::math::slerp(muzzle.rotation(), eng::math::identity(), t));
            gun.set_rotation(eng::math::slerp(gun.rotation(), eng::math::identity(), t));
            if (eng::math::rotation_equals(gun.rotation(), eng::math::identity())) defaultRotation = true;
        }
    }
};
ENG_TYPE(NaiveTurret, t.op("CheckEnemyDistance", &NaiveTurret::check_call);)

struct Twin {
    eng::World world;
    // Non-owning pointers in creation order, so index i means the same turret in both twins.
    std::vector<eng::Behaviour*> turrets;

    explicit Twin(bool naive) {
        // The fixed seed makes the twins identical only while both draw the same numbers in the
        // same order. Every draw therefore comes before the naive branch; one added inside it
        // would shift all later turrets.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> spread(0, field_size), unit(0, 1);
        eng::World::CreationBatch batch(world);
        for (int i = 0; i < enemy_count; ++i) {
            auto& e = world.create_object("Enemy" + std::to_string(i));
            e.set_tag("Enemy");
            auto& m = e.add_component<CircleMover>();
            m.centre = {spread(random), 0, spread(random)};
            // Radius runs from 5 to 35 and rate from 0.2 to 1.2 radians per second, so the fastest
            // enemy moves at about 42 units per second.
            m.radius = 5 + 30 * unit(random);
            m.rate = 0.2f + unit(random);
            m.phase = 6.2832f * unit(random);
            e.transform().set_position(m.centre);
        }
        for (int i = 0; i < turret_count; ++i) {
            auto& o = world.create_object("Turret" + std::to_string(i));
            o.transform().set_position({spread(random), 1, spread(random)});
            o.transform().set_rotation(eng::math::euler({0, 360 * unit(random), 0}));
            auto& gun = world.create_object("Gun", &o.transform());
            auto& muzzle = world.create_object("Muzzle", &o.transform());
            if (naive) {
                auto& n = o.add_component<NaiveTurret>();
                n.RotationObjects = {gun};
                n.bulletSpwanPoint = muzzle;
                turrets.push_back(&n);
            } else {
                auto& s = o.add_component<ShootController>();
                s.AutoShootingMode = true;
                s.FiringSpeed = 1e9f;  // targeting only: StartShoot never fires
                s.RotationObjects = {gun};
                s.bulletSpwanPoint = muzzle;
                turrets.push_back(&s);
            }
        }
    }

    // Returns currentTarget first and selectedTarget second, null where empty. The static_cast
    // relies on the constructor storing only the two turret types.
    std::pair<const eng::GameObject*, const eng::GameObject*> choice(std::size_t i) const {
        if (auto* s = dynamic_cast<ShootController*>(turrets[i])) return {s->currentTarget.get(), s->selectedTarget.get()};
        auto* n = static_cast<NaiveTurret*>(turrets[i]);
        return {n->currentTarget.get(), n->selectedTarget.get()};
    }
};

// Pointers from separate worlds can't be compared, so serials stand in for them. No target becomes
// 0, which lets two empty choices match.
std::uint64_t serial(const eng::GameObject* o) { return o ? o->serial() : 0; }

void BM_TurretStep(benchmark::State& state) {
    eng::ClassState::reset_all();
    Twin fast(false), naive(true);
    using clock = std::chrono::steady_clock;
    std::vector<double> fast_us, naive_us;
    auto timed = [](eng::World& w) {
        auto start = clock::now();
        w.step(eng::World::physics_step_seconds);
        return std::chrono::duration<double, std::micro>(clock::now() - start).count();
    };
    bool naive_first = true;
    long steps = 0, engaged = 0, mismatches = 0;
    for (auto _ : state) {
        if (naive_first) {
            naive_us.push_back(timed(naive.world));
            fast_us.push_back(timed(fast.world));
        } else {
            fast_us.push_back(timed(fast.world));
            naive_us.push_back(timed(naive.world));
        }
        naive_first = !naive_first;
        ++steps;
        // The comparison lies outside both stopwatches but inside the library's iteration, so the
        // library's own time includes it and both steps. Only the counters give the separate
        // costs.
        for (std::size_t i = 0; i < fast.turrets.size(); ++i) {
            auto [fc, fs] = fast.choice(i);
            auto [nc, ns] = naive.choice(i);
            if (serial(fc) != serial(nc) || serial(fs) != serial(ns)) ++mismatches;
            engaged += fs != nullptr;
        }
    }
    // Returning before the counters are set leaves no ratio, which an unfiltered run reports as a
    // missed target.
    if (mismatches) {
        state.SkipWithError("the turrets and the naive baseline chose different targets");
        std::printf("MISMATCH: %ld turret-steps chose differently from the naive baseline\n", mismatches);
        return;
    }
    // Takes a copy because nth_element reorders its input, and needs at least one sample. For 500
    // samples it picks index 250, the upper of the two middle values.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double f = median(fast_us), n = median(naive_us);
    state.counters["turrets_us_per_step"] = f;
    state.counters["naive_us_per_step"] = n;
    state.counters["ratio"] = n > 0 ? f / n : 0;
    state.counters["engaged_per_step"] = static_cast<double>(engaged) / static_cast<double>(std::max(1L, steps));
    std::printf("turrets: %.1f us per step, naive baseline: %.1f us per step, %ld steps compared, same choices\n", f, n,
                steps);
}
BENCHMARK(BM_TurretStep)->Unit(benchmark::kMillisecond)->Iterations(500);

// The greatest float whose square root rounds to at most `radius`: `squared <= limit` then
// decides exactly as `distance <= radius` does, without the root.
float squared_limit(float radius) {
    float limit = radius * radius;
    while (std::sqrt(limit) > radius) limit = std::nextafter(limit, 0.0f);
    while (std::sqrt(std::nextafter(limit, INFINITY)) <= radius) limit = std::nextafter(limit, INFINITY);
    return limit;
}

// The plain scan's state, kept between steps: its buffers are reused, never reallocated.
struct PlainScan {
    std::vector<eng::vec3> enemies;         // this step's positions, in the shared list's order
    std::vector<eng::vec3> turret_at;       // turrets stand still
    std::vector<float> limit;               // squared range per turret
    std::vector<const eng::GameObject*> chosen;  // per turret, kept while nothing is in range

    void step(eng::World& world) {
        eng::TaggedList list = world.tagged("Enemy");
        const std::size_t n = list->size();
        enemies.resize(n);
        for (std::size_t i = 0; i < n; ++i) enemies[i] = (*list)[i]->transform().position();
        for (std::size_t t = 0; t < turret_at.size(); ++t) {
            const eng::vec3 own = turret_at[t];
            const float within = limit[t];
            std::ptrdiff_t best = -1;
            for (std::size_t i = 0; i < n; ++i) {
                const float dx = own.x - enemies[i].x, dy = own.y - enemies[i].y, dz = own.z - enemies[i].z;
                if (dx * dx + dy * dy + dz * dz <= within) best = static_cast<std::ptrdiff_t>(i);
            }
            if (best >= 0) chosen[t] = (*list)[static_cast<std::size_t>(best)];
        }
    }
};

void BM_TurretSearchAgainstPlainScan(benchmark::State& state) {
    eng::ClassState::reset_all();
    Twin twin(false);
    std::vector<ShootController*> turrets;
    PlainScan scan;
    for (eng::Behaviour* b : twin.turrets) {
        auto* s = static_cast<ShootController*>(b);
        turrets.push_back(s);
        scan.turret_at.push_back(s->transform().position());
        scan.limit.push_back(squared_limit(s->rang));
    }
    scan.chosen.assign(turrets.size(), nullptr);
    std::vector<CircleMover*> movers;
    for (eng::GameObject* o : twin.world.find_all_with_tag("Enemy")) movers.push_back(o->get_component<CircleMover>());
    const float dt = eng::World::physics_step_seconds;

    using clock = std::chrono::steady_clock;
    auto timed = [](auto&& fn) {
        auto start = clock::now();
        fn();
        return std::chrono::duration<double, std::micro>(clock::now() - start).count();
    };
    auto turrets_search = [&] {
        for (ShootController* s : turrets) {
            s->refresh_targets();
            s->CheckEnemyDistance();
        }
    };
    std::vector<double> search_us, scan_us;
    bool scan_first = true;
    long steps = 0, mismatches = 0, chosen = 0;
    for (auto _ : state) {
        for (CircleMover* m : movers) {
            m->phase += m->rate * dt;
            m->transform().set_position(m->centre + eng::vec3(std::cos(m->phase), 0, std::sin(m->phase)) * m->radius);
        }
        if (scan_first) {
            scan_us.push_back(timed([&] { scan.step(twin.world); }));
            search_us.push_back(timed(turrets_search));
        } else {
            search_us.push_back(timed(turrets_search));
            scan_us.push_back(timed([&] { scan.step(twin.world); }));
        }
        scan_first = !scan_first;
        ++steps;
        for (std::size_t t = 0; t < turrets.size(); ++t) {
            mismatches += turrets[t]->currentTarget.get() != scan.chosen[t];
            chosen += scan.chosen[t] != nullptr;
        }
    }
    if (mismatches) {
        state.SkipWithError("the turrets' search and the plain scan chose different targets");
        std::printf("MISMATCH: %ld turret-steps chose differently from the plain scan\n", mismatches);
        return;
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double f = median(search_us), p = median(scan_us);
    state.counters["search_us_per_step"] = f;
    state.counters["scan_us_per_step"] = p;
    state.counters["ratio"] = p > 0 ? f / p : 0;
    state.counters["chosen_per_step"] = static_cast<double>(chosen) / static_cast<double>(std::max(1L, steps));
    std::printf("turrets' search: %.1f us per step, plain scan: %.1f us per step, %ld steps compared, same choices\n", f,
                p, steps);
}
BENCHMARK(BM_TurretSearchAgainstPlainScan)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_TurretSearchAgainstPlainScan/iterations:500", "", 0.05},
                                                {"BM_TurretStep/iterations:500", "", 0.1}});
}
