#include "game/combat/DamageManager.hpp"

#include <algorithm>
#include <charconv>

#include "game/combat/KillPopup.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/flow/gp_manager.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/ui.hpp"

ENG_TYPE(DamageManager,
         t.field("Effect", &DamageManager::Effect);
         t.field("HP", &DamageManager::HP);
         t.state("maxhp", &DamageManager::maxhp);
         t.state("objPool", &DamageManager::objPool);
         t.state("LatestHit", &DamageManager::LatestHit);
         t.field("player_obj", &DamageManager::player_obj);
         t.field("mode2_obj", &DamageManager::mode2_obj);
         t.op("ApplyDamage", static_cast<void (DamageManager::*)(int)>(&DamageManager::ApplyDamage));
         t.op("Dead", &DamageManager::Dead);
         t.rule([](const DamageManager& d, eng::Validation& v) {
             // The health bar shows HP as a fraction of the starting HP.
             if (d.player_obj && d.HP <= 0) v.fail("a player_obj needs HP above 0");
         });)

void DamageManager::on_created() {
    objPool = game_object().get_component<eng::PooledObject>();
    maxhp = HP;
}

bool DamageManager::take(int damage) {
    // Dead once, on the hit that takes HP to 0 or below: later hits change nothing.
    if (dead_ || HP < 0) return false;
    // The results count the hit points the player's car lost, not more than it had.
    if (player_obj && GamePlayController::gm) GamePlayController::gm->count_damage_taken(std::min(damage, std::max(HP, 0)));
    HP -= damage;
    return true;
}

bool DamageManager::is_players_kill(const eng::GameObject* attacker) const {
    // The shooter of a turret or a shell is the vehicle it sits on, the player's car root.
    return attacker && attacker->compare_tag("player") && !player_obj &&
           (mode2_obj || game_object().compare_tag("Enemy"));
}

void DamageManager::ApplyDamage(int damage) {
    if (!take(damage)) return;
    if (HP <= 0) Dead();
    if (player_obj) {
        log_health();
        show_health();
    }
}

void DamageManager::ApplyDamage(int damage, const eng::GameObject& attacker) {
    hit_by_ = &attacker;
    ApplyDamage(damage);
    hit_by_ = nullptr;
}

void DamageManager::ApplyDamage(const eng::DamageRecord& record) {
    if (!take(record.amount)) return;
    LatestHit = record.attacker;
    hit_by_ = record.attacker.get();
    if (HP <= 0) Dead();
    hit_by_ = nullptr;
    // Rockets and blasts hurt the player's car as much as bullets do, so its bar and number follow
    // them too; only the turrets' hits are logged, as they always were.
    if (player_obj) show_health();
}

float DamageManager::health_fraction() const {
    return maxhp != 0 ? static_cast<float>(HP) / static_cast<float>(maxhp) : 0.0f;
}

void DamageManager::log_health() const {
    char text[32];
    // Shortest form that reads back as the same float: 0.99, 0.5, 0.
    auto end = std::to_chars(text, text + sizeof text, health_fraction()).ptr;
    eng::Log::info(std::string(text, end));
}

void DamageManager::show_health() const {
    auto* controller = GamePlayController::gm.get();
    if (!controller) return;
    if (auto* bar = controller->Health_bar.get()) bar->set_fill_amount(health_fraction());
    if (auto* number = controller->health_no.get()) number->text = std::to_string(HP);
}

void DamageManager::Dead() {
    if (dead_) return;
    dead_ = true;
    auto& o = game_object();
    // Counted before the kill objective hears of it: the kill that completes the level is one
    // of the run's.
    if (is_players_kill(hit_by_) && GamePlayController::gm) GamePlayController::gm->count_kill();
    if (Effect) eng::weapons::spawn(world(), Effect, o.transform().position(), o.transform().rotation());
    // Read before the object goes: a pooled one is switched off, and the HUD shows every enemy
    // destroyed, whether or not it counts for the level's kill target.
    if (o.compare_tag("Enemy")) KillPopup::announce(world());
    // The message goes out while the object is still active: a pooled object is switched off as
    // it goes back, and a switched-off object hears no messages.
    o.send_message("OnDead");
    if (auto* pool = objPool.get())
        pool->release();
    else
        world().destroy(o);
    if (player_obj) {
        GamePlayController::gm->lose_player_car();
        if (mode2_obj) gp_manager::instance->Level_Fail();
    } else if (mode2_obj) {
        gp_manager::instance->Kill_Counter();
    }
}
