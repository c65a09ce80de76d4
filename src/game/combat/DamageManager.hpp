#pragma once
#include "platform/behaviour.hpp"
#include "platform/weapons.hpp"
#include "platform/world.hpp"

// Hit points of a destructible object: the player's car, enemy cars and anything else turrets or
// shells can destroy. Its death removes the object and tells the level about it.
class DamageManager : public eng::Behaviour, public eng::DamageReceiver {
public:
    eng::TemplateRef Effect;
    int HP = 100;
    int maxhp = 0;
    eng::Ref<eng::PooledObject> objPool;
    eng::ObjectRef LatestHit;
    bool player_obj = false;
    bool mode2_obj = false;

    void on_created() override;

    // The turrets' entry: one hit of `damage` points.
    void ApplyDamage(int damage);
    // The same, naming the vehicle whose turret fired, so a kill by the player's guns counts
    // on the results panel.
    void ApplyDamage(int damage, const eng::GameObject& attacker);
    // The weapon package's entry: shells and explosions.
    void ApplyDamage(const eng::DamageRecord& record) override;
    void Dead();

    bool dead() const { return dead_; }

private:
    // Takes the damage; true when it was taken (the object was still alive).
    bool take(int damage);
    float health_fraction() const;
    void log_health() const;
    void show_health() const;
    // A death that the results panel counts as the player's kill.
    bool is_players_kill(const eng::GameObject* attacker) const;
    bool dead_ = false;
    // The vehicle or shooter of the hit being taken, while it is taken.
    const eng::GameObject* hit_by_ = nullptr;
};
