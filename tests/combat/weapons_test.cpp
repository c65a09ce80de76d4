// The weapon package: rockets and mortar shells fly as swept rays, deliver damage records on a
// hit or in their blast, and launchers fire by themselves at tagged objects in range.
#include "combat_fixture.hpp"
#include "platform/weapons.hpp"

namespace {

using combat_test::CombatWorld;
using eng::vec3;

// Fires launchers at receivers placed at known distances and reads the damage, the shot count and
// the projectiles left after enough steps for the flight. Most tests call fire or fire_at
// themselves; one sets a target tag and lets the launcher choose its moments. The launcher rides
// on a damageable object, so a shell that struck its own carrier would show in that object's hit
// points.
class Weapons : public CombatWorld {
protected:
    eng::WeaponLauncher& launcher_at(vec3 position) {
        auto& car = target("Launcher", position, "Enemy", 50);
        eng::World::CreationBatch batch(*world);
        return car.add_component<eng::WeaponLauncher>();
    }
};

TEST_F(Weapons, ARocketStrikesTheFirstReceiverOnItsPath) {
    auto& launcher = launcher_at(vec3(0));
    launcher.damage = 7;
    // The launcher's car stands in a level with its targets; the shooter is the car.
    auto& level = object("Level", vec3(0));
    launcher.game_object().transform().set_parent(&level.transform());
    auto& near = target("Near", vec3(0, 0, 20), "Player", 30);
    auto& behind = target("Behind", vec3(0, 0, 30), "Player", 30);
    near.transform().set_parent(&level.transform());
    steps();
    launcher.fire_at(near.transform().position());
    // The rocket has 1.2 s to arrive. Near drops from 30 to 23, and Behind, 10 units further on
    // the same line, shows that the rocket stops at its first hit.
    steps(60);
    EXPECT_EQ(near.get_component<DamageManager>()->HP, 23);
    EXPECT_EQ(near.get_component<DamageManager>()->LatestHit.get(), &launcher.game_object());
    EXPECT_EQ(behind.get_component<DamageManager>()->HP, 30);
    EXPECT_EQ(launcher.game_object().get_component<DamageManager>()->HP, 50) << "never its own launcher";
    EXPECT_EQ(count_named("Projectile"), 0) << "spent";
}

TEST_F(Weapons, AMortarShellLandsOnTheAimedPointAndItsBlastReachesEveryReceiverWithin) {
    auto& launcher = launcher_at(vec3(0));
    launcher.gravity = 9.81f;
    launcher.flight_seconds = 2;
    launcher.damage = 5;
    // Beside is 4 units from the aimed point and Far is 20, so the radius separates them. Both
    // receivers inside lose the full 5, with no falloff by distance.
    launcher.explosion_radius = 6;
    target("Ground", vec3(0, -1.5f, 40), "Untagged").transform().set_local_scale(vec3(100, 1, 100));
    auto& aimed = target("Aimed", vec3(0, 0, 40), "Player", 20);
    auto& beside = target("Beside", vec3(4, 0, 40), "Enemy", 20);
    auto& far = target("Far", vec3(20, 0, 40), "Enemy", 20);
    steps();
    launcher.fire_at(aimed.transform().position());
    // The flight takes 100 steps; the other 30 leave room for the landing and the blast.
    steps(130);
    EXPECT_EQ(aimed.get_component<DamageManager>()->HP, 15);
    EXPECT_EQ(beside.get_component<DamageManager>()->HP, 15);
    EXPECT_EQ(far.get_component<DamageManager>()->HP, 20);
}

TEST_F(Weapons, ALauncherFiresByItselfAtTheNearestTaggedObjectInRange) {
    auto& launcher = launcher_at(vec3(0));
    launcher.target_tag = "Player";
    launcher.fire_interval = 1;
    launcher.range = 50;
    launcher.damage = 1;
    auto& out_of_range = target("Far", vec3(0, 0, 80), "Player", 20);
    steps(100);
    EXPECT_EQ(launcher.shots_fired, 0);
    auto& in_range = target("Near", vec3(10, 0, 30), "Player", 20);
    // In 3.5 s shots fall at about 0, 1, 2 and 3 s. Near is some 32 units away, inside the range
    // of 50.
    steps(175);
    EXPECT_EQ(launcher.shots_fired, 4) << "at once, then once a second";
    EXPECT_LT(in_range.get_component<DamageManager>()->HP, 20);
    EXPECT_EQ(out_of_range.get_component<DamageManager>()->HP, 20);
}

TEST_F(Weapons, ShellsComeFromThePoolWhenTheSceneHasOne) {
    auto& pool = object("Pool", vec3(0)).add_component<eng::PoolManager>();
    auto& launcher = launcher_at(vec3(0));
    launcher.projectile = spark;
    target("Wall", vec3(0, 0, 10), "Untagged");
    steps();
    for (int i = 0; i < 5; ++i) {
        launcher.fire();
        // Each shell must reach the wall and return to the pool before the next shot. That gives
        // one spawn and four reuses; overlapping flights would need more shells.
        steps(30);
    }
    EXPECT_EQ(pool.spawned_count(), 1);
    EXPECT_EQ(pool.reused_count(), 4);
    EXPECT_EQ(count_named("Spark"), 1);
    EXPECT_EQ(pool.idle_count(), 1);
}

}  // namespace
