// What a player sees of a fight beside the Parts' rules: the HUD's kill pop-up, the health bar's
// colour and the red edge at low health, the flash of the player's car and the camera shake of
// a heavy blow, and a death effect that ends by itself and is reused through the pool.
#include <cmath>

#include "game/combat/DamageManager.hpp"
#include "game/combat/HealthHud.hpp"
#include "game/combat/HitFlash.hpp"
#include "game/combat/KillPopup.hpp"
#include "game/level_fixture.hpp"
#include "platform/vehicles.hpp"
#include "platform/visuals.hpp"
#include "platform/weapons.hpp"

namespace {

// Each test builds a small scene in level 0, deals damage to real receivers, lets frames or
// seconds pass, and reads back what would be on screen. The fixture supplies one-hit targets and a
// wired kill label; the other objects are built inside the tests. Some checks follow a hit with no
// frame between, which pins down that the reaction comes within the call itself, while fades and
// timers are checked after time has run. Counter colours are compared with a tolerance of 1e-4 per
// channel, but a car's paint must match exactly, so a restore that is only nearly right fails.
bool near(const eng::Color& a, const eng::Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

class CombatFeedback : public level_test::LevelWorld {
protected:
    void SetUp() override { open_level(0); }

    // With the default of one hit point a single ApplyDamage(1) kills, and the tag is what the
    // pop-up test varies. HP is set while the creation batch is still open, before the receiver is
    // handed to the test.
    DamageManager& destructible(const std::string& tag, int hp = 1) {
        eng::World::CreationBatch batch(*world);
        auto& o = world->create_object("Target");
        o.set_tag(tag);
        auto& d = o.add_component<DamageManager>();
        d.HP = hp;
        return d;
    }
    // The font size of 30 and the grey counter colour are the resting values that the tests later
    // expect back, so changing them here means changing the expectations too. The label is a child
    // of the feed, while the counter is an object of its own. Both pointers stay in the fixture
    // for the test to read.
    KillPopup& popup() {
        eng::World::CreationBatch batch(*world);
        auto& feed = world->create_object("KillFeed");
        label = &world->create_object("KillLabel", &feed.transform()).add_component<eng::Text>();
        label->font_size = 30;
        label->color = {1, 1, 1, 1};
        counter = &world->create_object("KillCounter").add_component<eng::Text>();
        counter->color = {0.5f, 0.5f, 0.5f, 1};
        auto& k = feed.add_component<KillPopup>();
        k.label = label;
        k.counter = counter;
        return k;
    }
    eng::Text* label = nullptr;
    eng::Text* counter = nullptr;
};

// Kills are dealt in an order that walks through one whole run: a drum that must not count, a
// first enemy, a second while the label still shows, then a pause that ends the run and a third
// enemy that starts the next.
TEST_F(CombatFeedback, AnEnemysDeathPopsUpTheKillAndOtherDeathsDoNot) {
    KillPopup& k = popup();
    frames(1);
    EXPECT_FALSE(label->game_object().active_self()) << "hidden until a kill";

    destructible("Drum").ApplyDamage(1);
    frames(1);
    EXPECT_EQ(k.kills_shown, 0) << "only enemies count on the HUD";
    EXPECT_FALSE(label->game_object().active_self());

    destructible("Enemy").ApplyDamage(1);
    // No frame passes between the blow and these checks, so the pop-up has to react during the
    // death itself and not at its next update.
    EXPECT_TRUE(label->game_object().active_self());
    EXPECT_EQ(label->text, "ENEMY DESTROYED");
    EXPECT_GT(label->font_size, 30) << "it pops in large";
    EXPECT_TRUE(near(counter->color, k.flash_color));
    // Half a second has to be long enough for the text to shrink back to 30 yet shorter than the
    // showing time, or the next kill would start a new run and not read "x2".
    seconds(0.5);
    EXPECT_EQ(label->font_size, 30) << "and settles";
    destructible("Enemy").ApplyDamage(1);
    EXPECT_EQ(label->text, "ENEMY DESTROYED x2") << "a second kill while the first shows";
    EXPECT_EQ(k.kills_shown, 2);

    // The wait is taken from the component's own show_seconds, counted from the second kill, so
    // tuning that value does not break the test.
    seconds(k.show_seconds + 0.1);
    EXPECT_FALSE(label->game_object().active_self());
    EXPECT_TRUE(near(counter->color, {0.5f, 0.5f, 0.5f, 1})) << "the counter's own colour comes back";
    destructible("Enemy").ApplyDamage(1);
    EXPECT_EQ(label->text, "ENEMY DESTROYED") << "a new run of kills counts from one";
}

TEST_F(CombatFeedback, TheBarTakesItsColourFromItsFillAndTheEdgeReddensBelowAThird) {
    // Declared outside the block because the objects are made in the batch but used after it has
    // closed.
    eng::GameObject* bar_object;
    eng::Image *bar, *edge;
    HealthHud* hud;
    {
        eng::World::CreationBatch batch(*world);
        bar_object = &world->create_object("HealthBar");
        bar = &bar_object->add_component<eng::Image>();
        edge = &world->create_object("DamageEdge").add_component<eng::Image>();
        edge->icon = "edge";
        hud = &bar_object->add_component<HealthHud>();
        hud->edge = edge;
    }
    struct Case {
        float fill;
        // A pointer to member names which of the HUD's own colours is expected, so the palette can
        // be retuned without touching the table.
        eng::Color HealthHud::*colour;
        bool edge_shows;
    };
    // The fills sit on both sides of each switch: 0.6 still has the full colour and 0.59 the half
    // one, 0.3 still has the half colour and 0.29 the low one. Both limits therefore belong to the
    // upper band, and the red edge appears together with the low colour.
    for (const Case& c : {Case{1.0f, &HealthHud::full_color, false}, Case{0.6f, &HealthHud::full_color, false},
                          Case{0.59f, &HealthHud::half_color, false}, Case{0.3f, &HealthHud::half_color, false},
                          Case{0.29f, &HealthHud::low_color, true}, Case{0.0f, &HealthHud::low_color, true}}) {
        SCOPED_TRACE(c.fill);
        bar->set_fill_amount(c.fill);
        frames(1);
        EXPECT_EQ(bar->color, hud->*c.colour);
        // Only the alpha decides whether the edge shows, since the pulse may change its strength
        // from frame to frame.
        EXPECT_EQ(edge->icon_color.a > 0, c.edge_shows);
    }
    // Deeper as health runs out, whatever the pulse does.
    for (float t = 0; t < 2; t += 0.05f) EXPECT_GT(hud->edge_strength(0.02f, t), hud->edge_strength(0.28f, t));
}

// The hitbox is a child of the car and a sibling of the painted body, so HitFlash on the car has
// to follow the receiver it was given and colour a different object. The 100 hit points go to 99,
// then 89, and the last blow of 100 kills.
TEST_F(CombatFeedback, AHitFlashesThePlayersCarAndOnlyAHeavyOneShakesTheCamera) {
    eng::GameObject* car;
    eng::MeshRenderer* body;
    DamageManager* hitbox;
    HitFlash* flash;
    eng::CarCamera* view;
    const eng::Color paint{0.8f, 0.1f, 0.1f, 1};
    {
        eng::World::CreationBatch batch(*world);
        car = &world->create_object("PlayerCar");
        body = &world->create_object("Body", &car->transform()).add_component<eng::MeshRenderer>();
        body->set_color(paint);
        auto& box = world->create_object("Hitbox", &car->transform());
        hitbox = &box.add_component<DamageManager>();
        hitbox->HP = 100;
        flash = &car->add_component<HitFlash>();
        flash->damage = hitbox;
        auto& camera = world->create_object("Camera");
        camera.add_component<eng::Camera>().depth = 10;
        view = &camera.add_component<eng::CarCamera>();
        view->target = *car;
    }
    // A baseline before any hit: the flash component must leave the paint alone while nothing has
    // happened.
    frames(2);
    EXPECT_EQ(body->color(), paint);

    hitbox->ApplyDamage(1);
    frames(1);
    EXPECT_EQ(flash->hits_seen, 1);
    // The paint's green is 0.1, so a value above 0.5 can only come from blending well towards
    // white; red starts at 0.8 and would prove little.
    EXPECT_GT(body->color().g, 0.5f) << "the paint flashes towards white";
    EXPECT_EQ(view->shake, 0) << "a turret's single point is no heavy blow";
    seconds(flash->flash_seconds + 0.05);
    EXPECT_EQ(body->color(), paint) << "and comes back exactly";

    // This goes through the record overload of ApplyDamage, where the first hit used the plain
    // integer one. Ten points in one blow also count as heavy, so the flash and the shake are both
    // expected.
    hitbox->ApplyDamage(eng::DamageRecord{10, {}});
    frames(1);
    EXPECT_EQ(flash->hits_seen, 2) << "shells flash the car too";
    EXPECT_GT(view->shake, 0.2f);
    seconds(1);
    EXPECT_EQ(view->shake, 0) << "the shake dies away";

    // The car's death removes the hitbox mid-flash: the paint still comes back.
    hitbox->ApplyDamage(100);
    // The frame lets the dead hitbox be removed while the flash is still running, so the flash
    // must finish without its receiver.
    frames(1);
    seconds(flash->flash_seconds + 0.05);
    EXPECT_EQ(body->color(), paint);
}

// A death effect in the scene data's shape: a light that flashes and a lifetime, spawned through
// the level's pool.
class FlashEffect : public eng::Template {
public:
    const std::string& name() const override { return name_; }
    // The light starts dark and the flash has a peak of 5, so any brightness the test reads comes
    // from the flash. The lifetime of 2 seconds is what ends the effect.
    eng::GameObject& build(eng::World& w) const override {
        auto& o = w.create_object(name_);
        o.add_component<eng::Light>().intensity = 0;
        o.add_component<eng::LightFlash>().peak = 5;
        o.add_component<eng::EffectLifetime>().seconds = 2;
        return o;
    }
    // name() returns a reference to this string, so it has to live as long as the template does.
    std::string name_ = "Wreck";
};

// The pool exists before the first death, so the first wreck is spawned through it. The same
// template is shared by all three enemies, which is what lets the pool match the second request to
// the idle object.
TEST_F(CombatFeedback, ADeathEffectEndsOnItsOwnTimerAndThePoolHandsItOutAgain) {
    auto& pool = world->create_object("WeaponPool").add_component<eng::PoolManager>();
    eng::TemplateRef wreck = std::make_shared<FlashEffect>();
    auto& first = destructible("Enemy");
    first.Effect = wreck;
    first.ApplyDamage(1);
    eng::GameObject* effect = world->find_path("Wreck");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->tag(), "Untagged") << "nothing targets or counts a wreck";
    auto* light = effect->get_component<eng::Light>();
    EXPECT_FLOAT_EQ(light->intensity, 5);
    seconds(1);
    // One second in, the light must be below 1.5, which is 30 per cent of its peak; at 2.1 seconds
    // in all it must be out and the object handed back.
    EXPECT_LT(light->intensity, 5 * 0.3f);
    seconds(1.1);
    EXPECT_FLOAT_EQ(light->intensity, 0);
    EXPECT_FALSE(effect->active_self()) << "handed back after its 2 s";
    EXPECT_EQ(pool.idle_count(), 1);

    auto& second = destructible("Enemy");
    second.Effect = wreck;
    // Moved away from the origin so that a reused wreck left at its old place would be noticed.
    second.game_object().transform().set_position({4, 0, 9});
    second.ApplyDamage(1);
    EXPECT_EQ(world->find_path("Wreck"), effect) << "the same storage, handed out again";
    EXPECT_TRUE(effect->active_self());
    EXPECT_EQ(effect->transform().position(), eng::vec3(4, 0, 9));
    EXPECT_FLOAT_EQ(light->intensity, 5) << "and its light flashes again";
    // Two deaths so far, but one object built and one reuse.
    EXPECT_EQ(pool.spawned_count(), 1);
    EXPECT_EQ(pool.reused_count(), 1);

    // Without a pool the effect is simply destroyed when its time is up.
    pool.game_object().set_active(false);
    auto& third = destructible("Enemy");
    third.Effect = wreck;
    third.ApplyDamage(1);
    seconds(2.1);
    int live = 0;
    // The pooled wreck has the same name and still exists, so it is left out by address; only
    // undestroyed wrecks made without the pool are counted.
    for (const auto& o : world->objects()) live += !o->destroyed() && o->name() == "Wreck" && o.get() != effect;
    EXPECT_EQ(live, 0);
}

}  // namespace
