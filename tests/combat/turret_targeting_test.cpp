// Target choice, the distance and angle test, aiming, the return to rest, the target-lost
// sequence and the disable routine of the turret, in a world with real physics.
#include <climits>
#include <cmath>

#include "combat_fixture.hpp"

namespace {

using combat_test::CombatWorld;
using eng::vec3;

// Places tagged objects around a turret, steps the world and reads which target it remembers,
// which it has selected and whether it asks to fire. These are separate states: currentTarget can
// outlive a failed range or angle test, while selectedTarget requires passing it, and isTargeted
// can stay raised after the selection is gone. Tests about choice and aiming use a very long
// FiringSpeed, since a hit on an enemy would make the turret forget it. Tests about lost targets
// fire quickly, so that the last shot's 2 s wait is running.
class TurretTargeting : public CombatWorld {};

// Far was created after Near, and both are in range, so the later one wins at 60 units against 10.
// OutOfRange comes later still but fails the distance test, so it does not displace Far.
TEST_F(TurretTargeting, TheLaterEntryInSearchOrderWinsEvenWhenFarther) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 1000;
    target("Near", vec3(0, 0, 10), "Enemy");
    auto& far = target("Far", vec3(0, 0, 60), "Enemy");
    target("OutOfRange", vec3(0, 0, 140), "Enemy");
    steps();
    EXPECT_EQ(t.shooter->currentTarget.get(), &far);
    EXPECT_EQ(t.shooter->selectedTarget.get(), &far);
    EXPECT_TRUE(t.shooter->isTargeted);
}

TEST_F(TurretTargeting, TheLimitsOfRangeAndAnglePass) {
    struct Case {
        const char* what;
        vec3 position;
        bool engaged;  // passes the test: selected, fire request raised
        bool remembered;
    };
    const float r = 100;
    const float at_limit = glm::radians(30.0f), past_limit = glm::radians(30.5f);
    // Range decides whether an object is remembered at all; the angle decides whether a remembered
    // one is engaged. The object behind is thus kept as currentTarget without a fire request. Both
    // limits are inclusive.
    const Case cases[] = {
        {"exactly at rang, straight ahead", vec3(0, 0, r), true, true},
        {"just beyond rang", vec3(0, 0, r + 0.01f), false, false},
        {"exactly at shootAngle", vec3(std::sin(at_limit), 0, std::cos(at_limit)) * 50.0f, true, true},
        {"half a degree past shootAngle", vec3(std::sin(past_limit), 0, std::cos(past_limit)) * 50.0f, false, true},
        {"behind", vec3(0, 0, -20), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<eng::World>();
        physics = &world->add_system(std::make_unique<eng::BulletPhysics>(*world));
        auto t = turret(vec3(0), true);
        t.shooter->FiringSpeed = 1000;
        auto& enemy = target("Enemy", c.position, "Enemy");
        steps();
        EXPECT_EQ(t.shooter->isTargeted, c.engaged);
        EXPECT_EQ(t.shooter->selectedTarget.get(), c.engaged ? &enemy : nullptr);
        EXPECT_EQ(t.shooter->currentTarget.get(), c.remembered ? &enemy : nullptr);
        // A remembered target that fails the test is looked for again a second later.
        EXPECT_EQ(t.shooter->is_invoking("CheckEnemyDistance"), c.remembered && !c.engaged);
    }
}

TEST_F(TurretTargeting, NpcTurretsLookForCapitalPPlayerOnly) {
    auto t = turret(vec3(0), true);
    t.shooter->IsThisNPC = true;
    t.shooter->FiringSpeed = 1000;
    target("EnemyCar", vec3(0, 0, 30), "Enemy");
    // This one is nearer than the enemy car and well in range, but its lower-case tag must not
    // match.
    target("PlayerRoot", vec3(0, 0, 20), "player");
    steps();
    EXPECT_FALSE(t.shooter->currentTarget);
    auto& hitbox = target("Hitbox", vec3(0, 0, 10), "Player");
    steps();
    EXPECT_EQ(t.shooter->selectedTarget.get(), &hitbox);
}

TEST_F(TurretTargeting, GunsAndMuzzleTurnBySphericalInterpolationEachOnItsOwn) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 1000;
    // Moving the gun one unit aside gives it a different direction to the enemy than the muzzle
    // has, so a rotation computed once and shared by both would fail.
    t.gun->transform().set_position(vec3(1, 0, 0));
    auto& enemy = target("Enemy", vec3(10, 0, 40), "Enemy");
    steps();
    // A turning speed of 0.5 over a 0.02 s step covers 1 percent of the remaining turn. Both parts
    // start at the identity, so the first step is a slerp from there.
    const float factor = 0.5f * 0.02f;
    auto expected = [&](vec3 from) {
        return eng::math::slerp(eng::math::identity(), eng::math::look_rotation(enemy.transform().position() - from), factor);
    };
    EXPECT_TRUE(eng::math::rotation_equals(t.gun->transform().rotation(), expected(vec3(1, 0, 0))));
    EXPECT_TRUE(eng::math::rotation_equals(t.muzzle->transform().rotation(), expected(vec3(0))));
    // Many steps later the guns point at the target without overshooting.
    steps(2000);
    vec3 aim = glm::normalize(enemy.transform().position() - t.muzzle->transform().position());
    EXPECT_GT(glm::dot(t.muzzle->transform().forward(), aim), 0.999f);
}

