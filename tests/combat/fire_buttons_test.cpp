// The level's fire and rocket buttons: they reach the guns and the rocket launcher of a car that
// appears after them, holding the fire button keeps the guns firing past their own target-lost
// wait, and letting go stops them at once.
#include "combat_fixture.hpp"
#include "game/combat/FireButtons.hpp"
#include "game/combat/playfire.hpp"
#include "platform/ui.hpp"
#include "platform/weapons.hpp"

namespace {

using combat_test::CombatWorld;
using combat_test::Turret;
using eng::vec3;

class FireButtonsTest : public CombatWorld {
protected:
    FireButtonsTest() {
        auto& panel = object("Controls", vec3(0));
        auto& fire = object("Fire", vec3(0), "Untagged", &panel);
        eng::World::CreationBatch batch(*world);
        fire_button = &fire.add_component<eng::Button>();
        buttons = &panel.add_component<FireButtons>();
        buttons->fire = fire;
    }

    // The player's car, spawned after the buttons started: a body with guns riding on it.
    eng::GameObject& spawn_car() {
        steps(2);
        return target("Car", vec3(0), "player");
    }
    Turret gun_on(eng::GameObject& car, vec3 offset, bool automatic) {
        Turret t = turret(offset, automatic);
        t.object->transform().set_parent(&car.transform());
        return t;
    }

    FireButtons* buttons = nullptr;
    eng::Button* fire_button = nullptr;
};

TEST_F(FireButtonsTest, FireDownAndUpReachEveryGunOfACarSpawnedAfterTheButtons) {
    buttons->Fire_Down();  // no car yet: nothing to reach, nothing breaks
    auto& car = spawn_car();
    Turret automatic = gun_on(car, vec3(-1, 1, 0), true);
    Turret manual = gun_on(car, vec3(1, 1, 0), false);
    steps();

    buttons->Fire_Down();
    EXPECT_TRUE(automatic.shooter->isTargeted);
    EXPECT_TRUE(manual.shooter->isTargeted);
    steps(26);  // FiringSpeed 0.5: the first shot of a new gun after 25 requested steps
    EXPECT_EQ(automatic.flash->play_count(), 1);
    EXPECT_EQ(manual.flash->play_count(), 1);

    buttons->Fire_Up();
    EXPECT_FALSE(automatic.shooter->isTargeted);
    EXPECT_FALSE(manual.shooter->isTargeted);
    steps(100);
    EXPECT_EQ(automatic.flash->play_count(), 1);
    EXPECT_EQ(manual.flash->play_count(), 1);
}

TEST_F(FireButtonsTest, HoldingTheButtonKeepsTheGunsFiringAndLettingGoStopsThemAtOnce) {
    struct Case {
        const char* name;
        bool held;
        bool interactable;
        int shots_in_five_seconds;
    };
    // Shots at 0.5 s and every 0.5 s after while the request stands. A tap alone lasts until the
    // automatic gun's target-lost wait, 2 s after its first shot.
    const Case cases[] = {
        {"held", true, true, 10},
        {"tapped", false, true, 5},
        {"held while it cannot be pressed", true, false, 0},
    };
    auto& car = spawn_car();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Turret gun = gun_on(car, vec3(0, 1, 0), true);
        steps();
        fire_button->interactable = c.interactable;
        if (!c.held && c.interactable) buttons->Fire_Down();
        fire_button->held = c.held;
        steps(251);  // the tenth shot comes in step 251
        EXPECT_EQ(gun.flash->play_count(), c.shots_in_five_seconds);

        fire_button->held = false;
        steps();
        EXPECT_FALSE(gun.shooter->isTargeted);
        const int shots = gun.flash->play_count();
        steps(100);
        EXPECT_EQ(gun.flash->play_count(), shots) << "no shot after letting go";
        world->destroy(*gun.object);
        steps();
    }
}

TEST_F(FireButtonsTest, TheRocketButtonLaunchesFromTheWeaponTheCarsPlayfireNames) {
    auto& car = spawn_car();
    auto& enemy = target("Enemy", vec3(0, 0, 20), "Enemy", 30);
    eng::WeaponLauncher* launcher = nullptr;
    {
        auto& pod = object("Pod", vec3(0, 0, 1.5f), "Untagged", &car);
        eng::World::CreationBatch batch(*world);
        launcher = &pod.add_component<eng::WeaponLauncher>();
        launcher->damage = 7;
    }
    steps();

    eng::LogCapture log;
    buttons->Launch_Rocket();
    EXPECT_EQ(launcher->shots_fired, 0) << "the car's playfire does not name it yet";
    EXPECT_TRUE(log.contains("FireButtons: the car \"Car\" carries no rocket launcher"));

    {
        eng::World::CreationBatch batch(*world);
        car.add_component<playfire>().weapon = launcher;
    }
    steps();
    buttons->Launch_Rocket();
    EXPECT_EQ(launcher->shots_fired, 1);
    steps(60);
    EXPECT_EQ(enemy.get_component<DamageManager>()->HP, 23);
    EXPECT_EQ(count_named("Projectile"), 0) << "spent on the enemy, never on its own car";
}

}  // namespace
