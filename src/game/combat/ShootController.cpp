/*
 * Aims a gun turret and fires it by ray cast, one physics step at a time. Everything meets in
 * isTargeted, the fire request: automatic mode raises it when the chosen target passes in_reach(),
 * manual mode through the button calls, and physics_step() calls StartShoot() while it is up.
 * StartShoot() spaces the shots with waitTime, then casts the ray, applies damage and creates
 * sounds and particles. In automatic mode each shot also starts a TargetLost() timer that lowers
 * the request again. currentTarget is what the search holds between steps, while selectedTarget is
 * this step's choice.
 */
#include "game/combat/ShootController.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "game/combat/DamageManager.hpp"
#include "game/flow/GamePlayController.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/registration.hpp"

namespace {
// Objects struck without a damage receiver, each warned about once (by creation serial).
std::unordered_set<std::uint64_t> warned_objects;

// The vehicle a turret sits on: the nearest object up its hierarchy with a body of its own, or
// the turret itself when nothing above it moves as one.
eng::GameObject& vehicle_of(eng::GameObject& o) {
    // The walk starts at the turret's own object, so a turret with a body of its own is its own
    // vehicle. The result decides what the shot ray ignores, who is named as the attacker and
    // whether the shot counts in the level's results.
    for (eng::Transform* t = &o.transform(); t; t = t->parent())
        if (t->game_object().get_component<eng::Rigidbody>()) return t->game_object();
    return o;
}

void rule_turret(const ShootController& s, eng::Validation& v) {
    // StartShoot(), GunsRotation() and DefaultGunRoation() use the muzzle without a null test and
    // depend on this rule.
    if (!s.bulletSpwanPoint) v.fail("bulletSpwanPoint is not set (the muzzle the shot ray starts from)");
    if (s.MatelHitSound.empty()) v.fail("MatelHitSound needs at least one clip");
    if (s.WoodHitSound.empty()) v.fail("WoodHitSound needs at least one clip");
    for (std::size_t i = 0; i < s.MatelHitSound.size(); ++i)
        if (!s.MatelHitSound[i]) v.fail("MatelHitSound/" + std::to_string(i) + " is not set");
    for (std::size_t i = 0; i < s.WoodHitSound.size(); ++i)
        if (!s.WoodHitSound[i]) v.fail("WoodHitSound/" + std::to_string(i) + " is not set");
    for (std::size_t i = 0; i < s.RotationObjects.size(); ++i)
        if (!s.RotationObjects[i]) v.fail("RotationObjects/" + std::to_string(i) + " is not set");
    for (std::size_t i = 0; i < s.muzzleFlash.size(); ++i)
        if (!s.muzzleFlash[i]) v.fail("muzzleFlash/" + std::to_string(i) + " is not set");
    auto unit = [&](float value, const char* name) {
        if (!(value >= 0 && value <= 1)) v.fail(std::string(name) + " must be within 0 to 1");
    };
    unit(s.shootMinVolume, "shootMinVolume");
    unit(s.shootMaxVolume, "shootMaxVolume");
    unit(s.shootMinSoundPitch, "shootMinSoundPitch");
    unit(s.shootMaxSoundPitch, "shootMaxSoundPitch");
}
}  // namespace

// The set belongs to no single turret, so it is emptied here with the class state.
ENG_CLASS_STATE(ShootController, { warned_objects.clear(); });

// The operation names are used as strings: physics_step() schedules "CheckEnemyDistance" by name,
// so renaming it here means changing that call too.
ENG_TYPE(ShootController,
         t.field("GunGameObjectForDisable", &ShootController::GunGameObjectForDisable);
         t.field("rang", &ShootController::rang);
         t.field("shootAngle", &ShootController::shootAngle);
         t.field("rotationSpeed", &ShootController::rotationSpeed);
         t.field("bulletForce", &ShootController::bulletForce);
         t.field("FiringSpeed", &ShootController::FiringSpeed);
         t.field("isTargeted", &ShootController::isTargeted);
         t.field("damahevalue", &ShootController::damahevalue);
         t.field("targets", &ShootController::targets);
         t.field("bulletSpwanPoint", &ShootController::bulletSpwanPoint);
         t.field("currentTarget", &ShootController::currentTarget);
         t.field("impact_effect", &ShootController::impact_effect);
         t.field("muzzleFlash", &ShootController::muzzleFlash);
         t.field("selectedTarget", &ShootController::selectedTarget);
         t.field("AutoShootingMode", &ShootController::AutoShootingMode);
         t.field("IsThisNPC", &ShootController::IsThisNPC);
         t.field("machineGunSound", &ShootController::machineGunSound);
         t.field("shootMinVolume", &ShootController::shootMinVolume);
         t.field("shootMaxVolume", &ShootController::shootMaxVolume);
         t.field("shootMinSoundPitch", &ShootController::shootMinSoundPitch);
         t.field("shootMaxSoundPitch", &ShootController::shootMaxSoundPitch);
         t.field("MatelHitSound", &ShootController::MatelHitSound);
         t.field("WoodHitSound", &ShootController::WoodHitSound);
         t.field("ConcreteHitSound", &ShootController::ConcreteHitSound);
         t.field("MatelSpark", &ShootController::MatelSpark);
         t.field("ConcreteParticals", &ShootController::ConcreteParticals);
         t.field("RotationObjects", &ShootController::RotationObjects);
         t.state("waitTime", &ShootController::waitTime);
         t.state("defaultRotation", &ShootController::defaultRotation);
         t.state("playerWeaponLauncher", &ShootController::playerWeaponLauncher);
         t.field("tracer", &ShootController::tracer);
         t.field("hit_sparks", &ShootController::hit_sparks);
         t.op("CheckEnemyDistance", &ShootController::check_enemy_distance_call);
         t.op("StartShoot", &ShootController::StartShoot);
         t.op("Shooting_Button_Down", &ShootController::Shooting_Button_Down);
         t.op("Shooting_Button_Up", &ShootController::Shooting_Button_Up);
         t.op("EnemyDie", &ShootController::EnemyDie);
         t.rule(rule_turret);)

