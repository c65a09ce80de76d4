// Scripts full of nonsense (verbs with missing, extra or ill-typed arguments, unterminated quotes,
// stray bytes) end with exit 1 or 2 and a message naming the line, never with a crash; so do
// recorded event lines. Every verb of the command table is fed ("dump" is left out: it writes the
// file it is given).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "app/command_table.hpp"
#include "app/recording.hpp"
#include "app/scenario_runner.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace {

// Every verb of the command table but "dump", and one it does not have.
std::vector<std::string> fuzzed_verbs() {
    std::vector<std::string> verbs{"no-such-verb"};
    for (const auto& command : app::commands().all())
        if (command.language == app::Language::script && command.name != "dump") verbs.push_back(command.name);
    return verbs;
}

const char* const garbage_words[] = {"", "0", "-1", "1e309", "nan", "-inf", "3.5", "99999999999999999999", "true",
                                     "Root", "Root/Nope", "Root/Button", "Button", "Text", "\"unterminated",
                                     "\"two words\"", "#comment", "/", "//", "Root//x", "\x01\x02", "\xff\xfe",
                                     "a:b", "{", "[1,", "/objects/0", "player", "\\"};

// A world with something for paths to find: Root and its child Button.
void add_root_and_button(eng::World& world) {
    auto& root = world.create_object("Root");
    world.create_object("Button", &root.transform());
}

TEST(ScenarioGarbage, NonsenseLinesStopCleanly) {
    const auto verbs = fuzzed_verbs();
    ASSERT_GT(verbs.size(), 30u) << "the table lost its verbs";
    std::mt19937 rng(7);
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
    for (int script = 0; script < 400; ++script) {
        eng::World world;
        add_root_and_button(world);
        std::string text;
        for (int line = 0; line < 3; ++line) {
            text += pick(verbs);
            int args = std::uniform_int_distribution<int>(0, 5)(rng);
            for (int a = 0; a < args; ++a) text += std::string(" ") + pick(garbage_words);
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

// The same nonsense as the event lines of a recording: each is refused with a reason, or fed.
TEST(ScenarioGarbage, NonsenseRecordedEventsAreRefusedCleanly) {
    std::vector<std::string> events{"no-such-event"};
    for (const auto& command : app::commands().all())
        if (command.language == app::Language::recording) events.push_back(command.name);
    std::mt19937 rng(11);
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
    for (int line = 0; line < 1000; ++line) {
        eng::World world;
        add_root_and_button(world);
        std::string text = pick(events);
        int args = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int a = 0; a < args; ++a) text += std::string(" ") + pick(garbage_words);
        std::string error;
        if (!app::apply_recorded_event(world, text, error)) {
            EXPECT_FALSE(error.empty()) << text;
        }
    }
}

}  // namespace
