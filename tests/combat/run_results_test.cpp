// The figures of a run on the result panels: the time to the end report, the player's kills, the
// hit points the player's car lost, the share of the player's shots that struck a damage
// receiver, and why a lost level was lost; and how the panels write them.
#include <functional>

#include "combat_fixture.hpp"
#include "game/flow/run_stats.hpp"
#include "game/level_fixture.hpp"
#include "platform/weapons.hpp"

namespace {

using eng::vec3;

TEST(RunFigureText, TimeAndAccuracyAreCutNeverRoundedUp) {
    struct TimeCase {
        double seconds;
        const char* text;
    };
    for (const TimeCase& c : {TimeCase{0, "0:00.0"}, TimeCase{4.6333, "0:04.6"}, TimeCase{59.99, "0:59.9"},
                              TimeCase{60, "1:00.0"}, TimeCase{65.45, "1:05.4"}, TimeCase{754.2, "12:34.2"},
                              TimeCase{-3, "0:00.0"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_run_time(c.seconds), c.text);
    }
    struct AccuracyCase {
        int struck, fired;
        const char* text;
    };
    for (const AccuracyCase& c : {AccuracyCase{21, 40, "52% (21 of 40)"}, AccuracyCase{199, 200, "99% (199 of 200)"},
                                  AccuracyCase{1, 3, "33% (1 of 3)"}, AccuracyCase{5, 5, "100% (5 of 5)"},
                                  AccuracyCase{0, 7, "0% (0 of 7)"}, AccuracyCase{0, 0, "No shots fired"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_accuracy(c.struck, c.fired), c.text);
    }
}

// A level with physics, the complete and fail panels' figure widgets, and turrets on cars.
class RunResults : public level_test::LevelWorld {
protected:
    RunResults() { world->add_system(std::make_unique<eng::BulletPhysics>(*world)); }

    void SetUp() override {
        open_level(0);
        GamePlayController& c = *scene.controller;
        auto text_on = [&](const char* name, eng::GameObject& panel) {
            auto& o = world->create_object(name, &panel.transform());
            return &o.add_component<eng::Text>();
        };
        time_text = text_on("Time", *scene.complete_panel);
        c.time_taken_text = time_text;
        kills_text = text_on("Kills", *scene.complete_panel);
        c.kills_text = kills_text;
        damage_text = text_on("Damage", *scene.complete_panel);
        c.damage_taken_text = damage_text;
        accuracy_text = text_on("Accuracy", *scene.complete_panel);
        c.accuracy_text = accuracy_text;
        reason_text = text_on("Reason", *scene.fail_panel);
        c.fail_reason_text = reason_text;
        c.health_no = &world->create_object("HealthText").add_component<eng::Text>();
        c.Health_bar = &world->create_object("HealthBar").add_component<eng::Image>();
    }

    // A car body tagged `tag` with a manual turret on it whose muzzle looks along +z.
    ShootController& car_with_turret(const char* tag, vec3 at) {
        eng::World::CreationBatch batch(*world);
        auto& car = world->create_object(std::string("Car-") + tag);
        car.set_tag(tag);
        car.transform().set_position(at);
        car.add_component<eng::Rigidbody>().is_kinematic = true;
        car.add_component<eng::BoxCollider>().size = vec3(2);
        auto& turret = world->create_object("Turret", &car.transform());
        turret.transform().set_local_position({0, 3, 0});
        auto& muzzle = world->create_object("Muzzle", &turret.transform());
        auto& s = turret.add_component<ShootController>();
        s.bulletSpwanPoint = muzzle;
        s.machineGunSound = combat_test::clip("gun");
        s.MatelHitSound = {combat_test::clip("metal")};
        s.WoodHitSound = {combat_test::clip("wood")};
        s.ConcreteHitSound = combat_test::clip("concrete");
        s.MatelSpark = std::make_shared<combat_test::ParticleTemplate>("Spark");
        s.ConcreteParticals = std::make_shared<combat_test::ParticleTemplate>("Dust");
        return s;
    }
    // A box in the line of fire of a turret at `x`, with hit points when hp > 0.
    DamageManager* block(const char* tag, float x, int hp, bool kill_objective = false) {
        eng::World::CreationBatch batch(*world);
        auto& o = world->create_object(std::string("Block-") + tag);
        o.set_tag(tag);
        o.transform().set_position({x, 3, 15});
        o.add_component<eng::Rigidbody>().is_kinematic = true;
        o.add_component<eng::BoxCollider>().size = vec3(2);
        if (hp <= 0) return nullptr;
        auto& d = o.add_component<DamageManager>();
        d.HP = hp;
        d.mode2_obj = kill_objective;
        return &d;
    }
    DamageManager& player_hitbox(int hp) {
        eng::World::CreationBatch batch(*world);
        auto& o = world->create_object("Hitbox");
        o.set_tag("Player");
        auto& d = o.add_component<DamageManager>();
        d.HP = hp;
        d.player_obj = true;
        return d;
    }
    static void fire(ShootController& s) {
        s.waitTime = s.FiringSpeed;
        s.StartShoot();
    }
    GamePlayController& controller() { return *scene.controller; }

    eng::Text *time_text = nullptr, *kills_text = nullptr, *damage_text = nullptr, *accuracy_text = nullptr,
              *reason_text = nullptr;
};

TEST_F(RunResults, AccuracyCountsThePlayersShotsThatStruckADamageReceiver) {
    // Lanes 10 units apart: each block stands in front of one turret of the player's car.
    auto& gun = car_with_turret("player", {0, 0, 0});
    auto& enemy_gun = car_with_turret("Enemy", {100, 0, 0});
    block("Enemy", 0, 50);
    frames(1);
    fire(gun);  // an enemy that takes the damage
    fire(enemy_gun);  // nothing ahead of it; not the player's shot
    EXPECT_EQ(controller().shots_fired, 1);
    EXPECT_EQ(controller().shots_struck, 1);

    auto& wood_gun = car_with_turret("player", {20, 0, 0});
    block("Wood", 20, 3);  // a receiver that this tag never damages still counts as struck
    auto& train_gun = car_with_turret("player", {40, 0, 0});
    block("Train", 40, 0);  // struck, but nothing there can be damaged
    auto& empty_gun = car_with_turret("player", {60, 0, 0});  // a miss
    frames(1);
    for (ShootController* s : {&wood_gun, &train_gun, &empty_gun}) fire(*s);
    EXPECT_EQ(controller().shots_fired, 4);
    EXPECT_EQ(controller().shots_struck, 2);

    // A receiver that already died this frame is a wreck, not a hit.
    auto& dying_gun = car_with_turret("player", {80, 0, 0});
    DamageManager* dying = block("Enemy", 80, 1);
    frames(1);
    fire(dying_gun);
    ASSERT_TRUE(dying->dead());
    fire(dying_gun);
    EXPECT_EQ(controller().shots_fired, 6);
    EXPECT_EQ(controller().shots_struck, 3);

    controller().Level_complete();
    frames(1);
    fire(gun);  // in the seconds before the panel: not the run's
    EXPECT_EQ(controller().shots_fired, 6);
    seconds(2.1);
    EXPECT_EQ(accuracy_text->text, "50% (3 of 6)");
}

TEST_F(RunResults, KillsAreThePlayersAndIncludeTheOneThatEndsTheLevel) {
    // Target 3 kills (level 0); every kill below counts for the objective.
    auto& gun = car_with_turret("player", {0, 0, 0});
    auto& enemy_gun = car_with_turret("Enemy", {20, 0, 0});
    DamageManager* by_gun = block("Enemy", 0, 2, true);
    DamageManager* by_npc = block("Enemy", 20, 1, true);
    frames(1);
    fire(gun);
    fire(enemy_gun);
    EXPECT_EQ(controller().run_kills, 0) << "one hit left, and the other was the enemy's turret's";
    fire(gun);
    EXPECT_TRUE(by_gun->dead() && by_npc->dead());
    EXPECT_EQ(controller().run_kills, 1);
    frames(1);

    // Shells: the attacker of the record is the car that fired them.
    eng::GameObject* player_car = &gun.game_object().transform().parent()->game_object();
    DamageManager* by_shell = block("Enemy", 40, 3, true);
    DamageManager* by_other = block("Untagged", 60, 3, false);  // neither an enemy nor an objective
    by_shell->ApplyDamage(eng::DamageRecord{5, *player_car});
    by_other->ApplyDamage(eng::DamageRecord{5, *player_car});
    EXPECT_EQ(controller().run_kills, 2);
    EXPECT_EQ(scene.kills->counter_enemies, 3);
    EXPECT_EQ(controller().outcome, GamePlayController::Outcome::completed) << "the third objective kill";

    DamageManager* late = block("Enemy", 80, 1, true);
    late->ApplyDamage(eng::DamageRecord{1, *player_car});
    EXPECT_EQ(controller().run_kills, 2) << "after the end report";
    seconds(2.1);
    EXPECT_EQ(kills_text->text, "2");
}

TEST_F(RunResults, DamageTakenIsTheHitPointsThePlayersCarLost) {
    auto& car = player_hitbox(10);
    DamageManager* other = block("Enemy", 0, 10);
    other->ApplyDamage(4);
    car.ApplyDamage(4);
    car.ApplyDamage(eng::DamageRecord{3, {}});
    EXPECT_EQ(controller().run_damage_taken, 7);
    car.ApplyDamage(50);  // only the 3 it had left
    car.ApplyDamage(2);   // dead: nothing more
    EXPECT_EQ(controller().run_damage_taken, 10);
    EXPECT_EQ(controller().outcome, GamePlayController::Outcome::failed);

    open_level(0);
    SetUp();
    auto& survivor = player_hitbox(100);
    survivor.ApplyDamage(12);
    seconds(1.5);
    controller().Level_complete();
    survivor.ApplyDamage(5);  // before the panel: not the run's
    seconds(2.1);
    EXPECT_EQ(damage_text->text, "12");
    EXPECT_EQ(time_text->text, "0:01.5");
    EXPECT_EQ(accuracy_text->text, "No shots fired");
    EXPECT_EQ(scene.reward_text->text, "+300 coins");
}

TEST_F(RunResults, TheFailPanelSaysWhatEndedTheLevel) {
    struct Case {
        const char* name;
        std::function<void()> end;
        const char* reason;
    };
    auto time_out = [this] {
        scene.timer->StopTimer();
        frames(1);
    };
    auto destroy = [this] { player_hitbox(5).ApplyDamage(5); };
    auto gate = [this] { controller().fail_at_gate(); };
    const Case cases[] = {
        {"time out", time_out, "Time ran out"},
        {"destroyed", destroy, "Your car was destroyed"},
        {"failure gate", gate, "You drove through the failure gate"},
        {"by name", [this] { controller().Level_fail(); }, ""},
        // The car destroyed before a time-out's panel takes the extra minute with it.
        {"time out, then destroyed", [&] { time_out(); destroy(); }, "Your car was destroyed"},
        {"destroyed, then time out", [&] { destroy(); time_out(); }, "Your car was destroyed"},
        {"gate, then destroyed", [&] { gate(); destroy(); }, "You drove through the failure gate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_level(0);
        SetUp();
        reason_text->text = "left from before";
        c.end();
        seconds(0.6);
        ASSERT_TRUE(scene.fail_panel->active_self());
        EXPECT_EQ(reason_text->text, c.reason);
    }
}

TEST_F(RunResults, TheExtraMinuteKeepsCountingTheSameRun) {
    auto& car = player_hitbox(100);
    car.ApplyDamage(3);
    seconds(2);
    scene.timer->StopTimer();
    frames(1);
    seconds(0.6);
    ASSERT_EQ(reason_text->text, "Time ran out");
    scene.timer->OnWatchclick();
    ASSERT_EQ(controller().outcome, GamePlayController::Outcome::playing);
    car.ApplyDamage(4);
    seconds(1);
    controller().Level_complete();
    seconds(2.1);
    ASSERT_TRUE(scene.complete_panel->active_self());
    EXPECT_EQ(damage_text->text, "7");
    // Play time only: 2 s, the half second before the fail panel, 1 s of the extra minute;
    // the frozen panel adds nothing.
    EXPECT_EQ(time_text->text, "0:03.5");
}

}  // namespace
