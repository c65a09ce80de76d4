// The firing half of the turret: cadence, the shot ray, damage by tag, the shot and impact sounds
// and particles with their lifetimes, and the struck object without a damage receiver.
#include "combat_fixture.hpp"

namespace {

using combat_test::CombatWorld;
using eng::vec3;

// Fires turrets in a small physics world and checks what each shot leaves behind: hit points,
// named sound and particle objects, and the muzzle flash's play count. Shots come about in two
// ways. Either a request is raised and the world is stepped so that waitTime gathers up to
// FiringSpeed, or waitTime is filled by hand and StartShoot is called for exactly one shot. Tests
// that call StartShoot directly step the world once beforehand, after placing their objects.
// Effects are then followed by counting steps of 0.02 s.
class TurretFiring : public CombatWorld {};

TEST_F(TurretFiring, HeldRequestFiresEveryFiringSpeedAndANewTurretWaitsFirst) {
    auto t = turret(vec3(0), false);
    t.shooter->FiringSpeed = 0.5f;
    t.shooter->Shooting_Button_Down();
    std::vector<int> shot_steps;
    for (int step = 1; step <= 80; ++step) {
        int before = t.flash->play_count();
        steps();
        // Comparing the count before and after a single step pins each shot to its step, so a shot
        // that comes one step early or late fails.
        if (t.flash->play_count() > before) shot_steps.push_back(step);
    }
    // Step k runs after (k - 1) * 0.02 s of requested time: shots at 0.5, 1.0 and 1.5 s.
    EXPECT_EQ(shot_steps, (std::vector<int>{26, 51, 76}));
    // Released, nothing gathers; raised again after enough had gathered, it fires at once.
    steps(20);
    // The next shot would be due in step 101, and the release comes after step 100, so almost a
    // whole interval has gathered. Were waitTime to keep growing without a request, the 100 steps
    // below would show it.
    t.shooter->Shooting_Button_Up();
    const int shots = t.flash->play_count();
    const float gathered = t.shooter->waitTime;
    steps(100);
    EXPECT_EQ(t.flash->play_count(), shots);
    EXPECT_EQ(t.shooter->waitTime, gathered);
    // Filled by hand to a full interval, so the shot must come in the very first step after the
    // request.
    t.shooter->waitTime = 0.5f;
    t.shooter->Shooting_Button_Down();
    steps();
    EXPECT_EQ(t.flash->play_count(), shots + 1);
}

TEST_F(TurretFiring, WhatAShotDoesDependsOnTheStruckObjectsTag) {
    struct Case {
        const char* tag;
        int hp_after;  // of 5
        bool forgets_target;
        const char* sound;
        const char* particles;
    };
    // Only the exact tags Enemy and Player cost a hit point and clear the target. Tags are
    // case-sensitive: "enemy" falls through to concrete and dust like any unlisted tag.
    const Case cases[] = {
        {"Enemy", 4, true, "metal", "Spark"},  {"Player", 4, true, "metal", "Spark"},
        {"Train", 5, false, "metal", "Spark"}, {"Drum", 5, false, "metal", "Spark"},
        {"Wood", 5, false, "wood", "Dust"},    {"Pickup", 5, false, "wood", "Dust"},
        {"Untagged", 5, false, "concrete", "Dust"}, {"enemy", 5, false, "concrete", "Dust"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A fresh world for each tag, so that the effects of the previous shot do not add to the
        // counts of one expected below.
        world = std::make_unique<eng::World>();
        physics = &world->add_system(std::make_unique<eng::BulletPhysics>(*world));
        auto t = turret(vec3(0), false);
        auto& struck = target("Struck", vec3(0, 0, 20), c.tag, 5);
        // The turn gives the struck object an orientation of its own; without it, particles left
        // unrotated would pass the rotation check too.
        struck.transform().set_rotation(eng::math::euler({0, 40, 0}));
        steps();
        // Set by hand, because a manual turret is used here and the check needs a target that the
        // shot can forget.
        t.shooter->currentTarget = struck;
        t.shooter->waitTime = t.shooter->FiringSpeed;
        t.shooter->StartShoot();
        EXPECT_EQ(struck.get_component<DamageManager>()->HP, c.hp_after);
        EXPECT_EQ(!t.shooter->currentTarget, c.forgets_target);
        auto sounds = named("HitAudioObject");
        ASSERT_EQ(sounds.size(), 1u);
        // The hit sound hangs on the struck object, whereas the shot sound hangs on the turret.
        EXPECT_EQ(sounds[0]->transform().parent(), &struck.transform());
        auto* hit_source = sounds[0]->get_component<eng::AudioSource>();
        EXPECT_EQ(hit_source->clip->name, c.sound);
        auto particles = named(c.particles);
        ASSERT_EQ(particles.size(), 1u);
        // At the struck object's own origin and orientation, not where the ray met it.
        EXPECT_EQ(particles[0]->transform().position(), struck.transform().position());
        EXPECT_TRUE(eng::math::rotation_equals(particles[0]->transform().rotation(), struck.transform().rotation()));
        EXPECT_EQ(count_named("ShootAudioObject"), 1);
        EXPECT_EQ(t.flash->play_count(), 1);
    }
}

TEST_F(TurretFiring, SoundsCarryTheirParametersAndEveryEffectEndsOnItsTimer) {
    auto t = turret(vec3(0), false);
    // With an interval of 100 s, the one shot made below is the only one, and every later count
    // refers to its effects alone.
    t.shooter->FiringSpeed = 100;
    target("Enemy", vec3(0, 0, 20), "Enemy", 50);
    steps();
    t.shooter->waitTime = 100;
    t.shooter->StartShoot();
    auto shot = named("ShootAudioObject");
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0]->transform().parent(), &t.object->transform());
    EXPECT_EQ(shot[0]->transform().local_position(), vec3(0));
    auto* s = shot[0]->get_component<eng::AudioSource>();
    // Volume and pitch are checked as ranges, not as exact values; the two ends are the contract.
    EXPECT_GE(s->volume, 0.5f);
    EXPECT_LE(s->volume, 0.7f);
    EXPECT_GE(s->pitch, 0.7f);
    EXPECT_LE(s->pitch, 0.8f);
    EXPECT_EQ(s->spatial_blend, 1);
    EXPECT_EQ(s->rolloff, eng::AudioRolloff::linear);
    EXPECT_EQ(s->max_distance, 50);
    EXPECT_EQ(s->clip, gun_clip);
    auto* h = named("HitAudioObject")[0]->get_component<eng::AudioSource>();
    EXPECT_GE(h->volume, 0.3f);
    EXPECT_LE(h->volume, 0.5f);
    EXPECT_GE(h->pitch, 0.7f);
    EXPECT_LE(h->pitch, 1.0f);
    EXPECT_EQ(h->spatial_blend, 0);
    EXPECT_EQ(h->max_distance, 60);
    EXPECT_EQ(h->spread, 360);
    EXPECT_EQ(h->rolloff, eng::AudioRolloff::logarithmic) << "left at the source's default";

