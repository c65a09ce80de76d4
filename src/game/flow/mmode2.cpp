/*
 * On start, reads the weather number from a static of the menu controller and changes the scene
 * once to match it. 1 gives the ground the desert look and 2 switches the rain object on; with
 * other numbers the scene stays as it was set up.
 */
#include "game/flow/mmode2.hpp"

#include "game/flow/weather_variant.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "platform/registration.hpp"

ENG_TYPE(mmode2,
         t.field("ground_tx", &mmode2::ground_tx);
         t.field("desert_materail", &mmode2::desert_materail);
         t.field("rain_ob", &mmode2::rain_ob);
         t.field("off_objs", &mmode2::off_objs);
         t.rule([](const mmode2& m, eng::Validation& v) {
             check_weather_fields(m.ground_tx, m.desert_materail, {&m.rain_ob}, m.off_objs, v);
         });)

void mmode2::start() { startgame(); }

void mmode2::startgame() {
    const int weather = mainmenucontroller::select_weather;
    if (weather == 2) {
        rain_ob->set_active(true);
    } else if (weather == 1) {
        make_desert(*ground_tx, desert_materail, off_objs);
    }
}