void ShootController::start() { playerWeaponLauncher = eng::weapons::first_launcher(world()); }

// The order matters: refresh the list, choose, test reach, then fire, so a target found in this
// step can be shot at in this step. Losing the target does not lower isTargeted here; that is left
// to TargetLost().
void ShootController::physics_step() {
    if (AutoShootingMode) {
        refresh_targets();
        selectedTarget = CheckEnemyDistance();
        if (eng::GameObject* target = selectedTarget.get()) {
            // The search tests distance only and may hand back a target held from earlier, so
            // range is tested again here together with the angle.
            if (in_reach(target->transform().position())) {
                isTargeted = true;
                if (!RotationObjects.empty()) GunsRotation();
            } else {
                selectedTarget = {};
                invoke("CheckEnemyDistance", 1.0f);
            }
        } else if (!defaultRotation) {
            // Runs only while there is no target, until the guns are marked as back at rest;
            // GunsRotation() clears that mark.
            DefaultGunRoation();
        }
    }
    // Outside the mode test because the fire buttons raise the same flag in manual mode.
    if (isTargeted) StartShoot();
}

void ShootController::refresh_targets() { world().keep_tagged(targets, IsThisNPC ? "Player" : "Enemy"); }

// With nothing in range the earlier currentTarget is returned unchanged, so a result does not
// prove that the target is near; callers must test reach themselves.
eng::ObjectRef ShootController::CheckEnemyDistance() {
    // The last entry within range in search order wins, however far it is.
    if (targets) {
        const int last = targets->last_within(transform().position(), rang, target_hint_);
        if (last >= 0) {
            target_hint_ = last;
            // The entry is alive (a search never answers a destroyed one). Keeping the same
            // target again leaves the reference as it is: taking a fresh one locks and counts.
            const eng::ObjectRef& chosen = targets->refs()[static_cast<std::size_t>(last)];
            // When neither owner orders before the other, both refer to the same object, and this
            // can be told without locking either.
            const auto& held = currentTarget.weak();
            if (held.owner_before(chosen.weak()) || chosen.weak().owner_before(held)) currentTarget = chosen;
        }
    }
    return currentTarget;
}

// Must agree with in_reach(), so a change to the range, tolerance or comparison belongs in both.
bool ShootController::in_reach_literal(eng::vec3 own, eng::vec3 forward, eng::vec3 target, float rang, float shootAngle) {
    if (eng::math::distance(own, target) > rang) return false;
    return eng::math::angle(target - own, forward) <= shootAngle + angle_tolerance_degrees;
}

bool ShootController::in_reach(eng::vec3 target_position) const {
    const eng::vec3 own = transform().position();
    if (eng::math::distance(own, target_position) > rang) return false;
    const eng::vec3 to = target_position - own;
    const eng::vec3 forward = transform().forward();
    // The cosine is worked out again only when shootAngle differs from the angle it was made for.
    // cos_for_angle_ holds that angle in degrees, not a cosine.
    if (cos_for_angle_ != shootAngle) {
        cos_for_angle_ = shootAngle;
        cos_limit_ = std::cos(glm::radians(shootAngle + angle_tolerance_degrees));
    }
    const float denom = std::sqrt(glm::dot(to, to) * glm::dot(forward, forward));
    // A target at the turret's own position has no direction to divide by, so it skips the cosine
    // and goes to the angle test.
    if (denom > 1e-12f) {
        // Far from the limit the cosine decides; near it the angle itself, as the literal test.
        const float c = glm::dot(to, forward) / denom;
        // A wider angle has a smaller cosine, hence the reversed comparisons. With shootAngle 30
        // the limit is about 0.866: a target 20 degrees off gives 0.940 and is accepted, one 40
        // degrees off gives 0.766 and is refused. Only a cosine within the band around the limit
        // pays for the exact angle.
        constexpr float band = 1e-5f;
        if (c > cos_limit_ + band) return true;
        if (c < cos_limit_ - band) return false;
    }
    return eng::math::angle(to, forward) <= shootAngle + angle_tolerance_degrees;
}

