// The damage receiver in a level: hit points, the health display of the player's car, death by
// flag, one death only, the package's damage records, "OnDead" and hand-back to a pool.
#include "game/combat/DamageManager.hpp"
#include "game/level_fixture.hpp"
#include "platform/registration.hpp"
#include "platform/weapons.hpp"

namespace {

// Counts the "OnDead" messages its object receives.
class DeathListener : public eng::Behaviour {
public:
    int heard = 0;
    // Has to be public, along with the counter, because it is registered by address below and the
    // test reads the count directly.
    void OnDead() { ++heard; }
};
// Registers the method under the name "OnDead", which is how a message sent by name can find it.
ENG_TYPE(DeathListener, t.op("OnDead", &DeathListener::OnDead);)

class Damage : public level_test::LevelWorld {
protected:
    // Also called directly by the flag test for each case, so it must leave a complete fresh
    // setup: every pointer is assigned again for the newly opened level. The fail camera starts
    // switched off so that a death turning it on can be seen.
    void SetUp() override {
        open_level(0);
        health_text = &world->create_object("HealthText").add_component<eng::Text>();
        health_bar = &world->create_object("HealthBar").add_component<eng::Image>();
        scene.controller->health_no = health_text;
        scene.controller->Health_bar = health_bar;
        fail_cam = &world->create_object("FailCam");
        fail_cam->set_active(false);
        scene.kills->Levelfail_cam = *fail_cam;
    }
    // The flags and hit points are set before the batch closes, so the receiver has its final
    // values when creation completes. The first test checks this by comparing maxhp with the HP
    // given here.
    DamageManager& destructible(int hp, bool player, bool mode2) {
        eng::World::CreationBatch batch(*world);
        auto& o = world->create_object("Target");
        auto& d = o.add_component<DamageManager>();
        d.HP = hp;
        d.player_obj = player;
        d.mode2_obj = mode2;
        return d;
    }
    eng::Text* health_text = nullptr;
    eng::Image* health_bar = nullptr;
    eng::GameObject* fail_cam = nullptr;
};

// The bar shows the share of the starting health and the text the bare number: 99 of 100 gives
// 0.99 and "99", while 9 of 10 gives 0.9 and "9". Two different maximums show that the fill is
// divided by the object's own maxhp and not by a fixed 100.
TEST_F(Damage, ThePlayersHealthShowsEveryHit) {
    struct Case {
        int hp;
        float fill;
        const char* text;
        const char* logged;
    };
    for (const Case& c : {Case{100, 0.99f, "99", "0.99"}, Case{10, 0.9f, "9", "0.9"}}) {
        SCOPED_TRACE(c.hp);
        auto& car = destructible(c.hp, true, false);
        EXPECT_EQ(car.maxhp, c.hp);
        // Capturing starts after the car is created, so only lines written by the hit are counted.
        eng::LogCapture log;
        car.ApplyDamage(1);
        EXPECT_EQ(car.HP, c.hp - 1);
        EXPECT_FLOAT_EQ(health_bar->fill_amount, c.fill);
        EXPECT_EQ(health_text->text, c.text);
        EXPECT_EQ(log.count(c.logged), 1u);
    }
}

// All four combinations of the two flags. mode2 alone counts a kill; the player flag fails the
// level and counts none, even with mode2 set, and the two together also switch on the fail camera.
TEST_F(Damage, DeathDependsOnTheFlags) {
    struct Case {
        bool player, mode2;
        int kills;
        GamePlayController::Outcome outcome;
        bool fail_cam;
    };
    using O = GamePlayController::Outcome;
    const Case cases[] = {{false, false, 0, O::playing, false},
                          {false, true, 1, O::playing, false},
                          {true, false, 0, O::failed, false},
                          {true, true, 0, O::failed, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " mode2 " << c.mode2);
        open_level(0);
        SetUp();
        auto& d = destructible(1, c.player, c.mode2);
        // The reference turns false once the object is gone, so it can still be asked after the
        // removal, when the receiver itself may no longer be touched.
        eng::ObjectRef object = d.game_object();
        d.ApplyDamage(1);
        // Removal is checked after a frame, not straight after the blow.
        frames(1);
        EXPECT_FALSE(object) << "removed";
        EXPECT_EQ(scene.kills->counter_enemies, c.kills);
        EXPECT_EQ(scene.controller->outcome, c.outcome);
        EXPECT_EQ(fail_cam->active_self(), c.fail_cam);
    }
}

// Every way in is tried after the death, without a frame between, so the receiver still exists and
// must itself refuse to die twice. A second report would count another kill.
TEST_F(Damage, AnObjectDiesOnceHoweverOftenItIsHit) {
    auto& enemy = destructible(2, false, true);
    enemy.ApplyDamage(1);
    // Two points, two hits: this one brings HP to 0 and is the single death that may count.
    enemy.ApplyDamage(1);
    EXPECT_EQ(enemy.HP, 0);
    EXPECT_EQ(scene.kills->counter_enemies, 1);
    // Hits at 0 and below, the package's records and a direct call report no second death.
    enemy.ApplyDamage(1);
    enemy.ApplyDamage(eng::DamageRecord{5, {}});
    enemy.Dead();
    EXPECT_EQ(scene.kills->counter_enemies, 1);
    EXPECT_EQ(enemy.HP, 0);

    auto& car = destructible(1, true, false);
    car.ApplyDamage(3);
    car.ApplyDamage(1);
    // The first blow takes 1 down to -2, with no clamping at zero, and the later hit changes
    // nothing because the car is already dead.
    EXPECT_EQ(car.HP, -2);
    EXPECT_EQ(health_text->text, "-2");
    // The level's failure event stands in for the kill counter here, since a player's death counts
    // no kill.
    EXPECT_EQ(count_event("level_started_LevelFailed_0"), 1);
}

TEST_F(Damage, ThePackagesRecordsDamageAndShowItOnThePlayersCar) {
    auto& car = destructible(10, true, false);
    auto& attacker = world->create_object("Rocketeer");
    eng::LogCapture log;
    car.ApplyDamage(eng::DamageRecord{4, attacker});
    EXPECT_EQ(car.HP, 6);
    // The attacker from the record is remembered, which a plain integer hit has no way to supply.
    EXPECT_EQ(car.LatestHit.get(), &attacker);
    // A rocket's hit moves the bar and the number as a bullet's does, but is not logged.
    EXPECT_FLOAT_EQ(health_bar->fill_amount, 0.6f);
    EXPECT_EQ(health_text->text, "6");
    EXPECT_EQ(log.count("0.6"), 0u);
    // Sent to the object and not to the component, so it also covers finding the receiver; the
    // result tells whether there was one. The 6 points left go to exactly 0, which is enough to
    // fail the level.
    EXPECT_TRUE(eng::weapons::deliver(car.game_object(), eng::DamageRecord{6, attacker}));
    EXPECT_EQ(car.HP, 0);
    EXPECT_EQ(health_text->text, "0");
    EXPECT_FLOAT_EQ(health_bar->fill_amount, 0.0f);
    EXPECT_EQ(scene.controller->outcome, GamePlayController::Outcome::failed);
    EXPECT_FALSE(eng::weapons::deliver(attacker, eng::DamageRecord{1, {}})) << "no receiver on it";

    // An enemy's record leaves the player's display alone.
    auto& enemy = destructible(5, false, true);
    enemy.ApplyDamage(eng::DamageRecord{2, attacker});
    // The enemy is down to 3 of 5, so a display that followed it would no longer read "0".
    EXPECT_EQ(health_text->text, "0");
}

TEST_F(Damage, DeathSpawnsTheEffectAndTellsTheObject) {
    auto& d = destructible(1, false, false);
    // Added to the dying object itself, because that is where the message goes.
    auto& listener = d.game_object().add_component<DeathListener>();
    d.Effect = std::make_shared<level_test::TaggedTemplate>("Boom", "Untagged");
    // Away from the origin, so the effect's position proves that it was taken from the object that
    // died.
    d.game_object().transform().set_position({3, 0, 7});
    d.ApplyDamage(1);
    EXPECT_EQ(listener.heard, 1);
    auto* boom = world->find_path("Boom");
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->transform().position(), eng::vec3(3, 0, 7));
}

