#include "game/flow/donotdestroyonload.hpp"

#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

eng::Ref<donotdestroyonload> donotdestroyonload::d;
ENG_CLASS_STATE(donotdestroyonload, { donotdestroyonload::d = {}; });

ENG_TYPE(donotdestroyonload, )

void donotdestroyonload::on_created() {
    if (!d) {
        d = this;
        world().keep_alive(game_object());
        return;
    }
    // A second copy on the registered object itself is left alone; only another object gives way.
    if (&d->game_object() != &game_object()) {
        eng::Log::info("Occur");
        world().destroy(game_object());
    }
}
