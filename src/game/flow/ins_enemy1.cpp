/*
 * Spawns one enemy at the marker child when the player's car enters, then deactivates its own
 * object so it fires once.
 */
#include "game/flow/ins_enemy1.hpp"

#include "platform/physics.hpp"
#include "platform/registration.hpp"

ENG_TYPE(ins_enemy1,
         t.field("Enemy_Genrator", &ins_enemy1::Enemy_Genrator);
         t.rule([](const ins_enemy1& e, eng::Validation& v) {
             // trigger_enter uses the template and the first child without testing them, so this
             // rule is what guarantees both.
             if (!e.Enemy_Genrator) v.fail("Enemy_Genrator must name the enemy template");
             if (e.transform().child_count() < 1) v.fail("needs a child: the spawn marker");
         });)

void ins_enemy1::trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    eng::Transform& marker = transform().child(0);
    world().instantiate(*Enemy_Genrator, marker.position(), marker.rotation());
    game_object().set_active(false);
}
