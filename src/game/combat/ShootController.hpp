#pragma once
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/visuals.hpp"
#include "platform/weapons.hpp"
#include "platform/world.hpp"

// One gun turret: in automatic mode it finds a target by tag within range and angle, turns its
// guns towards it and fires; in manual mode the fire buttons raise and drop the fire request.
class ShootController : public eng::Behaviour {
public:
    eng::ObjectRef GunGameObjectForDisable;
    float rang = 100;
    float shootAngle = 30;
    float rotationSpeed = 0.5f;
    float bulletForce = 5;
    float FiringSpeed = 0.5f;
    bool isTargeted = false;
    float damahevalue = 0;
    eng::TaggedList targets;
    eng::ObjectRef bulletSpwanPoint;
    eng::ObjectRef currentTarget;
    eng::ObjectRef impact_effect;
    std::vector<eng::Ref<eng::ParticleSystem>> muzzleFlash;
    eng::ObjectRef selectedTarget;
    bool AutoShootingMode = false;
    bool IsThisNPC = false;
    // Gun Shoot Sounds
    eng::ClipRef machineGunSound;
    float shootMinVolume = 0.5f;
    float shootMaxVolume = 0.7f;
    float shootMinSoundPitch = 0.7f;
    float shootMaxSoundPitch = 0.8f;
    // Gun Hit Sounds Effects
    std::vector<eng::ClipRef> MatelHitSound;
    std::vector<eng::ClipRef> WoodHitSound;
    eng::ClipRef ConcreteHitSound;
    eng::TemplateRef MatelSpark;
    eng::TemplateRef ConcreteParticals;
    // Rotation Objects
    std::vector<eng::ObjectRef> RotationObjects;
    float waitTime = 0;
    bool defaultRotation = false;
    eng::Ref<eng::WeaponLauncher> playerWeaponLauncher;
    // Beside the impact object at the struck object's origin: each shot's bolt from the muzzle
    // to where its ray ended, and sparks thrown back off the surface at the very point it struck.
    // Both are particle systems of the turret's own, so a shot makes no object for them.
    eng::Ref<eng::ParticleSystem> tracer;
    eng::Ref<eng::ParticleSystem> hit_sparks;

    // Angles this close to shootAngle count as on it, so a target placed exactly on the limit is
    // not lost to the rounding of its coordinates.
    static constexpr float angle_tolerance_degrees = 1e-3f;

    void start() override;
    void physics_step() override;
    void on_disabled() override;

    // This step's shared list of what the turret looks for ("Player" for an NPC's, else "Enemy").
    void refresh_targets();
    eng::ObjectRef CheckEnemyDistance();
    void StartShoot();
    void Shooting_Button_Down();
    void Shooting_Button_Up();
    void EnemyDie();

    // The distance and angle test of a target position, as seen from this turret.
    bool in_reach(eng::vec3 target_position) const;
    // The literal form of that test (distance, then the angle in degrees); benchmarks compare
    // the two.
    static bool in_reach_literal(eng::vec3 own, eng::vec3 forward, eng::vec3 target, float rang, float shootAngle);

    // The timed call "CheckEnemyDistance" drops the result.
    void check_enemy_distance_call() { CheckEnemyDistance(); }

    void GunsRotation();
    void DefaultGunRoation();
    eng::Sequence TargetLost();
    void ShootSoundCreater();
    void HitSoundCreater(const std::string& Tag, eng::GameObject& Parent);
    void HitParticalsInstentiater(const std::string& Tag, eng::vec3 Pos, eng::quat Rot);

    static bool metal_group(const std::string& tag);
    static bool wood_group(const std::string& tag);

private:
    mutable float cos_for_angle_ = -2;  // shootAngle the cached cosine belongs to
    mutable float cos_limit_ = 1;
    int target_hint_ = -1;  // the last search's answer, tried first by the next one
    void warn_no_damage_receiver(const eng::GameObject& struck) const;
};