    struct Alive {
        int steps_later;
        int shot_sounds, hit_sounds, sparks;
    };
    // Each check follows the last; destroys take effect at the end of the frame they fall due in.
    for (const Alive& a : {Alive{14, 1, 1, 1}, Alive{2, 1, 0, 1}, Alive{57, 1, 0, 1}, Alive{3, 0, 0, 1}, Alive{23, 0, 0, 1},
                           Alive{3, 0, 0, 0}}) {
        // The steps add up to 14, 16, 73, 76, 99 and 102, that is 0.28, 0.32, 1.46, 1.52, 1.98 and
        // 2.04 s. Each pair brackets one lifetime: 0.3 s for the hit sound, 1.5 s for the shot
        // sound and 2 s for the sparks.
        steps(a.steps_later);
        SCOPED_TRACE(world->time());
        EXPECT_EQ(count_named("ShootAudioObject"), a.shot_sounds);
        EXPECT_EQ(count_named("HitAudioObject"), a.hit_sounds);
        EXPECT_EQ(count_named("Spark"), a.sparks);
    }
}

TEST_F(TurretFiring, AMissStillSoundsFlashesAndStartsATargetLostSequence) {
    auto t = turret(vec3(0), true);
    // The long interval keeps a second shot from starting another sequence while the first one is
    // being timed.
    t.shooter->FiringSpeed = 100;
    t.shooter->isTargeted = true;
    t.shooter->waitTime = 100;
    steps();
    EXPECT_EQ(count_named("ShootAudioObject"), 1);
    EXPECT_EQ(count_named("HitAudioObject"), 0);
    EXPECT_EQ(count_named("Dust") + count_named("Spark"), 0);
    EXPECT_EQ(t.flash->play_count(), 1);
    // With the step that fired, this makes 100 steps, and the request still stands; two more take
    // it past the 2 s wait and it is dropped.
    steps(99);
    EXPECT_TRUE(t.shooter->isTargeted);
    steps(2);
    EXPECT_FALSE(t.shooter->isTargeted);
}

