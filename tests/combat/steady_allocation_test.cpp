// Firing in the steady state asks the heap for nothing: every shot's sound object, every hit's
// sound and impact object and the turrets' sequences and timed calls are still created and
// destroyed on their timers, in storage that the destroyed ones left behind.
#include "app/allocation_count.hpp"
#include "combat_fixture.hpp"

namespace {

using combat_test::CombatWorld;
using eng::vec3;

class SteadyFiring : public CombatWorld {
protected:
    // Heap requests over `steps` physics steps, one frame each.
    std::uint64_t allocations_over(int steps_run) {
        const std::uint64_t before = app::AllocationCount::now();
        steps(steps_run);
        return app::AllocationCount::now() - before;
    }
};

TEST_F(SteadyFiring, VolleysCostNoAllocationOnceTheLongestLivedEffectsHaveCycled) {
    ASSERT_TRUE(app::AllocationCount::counting) << "this test binary counts heap requests";
    struct Case {
        const char* what;
        bool automatic;          // aims itself: target-lost sequences, distance checks by timed call
        const char* struck_tag;  // nullptr: nothing to hit, every shot misses
    };
    const Case cases[] = {
        {"held fire at a wagon", false, "Train"},
        {"turrets that aim at enemies", true, "Enemy"},
        {"held fire at a wooden crate", false, "Wood"},
        {"held fire at nothing", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::ClassState::reset_all();
        world = std::make_unique<eng::World>();
        physics = &world->add_system(std::make_unique<eng::BulletPhysics>(*world));
        std::vector<combat_test::Turret> turrets;
        for (int i = 0; i < 6; ++i) {
            // Far enough apart that each turret reaches its own target only.
            const vec3 at(static_cast<float>(i) * 40, 0, 0);
            auto t = turret(at, c.automatic);
            t.shooter->FiringSpeed = 0.1f;
            t.shooter->rang = 25;
            t.shooter->shootAngle = 30;
            if (!c.automatic) t.shooter->Shooting_Button_Down();
            // Enemies never die here: the volleys go on at the same pace throughout.
            if (c.struck_tag) target("Target", at + vec3(0, 0, 20), c.struck_tag, c.automatic ? 1000000 : 0);
            turrets.push_back(t);
        }
        // Shot sounds live 1.5 s, hit sounds 0.3 s, impacts 2 s: after 4 s every kind has been
        // destroyed many times over and the world holds as many as it ever will.
        steps(200);
        const int shots_before = turrets.front().flash->play_count();
        EXPECT_EQ(allocations_over(250), 0u);
        // The turrets kept firing all along, and their effects still come and go on their timers.
        EXPECT_GE(turrets.front().flash->play_count() - shots_before, 40);
        EXPECT_GT(count_named("ShootAudioObject"), 0);
        if (c.struck_tag) {
            EXPECT_GT(count_named("HitAudioObject"), 0);
        }
    }
}

}  // namespace