TEST_F(TurretTargeting, WithoutRotationObjectsTheMuzzleIsNotTurned) {
    // The last argument leaves out the rotation objects. Choosing a target and raising the request
    // must still work without them.
    auto t = turret(vec3(0), true, false);
    t.shooter->FiringSpeed = 1000;
    target("Enemy", vec3(5, 0, 40), "Enemy");
    steps(10);
    EXPECT_TRUE(t.shooter->isTargeted);
    EXPECT_TRUE(eng::math::rotation_equals(t.muzzle->transform().rotation(), eng::math::identity()));
}

TEST_F(TurretTargeting, ADestroyedTargetSendsTheGunsBackToTheWorldsOrientation) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 1000;
    auto& enemy = target("Enemy", vec3(20, 0, 40), "Enemy");
    steps(100);
    // A copy is taken while the enemy exists, as the measure for whether the guns have begun to
    // turn back.
    const eng::quat aimed = t.gun->transform().rotation();
    ASSERT_FALSE(eng::math::rotation_equals(aimed, eng::math::identity()));
    world->destroy(enemy);
    steps(2);  // the destroy takes effect at the end of the first
    EXPECT_FALSE(t.shooter->selectedTarget);
    EXPECT_LT(eng::math::angle(t.gun->transform().rotation(), eng::math::identity()), eng::math::angle(aimed, eng::math::identity()));
    // The return is gradual too, so it needs many steps before defaultRotation reports that it has
    // finished.
    steps(1500);
    EXPECT_TRUE(t.shooter->defaultRotation);
    // At rest the guns stop being turned.
    const eng::quat rest = t.gun->transform().rotation();
    steps(10);
    // Exact equality is intended: even a tiny further slerp would show up here.
    EXPECT_EQ(t.gun->transform().rotation(), rest);
}

TEST_F(TurretTargeting, ATargetThatLeavesRangeIsHeldUntilTheLastShotsSequenceEnds) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 0.1f;
    // Without a collider the shots miss, so no hit makes the turret forget it.
    auto& enemy = object("Enemy", vec3(0, 0, 40), "Enemy");
    // At 0.6 s with a shot every 0.1 s, several shots have been fired and their target-lost waits
    // are pending.
    steps(30);
    ASSERT_TRUE(t.shooter->isTargeted);
    const int shots_before = t.flash->play_count();
    ASSERT_GT(shots_before, 0);
    enemy.transform().set_position(vec3(0, 0, 300));
    // One step is enough to drop the selection, while the remembered target and the fire request
    // remain.
    steps();
    EXPECT_EQ(t.shooter->currentTarget.get(), &enemy) << "the remembered target stays";
    EXPECT_FALSE(t.shooter->selectedTarget);
    // Read after the step that lost the target, so the final comparison covers the whole time of
    // holding. A destroyed target sends the guns back to rest; one that is merely out of range
    // does not.
    const eng::quat held = t.gun->transform().rotation();
    // Firing goes on for up to 2 s after the last shot that saw the target, then stops.
    steps(40);
    EXPECT_TRUE(t.shooter->isTargeted);
    EXPECT_GT(t.flash->play_count(), shots_before);
    // With the 40 steps before, this is 4.8 s, well past the 2 s wait of the last shot that saw
    // the enemy.
    steps(200);
    EXPECT_FALSE(t.shooter->isTargeted);
    const int shots = t.flash->play_count();
    steps(100);
    EXPECT_EQ(t.flash->play_count(), shots);
    EXPECT_EQ(t.gun->transform().rotation(), held) << "holding keeps the guns where they were";
}

