// The state dump: the names that scenarios and tools read, and text that must survive writing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/store.hpp"
#include "probe.hpp"

namespace {

TEST(StateDump, NamesTheSceneTimeStoreObjectsAndLog) {
    // The log is shared by the whole process, so lines from earlier tests are dropped first.
    eng::Log::clear();
    eng::World world;
    Journal journal;
    auto& root = world.create_object("Root");
    auto& child = world.create_object("Child", &root.transform());
    child.set_tag("Enemy");
    child.transform().set_local_position({1, 2, 3});
    add_probe(child, journal, "p", false);
    root.set_active(false);
    world.store().set_int("coins", 7);
    world.store().set_string("name", "abc");
    world.set_time_scale(0.5f);
    frame(world, 3);
    eng::Log::info("hello");

    auto state = world.dump_state();
    EXPECT_EQ(state["time_scale"], 0.5);
    EXPECT_EQ(state["frame"], 3);
    // Three frames of 1/60 s at half speed make 0.025 s of game time, while the frame count above
    // ignores the scale.
    EXPECT_NEAR(state["game_time"].get<double>(), 3 * 0.5 / 60, 1e-9);
    EXPECT_EQ(state["prefs"], (nlohmann::json{{"coins", 7}, {"name", "abc"}}));
    ASSERT_EQ(state["objects"].size(), 2u);
    const auto& c = state["objects"][1];
    EXPECT_EQ(c["path"], "Root/Child");
    EXPECT_EQ(c["tag"], "Enemy");
    // Only the root was switched off: the child's own flag stays true, but its effective state is
    // false.
    EXPECT_EQ(c["active_self"], true);
    EXPECT_EQ(c["active"], false);
    EXPECT_EQ(c["position"], (nlohmann::json{1, 2, 3}));
    ASSERT_EQ(c["components"].size(), 1u);
    EXPECT_EQ(c["components"][0]["enabled"], false);
    EXPECT_TRUE(c["components"][0]["type"].is_string());
    EXPECT_EQ(state["log"].back(), (nlohmann::json{{"level", "info"}, {"text", "hello"}}));
}

// Bytes that are not UTF-8 reach the dump from damaged saved values and from log lines that quote
// a damaged file; the dump must still be writable, with the rest of each text intact.
TEST(StateDump, TextThatIsNotUtf8IsStillWritten) {
    struct Case {
        const char* where;
        // damage puts the bad bytes in one place, and read fetches the same text back from the
        // dump.
        std::function<void(eng::World&)> damage;
        std::function<std::string(const nlohmann::json&)> read;
    };
    // Each byte that does not belong to a valid sequence becomes one replacement character: the
    // cut sequence before the bar gives two, the three bytes after it give three, and the valid
    // pair at the end stays whole.
    const std::string bad = "ok\xff\xc3(\xe2\x82|\xed\xa0\x80 end \xc3\xa9";
    const std::string shown = "ok\uFFFD\uFFFD(\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD end \u00e9";
    const Case cases[] = {
        {"saved value", [&](eng::World& w) { w.store().set_string("k", bad); },
         [](const nlohmann::json& s) { return s["prefs"]["k"].get<std::string>(); }},
        {"saved key", [&](eng::World& w) { w.store().set_int(bad, 1); },
         [](const nlohmann::json& s) { return s["prefs"].begin().key(); }},
        {"log line", [&](eng::World&) { eng::Log::error(bad); },
         [](const nlohmann::json& s) { return s["log"].back()["text"].get<std::string>(); }},
        {"object name", [&](eng::World& w) { w.create_object(bad); },
         [](const nlohmann::json& s) { return s["objects"].back()["path"].get<std::string>(); }},
    };
    for (const auto& c : cases) {
        // Cleared again so that the last log line is this case's own.
        eng::Log::clear();
        eng::World world;
        c.damage(world);
        auto state = world.dump_state();
        std::string written;
        // nlohmann's dump throws on invalid UTF-8 by default, so passing here means the bytes were
        // replaced before writing.
        EXPECT_NO_THROW(written = state.dump(2)) << c.where;
        EXPECT_EQ(c.read(state), shown) << c.where;
    }
}

}  // namespace