TEST_F(TurretFiring, ATargetBeyondRangeIsNeverStruckEvenWhenAimedAt) {
    auto t = turret(vec3(0), false);
    t.shooter->rang = 100;
    t.shooter->FiringSpeed = 0.1f;
    // The box reaches 1 unit towards the turret, so its near face is at z 101, just past the range
    // of 100.
    auto& far = target("Far", vec3(0, 0, 102), "Enemy", 5);
    steps();
    t.shooter->Shooting_Button_Down();
    steps(100);
    // Proves that the turret really was firing, so the untouched hit points come from the range
    // and not from silence.
    EXPECT_GT(t.flash->play_count(), 5);
    EXPECT_EQ(far.get_component<DamageManager>()->HP, 5);
    EXPECT_EQ(count_named("HitAudioObject"), 0);
}

TEST_F(TurretFiring, ATurretNeverStrikesTheVehicleItSitsOn) {
    auto& car = target("Car", vec3(0), "Enemy", 5);
    auto& hitbox = object("Hitbox", vec3(0), "Player", &car);
    {
        eng::World::CreationBatch batch(*world);
        hitbox.add_component<eng::Rigidbody>().is_kinematic = true;
        // The box surrounds the muzzle and reaches z 1.5, so the ray starts inside the turret's
        // own vehicle. Tagged Player, it would lose a hit point if it were struck.
        hitbox.add_component<eng::BoxCollider>().size = vec3(3);
        hitbox.add_component<DamageManager>().HP = 5;
    }
    auto t = turret(vec3(0), false);
    t.object->transform().set_parent(&car.transform());
    auto& other = target("Other", vec3(0, 0, 30), "Enemy", 5);
    // Both cars stand in one level: the level is not the vehicle, so the other car is struck.
    auto& level = object("Level", vec3(0));
    car.transform().set_parent(&level.transform());
    other.transform().set_parent(&level.transform());
    steps();
    t.shooter->waitTime = t.shooter->FiringSpeed;
    t.shooter->StartShoot();
    // The hitbox is a child of the car, with its own body and tag, and must be passed over just
    // like the car itself.
    EXPECT_EQ(hitbox.get_component<DamageManager>()->HP, 5);
    EXPECT_EQ(car.get_component<DamageManager>()->HP, 5);
    EXPECT_EQ(other.get_component<DamageManager>()->HP, 4);
}

TEST_F(TurretFiring, AStruckEnemyWithoutDamageManagerIsWarnedAboutOnce) {
    eng::LogCapture log;
    auto t = turret(vec3(0), false);
    t.shooter->FiringSpeed = 0.1f;
    // No hit points are given, so the object has no DamageManager although its tag is one that
    // takes damage.
    target("Shell", vec3(0, 0, 20), "Enemy");
    target("Crate", vec3(3, 0, 20), "Player");
    steps();
    t.shooter->Shooting_Button_Down();
    steps(60);
    // Aimed at x 3, the ray passes z 19 at x 2.85, clear of the first box, which ends at x 1, and
    // meets the second.
    t.muzzle->transform().look_at(vec3(3, 0, 20));
    steps(60);
    std::vector<std::string> warnings;
    for (const auto& line : log.lines())
        if (line.level == eng::LogLevel::warning) warnings.push_back(line.text);
    // One warning per struck object: a warning per shot would give many more, and one per turret
    // would leave out the second object.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("\"Shell\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("\"Crate\""), std::string::npos) << warnings[1];
    EXPECT_GT(t.flash->play_count(), 10);
}

}  // namespace

