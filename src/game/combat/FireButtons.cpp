/*
 * Connects the fire and rocket buttons to the weapons on the player's car. Fire_Down and Fire_Up
 * raise and drop the fire request of the ShootControllers under the car, and Launch_Rocket fires
 * the weapon its playfire holds. physics_step polls the fire button and calls the first two
 * itself. With no car in the world the calls do nothing.
 */
#include "game/combat/FireButtons.hpp"

#include "game/combat/ShootController.hpp"
#include "game/combat/playfire.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/ui.hpp"
#include "platform/weapons.hpp"

ENG_TYPE(FireButtons,
         t.field("car_tag", &FireButtons::car_tag);
         t.field("fire", &FireButtons::fire);
         t.op("Fire_Down", &FireButtons::Fire_Down);
         t.op("Fire_Up", &FireButtons::Fire_Up);
         t.op("Launch_Rocket", &FireButtons::Launch_Rocket);
         t.rule([](const FireButtons& f, eng::Validation& v) {
             if (f.car_tag.empty()) v.fail("car_tag is empty (the tag of the player's car)");
             if (f.fire && !f.fire->get_component<eng::Button>()) v.fail("fire must be an object with a Button");
         });)

eng::GameObject* FireButtons::car() const { return world().find_with_tag(car_tag); }

void FireButtons::Fire_Down() {
    if (eng::GameObject* c = car())
        for (ShootController* gun : c->get_components_in_children<ShootController>()) gun->Shooting_Button_Down();
}

void FireButtons::Fire_Up() {
    if (eng::GameObject* c = car())
        for (ShootController* gun : c->get_components_in_children<ShootController>()) gun->Shooting_Button_Up();
}

void FireButtons::Launch_Rocket() {
    eng::GameObject* c = car();
    if (!c) return;
    auto* holder = c->get_component_in_children<playfire>();
    if (!holder || !holder->weapon) {
        eng::Log::warning("FireButtons: the car \"" + c->path() + "\" carries no rocket launcher");
        return;
    }
    holder->weapon->fire();
}

void FireButtons::physics_step() {
    const auto* button = fire ? fire->get_component<eng::Button>() : nullptr;
    // A button that stops being clickable under a held pointer counts as released, so the guns
    // stop.
    const bool held = button && button->held && button->clickable();
    // Raised every step while held, so an automatic gun's target-lost wait cannot drop it
    // under the player's thumb.
    if (held)
        Fire_Down();
    else if (was_held_)
        Fire_Up();
    // Remembering the last step makes Fire_Up run once, on release. Run on each idle step, it
    // would wipe the request raised by a tap or by automatic targeting.
    was_held_ = held;
}
