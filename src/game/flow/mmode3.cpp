/*
 * Dresses the scene once, on start, from the menu's static weather number; a number outside 1 to 3
 * changes nothing.
 */
#include "game/flow/mmode3.hpp"

#include "game/flow/weather_variant.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "platform/registration.hpp"

ENG_TYPE(mmode3,
         t.field("ground_tx", &mmode3::ground_tx);
         t.field("desert_materail", &mmode3::desert_materail);
         t.field("rain_ob", &mmode3::rain_ob);
         t.field("Snow_ob", &mmode3::Snow_ob);
         t.field("off_objs", &mmode3::off_objs);
         t.rule([](const mmode3& m, eng::Validation& v) {
             check_weather_fields(m.ground_tx, m.desert_materail, {&m.rain_ob, &m.Snow_ob}, m.off_objs, v);
         });)

void mmode3::start() { startgame(); }

void mmode3::startgame() {
    const int weather = mainmenucontroller::select_weather;
    // The numbering differs from mmode2, where 2 means rain: here 2 is snow, and rain comes only
    // together with the desert look, under 3.
    if (weather == 3) {
        make_desert(*ground_tx, desert_materail, off_objs);
        rain_ob->set_active(true);
    } else if (weather == 2) {
        Snow_ob->set_active(true);
    } else if (weather == 1) {
        make_desert(*ground_tx, desert_materail, off_objs);
    }
}