namespace {

// Beside the Part's impact object, each shot's tracer runs from the muzzle to where its ray ended
// and a hit throws sparks at the very point struck; both come from the turret's own particle
// systems, so many shots make no object for them.
TEST_F(TurretFiring, EveryShotTracesToWhereItsRayEndedAndAHitSparksAtThePointStruck) {
    auto t = turret(vec3(0), false);
    eng::ParticleSystem *tracer, *sparks;
    {
        eng::World::CreationBatch batch(*world);
        tracer = &object("Tracer", vec3(0), "Untagged", t.muzzle).add_component<eng::ParticleSystem>();
        tracer->play_on_awake = false;
        tracer->start_speed = 200;
        tracer->start_lifetime = 1;
        sparks = &object("HitSparks", vec3(0), "Untagged", t.muzzle).add_component<eng::ParticleSystem>();
        sparks->play_on_awake = false;
        sparks->burst = 8;
        // Without speed the sparks stay where they were thrown, so their positions show the point
        // struck.
        sparks->start_speed = 0;
        sparks->max_particles = 40;
    }
    t.shooter->tracer = tracer;
    t.shooter->hit_sparks = sparks;
    t.shooter->rang = 50;
    // Enough hit points to outlast the long burst at the end, which costs at most about 400.
    auto& struck = target("Struck", vec3(0, 0, 20), "Enemy", 1000);  // its near face at z 19
    steps();

    t.shooter->waitTime = t.shooter->FiringSpeed;
    t.shooter->StartShoot();
    ASSERT_EQ(tracer->particles().size(), 1u);
    const eng::Particle bolt = tracer->particles()[0];
    EXPECT_EQ(bolt.position, vec3(0));
    EXPECT_LT(glm::length(glm::normalize(bolt.velocity) - vec3(0, 0, 1)), 1e-5f);
    // The bolt's life is distance over speed, 19 / 200 = 0.095 s, in place of the system's
    // start_lifetime of 1.
    EXPECT_NEAR(bolt.lifetime, 19.0f / 200.0f, 1e-4f) << "it dies where the ray met the box";
    ASSERT_EQ(sparks->particles().size(), 8u);
    for (const eng::Particle& p : sparks->particles()) EXPECT_NEAR(p.position.z, 19, 1e-3f);
    EXPECT_FALSE(sparks->is_emitting()) << "a burst, not a stream";
    auto impacts = named("Spark");
    ASSERT_EQ(impacts.size(), 1u) << "the impact object is still made";
    // The impact object sits at the target's origin, z 20, while the sparks lie on its face at z
    // 19.
    EXPECT_EQ(impacts[0]->transform().position(), struck.transform().position());

    // A miss traces the whole range and throws no sparks; the bolt is gone once it got there.
    struck.set_active(false);
    // These 1.2 s outlast bolt and sparks, so whatever is found after the next shot belongs to
    // that shot.
    steps(60);
    EXPECT_TRUE(tracer->particles().empty());
    EXPECT_TRUE(sparks->particles().empty());
    t.shooter->waitTime = t.shooter->FiringSpeed;
    t.shooter->StartShoot();
    ASSERT_EQ(tracer->particles().size(), 1u);
    EXPECT_NEAR(tracer->particles()[0].lifetime, 50.0f / 200.0f, 1e-4f);
    EXPECT_TRUE(sparks->particles().empty());

    // Hundreds of hits later the systems hold what is alive and nothing more.
    struck.set_active(true);
    steps(30);
    t.shooter->FiringSpeed = 0.1f;
    t.shooter->Shooting_Button_Down();
    // 2000 steps are 40 s, room for up to 400 shots. At 8 sparks each, that is far more than
    // max_particles, so the limit of 40 is really put to the test.
    steps(2000);
    EXPECT_LE(static_cast<int>(sparks->particles().size()), sparks->max_particles);
    EXPECT_GT(sparks->emissions(), 300);
}

}  // namespace
