// Scripts full of nonsense (verbs with missing, extra or ill-typed arguments, unterminated quotes,
// stray bytes) end with exit 1 or 2 and a message naming the line, never with a crash. ("dump" is
// left out: it writes the file it is given.)
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "app/scenario_runner.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace {

const char* const verbs[] = {"wait", "frames", "click", "slide", "toggle", "gui", "key", "hold", "release",
                             "mouse", "scroll", "teleport", "call", "set-int", "set-string", "expect-int",
                             "expect-string", "expect-scene", "expect-active", "expect-text",
                             "expect-time-scale", "expect-log", "expect-no-log", "expect-count",
                             "expect-field", "load-scene", "ad-ready", "expect-ads-shown",
                             "expect-analytics", "expect-dump", "expect-dump-between", "expect-position",
                             "expect-tag", "expect-playing", "finger-down", "finger-move", "finger-up",
                             "no-such-verb"};
const char* const words[] = {"", "0", "-1", "1e309", "nan", "-inf", "3.5", "99999999999999999999", "true",
                             "Root", "Root/Nope", "Root/Button", "Button", "Text", "\"unterminated",
                             "\"two words\"", "#comment", "/", "//", "Root//x", "\x01\x02", "\xff\xfe",
                             "a:b", "{", "[1,", "/objects/0", "player", "\\"};

TEST(ScenarioGarbage, NonsenseLinesStopCleanly) {
    std::mt19937 rng(7);
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
    for (int script = 0; script < 400; ++script) {
        eng::World world;
        auto& root = world.create_object("Root");
        world.create_object("Button", &root.transform());
        std::string text;
        for (int line = 0; line < 3; ++line) {
            text += pick(verbs);
            int args = std::uniform_int_distribution<int>(0, 5)(rng);
            for (int a = 0; a < args; ++a) text += std::string(" ") + pick(words);
            text += "\n";
        }
        std::ostringstream out;
        int code = app::ScenarioRunner(world, 60).run_text("garbage.txt", text, out);
        EXPECT_TRUE(code == 0 || code == 1 || code == 2) << text;
        if (code != 0) {
            EXPECT_NE(out.str().find("garbage.txt:"), std::string::npos) << text << "\n" << out.str();
        }
    }
}

}  // namespace