// The pool must exist before the crate is spawned, because the receiver looks for it when it is
// created.
TEST_F(Damage, APooledObjectGoesBackToItsPoolAndIsReused) {
    auto& pool = world->create_object("Pool").add_component<eng::PoolManager>();
    class Crate : public eng::Template {
    public:
        const std::string& name() const override { return name_; }
        eng::GameObject& build(eng::World& w) const override {
            auto& o = w.create_object("Crate");
            // One hit point, so the single blow below is a death.
            o.add_component<DamageManager>().HP = 1;
            return o;
        }
        std::string name_ = "Crate";
    };
    eng::TemplateRef crate = std::make_shared<Crate>();
    eng::ObjectRef first = eng::weapons::spawn(*world, crate, {1, 0, 0}, eng::math::identity());
    ASSERT_TRUE(first);
    auto* d = first->get_component<DamageManager>();
    EXPECT_TRUE(d->objPool) << "found when the receiver was created";
    d->ApplyDamage(1);
    frames(1);
    // The reference still holds after the frame in which an unpooled object would have been
    // removed; the object is only switched off and counted as idle.
    EXPECT_TRUE(first) << "handed back, not destroyed";
    EXPECT_FALSE(first->active_self());
    EXPECT_EQ(pool.idle_count(), 1);
    eng::ObjectRef again = eng::weapons::spawn(*world, crate, {5, 0, 0}, eng::math::identity());
    // The same object comes back, active again and at the new position, so the pool built nothing
    // for the second request.
    EXPECT_EQ(again.get(), first.get());
    EXPECT_TRUE(again->active_self());
    EXPECT_EQ(again->transform().position(), eng::vec3(5, 0, 0));
    EXPECT_EQ(pool.reused_count(), 1);
}

}  // namespace