void ShootController::GunsRotation() {
    defaultRotation = false;
    // This is the share of the remaining turn made per step, not a fixed angle. At rotationSpeed
    // 0.5 and a step of 0.02 seconds it is 0.01, so the guns slow down as they near the target.
    const float t = rotationSpeed * world().fixed_delta_time();
    // Needs a live selectedTarget; physics_step() calls this only after resolving it.
    const eng::vec3 aim = selectedTarget->transform().position();
    auto turn = [&](eng::Transform& r) {
        r.set_rotation(eng::math::slerp(r.rotation(), eng::math::look_rotation(aim - r.position()), t));
    };
    for (auto& r : RotationObjects)
        if (r) turn(r->transform());
    // The shot ray follows the muzzle's forward direction, so turning the other guns alone would
    // not change where shots go.
    turn(bulletSpwanPoint->transform());
}

void ShootController::DefaultGunRoation() {
    // rotationSpeed plays no part in the return: the step length itself is the share, so a step of
    // 0.02 seconds covers 2% of the remaining turn.
    const float t = world().fixed_delta_time();
    const eng::quat rest = eng::math::identity();
    for (auto& r : RotationObjects) {
        if (!r) continue;
        eng::Transform& muzzle = bulletSpwanPoint->transform();
        muzzle.set_rotation(eng::math::slerp(muzzle.rotation(), rest, t));
        r->transform().set_rotation(eng::math::slerp(r->transform().rotation(), rest, t));
        if (eng::math::rotation_equals(r->transform().rotation(), rest)) defaultRotation = true;
    }
}

// Each automatic shot starts its own timer, so the flag also drops while a target is still in
// view. physics_step() then raises it again before its firing test, and it stays down only once no
// target is in reach.
eng::Sequence ShootController::TargetLost() {
    co_await eng::WaitSeconds{2.0f};
    isTargeted = false;
}

void ShootController::on_disabled() {
    if (GunGameObjectForDisable) GunGameObjectForDisable->set_active(false);
    // The turret runs no sequence but its target-lost ones.
    stop_all_sequences();
}

// Used for both the hit sound and the particles, so adding a tag changes both. Tags in neither
// group count as concrete.
bool ShootController::metal_group(const std::string& tag) {
    return tag == "Enemy" || tag == "Train" || tag == "Drum" || tag == "Player";
}

// Affects the sound only; wood shares the concrete particles.
bool ShootController::wood_group(const std::string& tag) { return tag == "Wood" || tag == "Pickup"; }

void ShootController::warn_no_damage_receiver(const eng::GameObject& struck) const {
    // insert() reports whether the serial was new. The set is shared, so a second turret striking
    // the same object stays silent too.
    if (warned_objects.insert(struck.serial()).second)
        eng::Log::warning("ShootController on \"" + game_object().path() + "\": struck \"" + struck.path() +
                          "\" (tagged " + struck.tag() + ") has no DamageManager; it takes no damage");
}

