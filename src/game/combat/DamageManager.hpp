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
    // The weapon package's entry: shells and explosions.
    void ApplyDamage(const eng::DamageRecord& record) override;
    void Dead();

    bool dead() const { return dead_; }

private:
    // Takes the damage; true when it was taken (the object was still alive).
    bool take(int damage);
    void show_health() const;
    bool dead_ = false;
};
