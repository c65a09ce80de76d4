/*
 * Varies the intensity of a light over time. start finds the light and launches four sequences,
 * which wait out their delays and then change the shared flags and rate; frame reads those on each
 * frame and fades or flashes the light accordingly. A delay of 0 or less leaves its step out,
 * except for the blackout, which flashFlg turns on.
 */
#include "game/combat/Lighting.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Lighting,
         t.field("lighting", &Lighting::lighting);
         t.field("lightPower", &Lighting::lightPower);
         t.field("flashFlg", &Lighting::flashFlg);
         t.field("flashTimer", &Lighting::flashTimer);
         t.state("lightKeepFlg", &Lighting::lightKeepFlg);
         t.field("revOnTime", &Lighting::revOnTime);
         t.field("keepOnTime", &Lighting::keepOnTime);
         t.field("keepTime", &Lighting::keepTime);
         t.field("flashingFlg", &Lighting::flashingFlg);
         t.field("minLight", &Lighting::minLight);
         t.field("maxLight", &Lighting::maxLight);
         t.state("lightOffFlg", &Lighting::lightOffFlg);
         t.field("flashingOff", &Lighting::flashingOff);
         t.field("flashingOffPower", &Lighting::flashingOffPower);
         t.field("flashingOffIntensity", &Lighting::flashingOffIntensity);
         t.rule([](const Lighting& l, eng::Validation& v) {
             if (!l.game_object().get_component<eng::Light>()) v.fail("Lighting needs a Light on its own object");
         });)

void Lighting::start() {
    // This replaces any light set in scene data, and it must come before the sequences, since
    // flash uses lightPower without a test.
    lightPower = game_object().get_component<eng::Light>();
    start_sequence(flash());
    start_sequence(setRev());
    start_sequence(keepOn());
    start_sequence(setFlashingOff());
}

void Lighting::frame() {
    eng::Light* light = lightPower.get();
    if (!light) return;
    const float dt = world().delta_time();
    if (flashingFlg) {
        if (lightOffFlg) {
            // Flashing swings between the limits at lighting units a second: with limits 0 and 1
            // and a rate of 2, each way takes about half a second. The limit is tested after the
            // change, so the intensity can pass it by one frame's worth.
            light->intensity -= lighting * dt;
            if (light->intensity <= minLight) lightOffFlg = false;
        } else {
            light->intensity += lighting * dt;
            if (light->intensity > maxLight) lightOffFlg = true;
        }
    } else if (light->intensity > 0 && light->enabled() && !lightKeepFlg) {
        // Once setRev has made a positive rate negative, this same subtraction brightens the
        // light.
        light->intensity -= lighting * dt;
    }
    // The countdown runs only during a hold. A keepTime of 0 starts none, so such a hold is not
    // ended here.
    if (lightKeepFlg && keepTime > 0) {
        keepTime -= dt;
        if (keepTime <= 0) lightKeepFlg = false;
    }
}

eng::Sequence Lighting::flash() {
    if (!flashFlg) co_return;
    lightPower->set_enabled(false);
    co_await eng::WaitSeconds{flashTimer};
    // The light may have been destroyed during the wait, so the reference is tested again.
    if (lightPower) lightPower->set_enabled(true);
}

eng::Sequence Lighting::setRev() {
    if (revOnTime <= 0) co_return;
    co_await eng::WaitSeconds{revOnTime};
    lighting = -lighting;
}

eng::Sequence Lighting::keepOn() {
    if (keepOnTime <= 0) co_return;
    co_await eng::WaitSeconds{keepOnTime};
    lightKeepFlg = true;
}

eng::Sequence Lighting::setFlashingOff() {
    if (flashingOff <= 0) co_return;
    co_await eng::WaitSeconds{flashingOff};
    flashingFlg = false;
    if (flashingOffPower > 0) {
        if (lightPower) lightPower->intensity = flashingOffIntensity;
        // From here frame fades at the new rate: an intensity of 1 with a flashingOffPower of 2 is
        // dark after about half a second.
        lighting = flashingOffPower;
    }
}