TEST_F(TurretTargeting, ManualModeNeverChoosesATargetNorTurns) {
    auto t = turret(vec3(0), false);
    // The enemy stands about 9.5 degrees off the forward line and in range, so an automatic turret
    // would select it and turn.
    target("Enemy", vec3(5, 0, 30), "Enemy");
    steps(50);
    EXPECT_FALSE(t.shooter->currentTarget);
    EXPECT_FALSE(t.shooter->isTargeted);
    EXPECT_TRUE(eng::math::rotation_equals(t.gun->transform().rotation(), eng::math::identity()));
    EXPECT_EQ(t.flash->play_count(), 0);
}

TEST_F(TurretTargeting, DisablingSwitchesTheGunOffAndStopsWaitingSequences) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 0.1f;
    auto& gun_model = object("GunModel", vec3(0));
    t.shooter->GunGameObjectForDisable = gun_model;
    target("Enemy", vec3(0, 0, 40), "Enemy");
    steps(30);
    ASSERT_TRUE(t.shooter->isTargeted);
    t.shooter->set_enabled(false);
    // The gun model goes off within the call itself; no step runs in between.
    EXPECT_FALSE(gun_model.active_self());
    // Four seconds outlast the 2 s target-lost wait. The request left standing shows that
    // disabling cancelled the waiting sequence instead of letting it finish.
    steps(200);
    EXPECT_TRUE(t.shooter->isTargeted) << "no target-lost sequence was left to clear the request";
    // A destroyed object to switch off is skipped.
    world->destroy(gun_model);
    steps();
    // Enabling first is needed so that the second disable runs its routine again, now with the gun
    // model gone.
    t.shooter->set_enabled(true);
    t.shooter->set_enabled(false);
    EXPECT_FALSE(t.shooter->enabled());
}

TEST_F(TurretTargeting, FrozenTimeHoldsTargetLostSequencesAndDelayedChoices) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 0.1f;
    auto& enemy = target("Enemy", vec3(0, 0, 40), "Enemy");
    steps(30);
    enemy.transform().set_position(vec3(0, 0, 300));
    steps();
    world->set_time_scale(0);
    // Five seconds of frames pass at time scale 0, longer than the target-lost wait and the
    // one-second delay of the next choice, so either would have run out on unscaled time.
    for (int i = 0; i < 300; ++i) world->step(1.0 / 60);
    EXPECT_TRUE(t.shooter->isTargeted);
    EXPECT_TRUE(t.shooter->is_invoking("CheckEnemyDistance"));
    world->set_time_scale(1);
    // Three seconds of moving time let the held wait finish.
    steps(150);
    EXPECT_FALSE(t.shooter->isTargeted);
}

