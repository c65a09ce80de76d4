#include <fmt/format.h>

#include "platform/audio.hpp"
#include "platform/registration.hpp"

namespace eng {

ENG_TYPE_AS(AudioListener, AudioListener,
    t.field("volume", &AudioListener::volume);
    t.rule([](const AudioListener& l, Validation& v) {
        if (!(l.volume >= 0 && l.volume <= 1)) v.fail(fmt::format("volume must lie within 0..1, not {:g}", l.volume));
    }););

}  // namespace eng