void ShootController::StartShoot() {
    // FiringSpeed is the wait between shots in seconds, so a larger value fires more slowly.
    // waitTime grows only while this method is called: the first shot comes after a full wait, and
    // a wait broken off carries on at the next request. At 0.5 with steps of 0.02 seconds, shots
    // are about 25 steps apart.
    if (waitTime >= FiringSpeed) {
        eng::Transform& muzzle = bulletSpwanPoint->transform();
        eng::physics::RayQuery query;
        query.origin = muzzle.position();
        query.direction = muzzle.forward();
        query.max_distance = rang;
        eng::GameObject& vehicle = vehicle_of(game_object());
        // A turret never shoots the vehicle it sits on.
        query.ignore = &vehicle;
        eng::RaycastHit hit;
        bool struck_receiver = false;
        const bool struck_something = eng::physics::raycast(world(), query, hit) && hit.object;
        // On a miss the tracer is drawn to the full range, so every shot has an end point.
        const eng::vec3 ray_end = struck_something ? hit.point : query.origin + glm::normalize(query.direction) * rang;
        if (auto* bolt = tracer.get()) bolt->emit_tracer(query.origin, ray_end);
        if (struck_something) {
            if (auto* sparks = hit_sparks.get())
                // Thrown back off the surface, between its normal and the way the shot came.
                sparks->emit_at(hit.point, eng::math::look_rotation(hit.normal - glm::normalize(query.direction) * 0.5f),
                                std::max(sparks->burst, 1));
            eng::GameObject& struck = *hit.object;
            const std::string tag = struck.tag();
            auto* damage = struck.get_component<DamageManager>();
            // Read before the damage is applied, because this hit may be the one that kills. The
            // killing shot thus counts as a hit, while a shot at something already dead does not.
            struck_receiver = damage && !damage->dead();
            if (tag == "Enemy" || tag == "Player") {
                if (damage)
                    damage->ApplyDamage(1, vehicle);
                else
                    warn_no_damage_receiver(struck);
                // Forgets the held target after a hit, so the next search chooses afresh instead
                // of falling back on this one when nothing is in range.
                currentTarget = {};
            }
            HitSoundCreater(tag, struck);
            HitParticalsInstentiater(tag, struck.transform().position(), struck.transform().rotation());
        }
        // The level's results count the shots of the player's own guns.
        if (vehicle.compare_tag("player") && GamePlayController::gm) GamePlayController::gm->count_shot(struck_receiver);
        ShootSoundCreater();
        for (auto& flash : muzzleFlash)
            if (flash) flash->play();
        // Manual guns get no timer, or a held fire button would stop working two seconds after a
        // shot.
        if (AutoShootingMode) start_sequence(TargetLost());
        waitTime = 0;
    }
    waitTime += world().fixed_delta_time();
}

void ShootController::ShootSoundCreater() {
    // Each shot gets a sound object of its own, so a new shot does not cut off the one still
    // playing. As a child of the turret it moves along with it.
    auto& sound = world().create_object("ShootAudioObject", &transform());
    sound.transform().set_local_position({0, 0, 0});
    auto& source = sound.add_component<eng::AudioSource>();
    source.play_on_awake = false;
    source.volume = eng::random::range(shootMinVolume, shootMaxVolume);
    source.pitch = eng::random::range(shootMinSoundPitch, shootMaxSoundPitch);
    source.spatial_blend = 1;
    source.rolloff = eng::AudioRolloff::linear;
    source.max_distance = 50;
    source.clip = machineGunSound;
    source.play();
    // Keeps the sound objects from piling up; a clip that runs longer than 1.5 seconds is cut
    // short.
    world().destroy(sound, 1.5f);
}

void ShootController::HitSoundCreater(const std::string& Tag, eng::GameObject& Parent) {
    auto& sound = world().create_object("HitAudioObject", &Parent.transform());
    auto& source = sound.add_component<eng::AudioSource>();
    source.play_on_awake = false;
    source.volume = eng::random::range(0.3f, 0.5f);
    source.pitch = eng::random::range(0.7f, 1.0f);
    source.spatial_blend = 0;
    source.max_distance = 60;
    source.spread = 360;
    auto pick = [](const std::vector<eng::ClipRef>& clips) {
        // Relies on the integer range() leaving out its upper bound: three clips must give indexes
        // 0 to 2. An empty list yields an empty clip instead of an index into nothing.
        return clips.empty() ? eng::ClipRef{} : clips[static_cast<std::size_t>(eng::random::range(0, static_cast<int>(clips.size())))];
    };
    if (metal_group(Tag))
        source.clip = pick(MatelHitSound);
    else if (wood_group(Tag))
        source.clip = pick(WoodHitSound);
    else
        source.clip = ConcreteHitSound;
    source.play();
    // Hit sounds last at most 0.3 seconds, so longer clips are cut off.
    world().destroy(sound, 0.3f);
}

void ShootController::HitParticalsInstentiater(const std::string& Tag, eng::vec3 Pos, eng::quat Rot) {
    const eng::TemplateRef& particles = metal_group(Tag) ? MatelSpark : ConcreteParticals;
    // Particles are optional: without a template the hit makes only its sound.
    if (!particles) return;
    // The instance is checked before use, and its timed removal stops repeated hits from filling
    // the world with effects.
    if (eng::ObjectRef instance = world().instantiate(*particles, Pos, Rot)) world().destroy(*instance, 2.0f);
}

// Only raises the request. The shot itself comes from a later physics_step(), once waitTime has
// reached FiringSpeed.
void ShootController::Shooting_Button_Down() { isTargeted = true; }

// This also halts waitTime, which is not reset, so quick presses add up towards the next shot.
void ShootController::Shooting_Button_Up() { isTargeted = false; }

// Clears the held target only. A raised fire request stays up until its timer or the button lowers
// it, and the next automatic step sets selectedTarget anew.
void ShootController::EnemyDie() { currentTarget = {}; }