// The shared search answers as a full scan would, through moves, switches and destruction.
TEST_F(TurretTargeting, SharedTagSearchAnswersAsAFullScan) {
    std::vector<eng::GameObject*> enemies;
    for (int i = 0; i < 300; ++i)
        enemies.push_back(&object("E" + std::to_string(i), vec3(static_cast<float>(i % 37) * 7, 0, static_cast<float>(i / 37) * 11), "Enemy"));
    // Members riding on a carrier move only through their parent's moves.
    auto& carrier = object("Carrier", vec3(100, 0, 50), "Untagged");
    for (int i = 0; i < 40; ++i) {
        auto& rider = object("Rider" + std::to_string(i), vec3(0), "Enemy");
        rider.transform().set_parent(&carrier.transform(), false);
        rider.transform().set_local_position(vec3(static_cast<float>(i % 8) * 3, 0, static_cast<float>(i / 8) * 3));
    }
    eng::random::seed(11);
    for (int round = 0; round < 60; ++round) {
        eng::TaggedList list = world->tagged("Enemy");
        EXPECT_EQ(list, world->tagged("Enemy")) << "unchanged sets share one list";
        std::vector<eng::GameObject*> literal = world->find_all_with_tag("Enemy");
        ASSERT_EQ(list->size(), literal.size());
        for (int probe = 0; probe < 60; ++probe) {
            vec3 at(eng::random::range(-50.0f, 300.0f), 0.37f, eng::random::range(-50.0f, 150.0f));
            float radius = eng::random::range(0.0f, 120.0f);
            // Every third probe reaches exactly to one member, every third stops an ulp short of it:
            // the grid's squared test must round as the distance does.
            if (probe % 3 != 0) {
                auto* member = literal[static_cast<std::size_t>(eng::random::range(0, static_cast<int>(literal.size())))];
                radius = eng::math::distance(at, member->transform().position());
                if (probe % 3 == 2) radius = std::nextafter(radius, 0.0f);
            }
            int expected = -1;
            for (std::size_t i = 0; i < literal.size(); ++i)
                if (eng::math::distance(at, literal[i]->transform().position()) <= radius) expected = static_cast<int>(i);
            ASSERT_EQ(list->last_within(at, radius), expected) << "round " << round;
        }
        // Move some, switch some off and on, re-tag and destroy a few.
        for (int k = 0; k < 30; ++k) {
            auto* e = enemies[static_cast<std::size_t>(eng::random::range(0, static_cast<int>(enemies.size())))];
            if (!e->destroyed()) e->transform().translate(vec3(eng::random::range(-5.0f, 5.0f), 0, eng::random::range(-5.0f, 5.0f)));
        }
        carrier.transform().translate(vec3(eng::random::range(-15.0f, 15.0f), 0, eng::random::range(-15.0f, 15.0f)));
        if (round % 2 == 0) carrier.transform().rotate(vec3(0, 30, 0));
        if (round % 3 == 0) enemies[static_cast<std::size_t>(round)]->set_active(!enemies[static_cast<std::size_t>(round)]->active_self());
        if (round % 5 == 1) enemies[static_cast<std::size_t>(round + 100)]->set_tag("Wood");
        if (round % 7 == 2) world->destroy(*enemies[static_cast<std::size_t>(round + 200)]);
        if (round % 4 == 3) object("Late" + std::to_string(round), vec3(static_cast<float>(round), 0, 0), "Enemy");
        steps();
    }
}

// The search answers as a full scan would while members jump across many cells at once, leave
// the grid's bounds far behind and come back, sit at positions that are not numbers, ride a
// parent that jumps, and few or nearly all of them move in a step; and whatever index it is
// handed to try first, in range or not, inside the list or not.
TEST_F(TurretTargeting, SharedTagSearchFollowsLongMovesAndTakesAnyHint) {
    std::vector<eng::GameObject*> enemies;
    for (int i = 0; i < 200; ++i)
        enemies.push_back(&object("E" + std::to_string(i), vec3(static_cast<float>(i % 20) * 50, 0, static_cast<float>(i / 20) * 100), "Enemy"));
    auto& carrier = object("Carrier", vec3(400, 0, 400), "Untagged");
    for (int i = 0; i < 20; ++i) {
        auto& rider = object("Rider" + std::to_string(i), vec3(0), "Enemy");
        rider.transform().set_parent(&carrier.transform(), false);
        rider.transform().set_local_position(vec3(static_cast<float>(i % 5) * 4, 0, static_cast<float>(i / 5) * 4));
    }
    const eng::TaggedList list = world->tagged("Enemy");
    const std::vector<eng::GameObject*> literal = world->find_all_with_tag("Enemy");
    ASSERT_EQ(list->size(), literal.size());
    const int size = static_cast<int>(literal.size());
    eng::random::seed(5);
    auto anywhere = [] { return vec3(eng::random::range(-100.0f, 1100.0f), 0, eng::random::range(-100.0f, 1100.0f)); };
    for (int round = 0; round < 80; ++round) {
        if (round % 2 == 0) {
            // Nearly all move, most of them a long way.
            for (auto* e : enemies) e->transform().set_position(anywhere());
        } else {
            for (int k = 0; k < 3; ++k) enemies[static_cast<std::size_t>(eng::random::range(0, 200))]->transform().set_position(anywhere());
        }
        // One far outside the rest, then back among them; one that is not a number for a while.
        enemies[7]->transform().set_position(round % 4 == 1 ? vec3(1e5f, 0, -1e5f) : anywhere());
        enemies[150]->transform().set_position(round % 10 < 3 ? vec3(NAN, 0, NAN) : anywhere());
        enemies[151]->transform().set_position(round % 10 == 4 ? vec3(INFINITY, 0, 5) : anywhere());
        carrier.transform().set_position(round % 3 == 0 ? anywhere() : vec3(-5000, 0, 300));
        for (int probe = 0; probe < 40; ++probe) {
            const vec3 at = anywhere();
            // Now and then a reach far past the grid's cells, which makes it over.
            const float radius = probe % 13 == 0 ? 3000.0f : eng::random::range(0.0f, 150.0f);
            int expected = -1, first = -1;
            for (int i = 0; i < size; ++i)
                if (eng::math::distance(at, literal[static_cast<std::size_t>(i)]->transform().position()) <= radius) {
                    expected = i;
                    if (first < 0) first = i;
                }
            const int hints[] = {-1, expected, first, eng::random::range(0, size), size, INT_MAX, -7};
            for (int hint : hints)
                ASSERT_EQ(list->last_within(at, radius, hint), expected) << "round " << round << ", probe " << probe << ", hint " << hint;
        }
    }
}

// A turret tries its last target first: a later entry that comes into range still takes over,
// and when that one leaves, the earlier one in range is chosen again.
TEST_F(TurretTargeting, AHeldTargetGivesWayToALaterEntryAndComesBackAfterIt) {
    auto t = turret(vec3(0), true);
    t.shooter->FiringSpeed = 1000;
    // Enough members for the grid; all far out of range but two.
    for (int i = 0; i < 40; ++i) target("Far" + std::to_string(i), vec3(500 + static_cast<float>(i) * 10, 0, 500), "Enemy");
    auto& early = target("Early", vec3(0, 0, 30), "Enemy");
    for (int i = 0; i < 10; ++i) target("Farther" + std::to_string(i), vec3(-600, 0, static_cast<float>(i) * 10), "Enemy");
    auto& late = target("Late", vec3(0, 0, 400), "Enemy");
    struct Step {
        const char* what;
        vec3 early_at, late_at;
        eng::GameObject* chosen;
    };
    const Step sequence[] = {
        {"only the early one in range", vec3(0, 0, 30), vec3(0, 0, 400), &early},
        {"the late one comes into range", vec3(0, 0, 30), vec3(5, 0, 60), &late},
        {"the late one leaves again", vec3(0, 0, 30), vec3(0, 0, 400), &early},
        {"both out of range: the last choice holds", vec3(0, 0, 300), vec3(0, 0, 400), &early},
        {"the late one alone comes back", vec3(0, 0, 300), vec3(0, 0, 90), &late},
        {"the early one joins it", vec3(0, 0, 20), vec3(0, 0, 90), &late},
    };
    for (const Step& s : sequence) {
        SCOPED_TRACE(s.what);
        early.transform().set_position(s.early_at);
        late.transform().set_position(s.late_at);
        steps();
        EXPECT_EQ(t.shooter->currentTarget.get(), s.chosen);
    }
}

}  // namespace
