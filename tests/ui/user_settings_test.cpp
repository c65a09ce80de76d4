// The player's settings file: kept across launches, bad values reported by key and replaced by
// their defaults, nothing else in the file lost.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/user_settings.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"

namespace {

using test_support::ScratchDir;
namespace fs = std::filesystem;

// The first world is gone before the second is made, so the values checked below have to come back
// through settings.json in the shared folder, not from an object still in memory.
TEST(UserSettings, SurviveARelaunchOfTheWorld) {
    ScratchDir dir;
    {
        eng::World first;
        first.set_data_dir(dir.path());
        // Must stay a reference: save_user_settings takes only the world, so it can write just
        // what was changed in the world's own settings. With a copy here the edits would be lost
        // and the second world would read defaults.
        auto& s = eng::user_settings(first);
        EXPECT_FLOAT_EQ(s.music_volume, 1) << "a first launch starts from the defaults";
        s.music_volume = 0.25f;
        s.effects_volume = 0.5f;
        s.fullscreen = true;
        s.gl_profile = "gles";
        // "up" is one of the keys that always drive, and accelerate is the action it drives, so
        // this binding stands when the file is read back. Given to brake it would be sent back to
        // the default.
        s.key_bindings["accelerate"] = "up";
        s.seen_hints.insert("controls:Mode1");
        ASSERT_TRUE(eng::save_user_settings(first));
    }
    eng::World second;
    second.set_data_dir(dir.path());
    const auto& s = eng::user_settings(second);
    EXPECT_FLOAT_EQ(s.music_volume, 0.25f);
    EXPECT_FLOAT_EQ(s.effects_volume, 0.5f);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.gl_profile, "gles");
    EXPECT_EQ(s.key_for("accelerate"), "up");
    // Brake was never rebound, so it still answers with its default: saving a binding for one
    // action must not blank the others.
    EXPECT_EQ(s.key_for("brake"), "s");
    EXPECT_TRUE(s.seen("controls:Mode1")) << "a hint once shown stays shown";
    EXPECT_FALSE(s.seen("controls:Mode2"));
    EXPECT_TRUE(s.problems.empty());
    EXPECT_FALSE(fs::exists(dir / "settings.json.new")) << "the temporary file is renamed into place";
}

// With no folder there is no file to write, so the save reports false. The settings still live as
// long as the world: the second call has to return the same object as the first for 0.3 to be
// seen.
TEST(UserSettings, AWorldWithoutADataDirectoryKeepsThemInMemory) {
    eng::World world;
    eng::user_settings(world).music_volume = 0.3f;
    EXPECT_FLOAT_EQ(eng::user_settings(world).music_volume, 0.3f);
    EXPECT_FALSE(eng::save_user_settings(world));
}

TEST(UserSettings, BadValuesAreNamedAndReadAsDefaultsWhileTheRestCounts) {
    // Each row breaks one key and pairs it with a good effects_volume, so one set of checks fits
    // all rows: a field is either the broken one or absent, and reads as its default both ways.
    // Entries of seen_hints are counted from zero, so the 3 after "controls:Mode1" is entry 1.
    struct Case {
        const char* file;
        const char* warning;
    } cases[] = {
        {R"({"music_volume": "loud", "effects_volume": 0.4})", "key \"music_volume\": expected a number from 0 to 1"},
        {R"({"music_volume": 7, "effects_volume": 0.4})", "key \"music_volume\""},
        {R"({"music_volume": -0.5, "effects_volume": 0.4})", "key \"music_volume\""},
        {R"({"fullscreen": "yes", "effects_volume": 0.4})", "key \"fullscreen\": expected true or false"},
        {R"({"key_bindings": {"accelerate": "warp"}, "effects_volume": 0.4})",
         "key \"key_bindings/accelerate\": \"warp\" is not a key name"},
        {R"({"key_bindings": {"accelerate": 5}, "effects_volume": 0.4})", "key \"key_bindings/accelerate\""},
        {R"({"key_bindings": ["w"], "effects_volume": 0.4})", "key \"key_bindings\": expected an object"},
        {R"({"seen_hints": "controls:Mode1", "effects_volume": 0.4})",
         "key \"seen_hints\": expected an array of hint names"},
        {R"({"seen_hints": ["controls:Mode1", 3], "effects_volume": 0.4})",
         "key \"seen_hints\" entry 1: expected a hint name, got 3"},
        {R"({"graphics_quality": "ultra", "effects_volume": 0.4})",
         "key \"graphics_quality\": expected \"low\", \"medium\" or \"high\", got \"ultra\"; using \"medium\""},
        {R"({"graphics_quality": 2, "effects_volume": 0.4})", "key \"graphics_quality\""},
        {R"({"render_scale": 0.2, "effects_volume": 0.4})", "key \"render_scale\": expected a number from 0.5 to 1, got 0.2"},
        {R"({"render_scale": "full", "effects_volume": 0.4})", "key \"render_scale\""},
        {R"({"shadow_quality": "none", "effects_volume": 0.4})", "key \"shadow_quality\": expected \"low\""},
        {R"({"gl_profile": "vulkan", "effects_volume": 0.4})",
         "key \"gl_profile\": expected \"gl\" or \"gles\", got \"vulkan\"; using \"gl\""},
        {R"({"gl_profile": true, "effects_volume": 0.4})", "key \"gl_profile\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        test_support::write_file(dir / "settings.json", c.file);
        // Has to exist before the read to catch its warnings. A new one per row keeps a warning
        // from an earlier row from satisfying a later one.
        eng::LogCapture log;
        auto s = eng::read_user_settings(dir / "settings.json");
        // Some rows give only the start of the message, such as the key name, so this matches a
        // part of the log text and not a whole line.
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_TRUE(log.contains((dir / "settings.json").string())) << "the warning names the file";
        // Exactly one: the bad value is reported once, and neither the good key nor the keys
        // missing from the file add a problem.
        ASSERT_EQ(s.problems.size(), 1u);
        EXPECT_FLOAT_EQ(s.music_volume, 1);
        EXPECT_FALSE(s.fullscreen);
        EXPECT_EQ(s.gl_profile, "gl");
        EXPECT_EQ(s.key_for("accelerate"), "w");
        EXPECT_FLOAT_EQ(s.effects_volume, 0.4f) << "the good values of the file still count";
    }
}

// A quality stands for a render scale and a shadow quality; either may be set on its own and
// stays so, wherever it stands in the file.
TEST(UserSettings, AGraphicsQualitySetsItsScaleAndShadowsUnlessTheFileSetsThem) {
    // The expected values come from low = 0.5 with low shadows, medium = 0.6 with medium, high =
    // 1.0 with high, then the file's own keys on top. In the fifth row low would give 0.5 and low,
    // but the file's 0.6 and "high" win although they stand before the quality. In the last row
    // the unknown "ultra" falls back to medium, which supplies the shadows, while the file's 0.9
    // stays.
    struct Case {
        const char* file;
        const char* quality;
        float scale;
        const char* shadows;
    } cases[] = {
        {"{}", "medium", 0.6f, "medium"},
        {R"({"graphics_quality": "low"})", "low", 0.5f, "low"},
        {R"({"graphics_quality": "high"})", "high", 1.0f, "high"},
        {R"({"graphics_quality": "high", "render_scale": 0.8})", "high", 0.8f, "high"},
        {R"({"shadow_quality": "high", "render_scale": 0.6, "graphics_quality": "low"})", "low", 0.6f, "high"},
        {R"({"graphics_quality": "ultra", "render_scale": 0.9})", "medium", 0.9f, "medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        test_support::write_file(dir / "settings.json", c.file);
        eng::LogCapture log;
        auto s = eng::read_user_settings(dir / "settings.json");
        EXPECT_EQ(s.graphics_quality, c.quality);
        EXPECT_FLOAT_EQ(s.render_scale, c.scale);
        EXPECT_EQ(s.shadow_quality, c.shadows);
        // Written and read again, the same.
        ASSERT_TRUE(eng::write_user_settings(s));
        // The second read shows that a value set on its own is written as such: high with 0.8 must
        // not come back as high with 1.0. It also shows that a rejected name is not written again,
        // since "ultra" would raise its problem a second time.
        auto again = eng::read_user_settings(dir / "settings.json");
        EXPECT_EQ(again.graphics_quality, c.quality);
        EXPECT_FLOAT_EQ(again.render_scale, c.scale);
        EXPECT_EQ(again.shadow_quality, c.shadows);
        EXPECT_TRUE(again.problems.empty());
    }
    eng::UserSettings s;
    EXPECT_FALSE(s.set_graphics_quality("Ultra"));
    EXPECT_EQ(s.graphics_quality, "medium") << "a name that is no quality changes nothing";
}

// Covers unknown keys at both levels: "subtitles" at the top and "horn" inside key_bindings.
// Dropping either on a rewrite would lose a setting the player made elsewhere.
TEST(UserSettings, KeysOfALaterVersionAreKeptWhenTheFileIsWrittenAgain) {
    ScratchDir dir;
    test_support::write_file(dir / "settings.json",
                             R"({"music_volume": 0.5, "subtitles": "on", "key_bindings": {"horn": "h", "brake": "down"}})");
    auto s = eng::read_user_settings(dir / "settings.json");
    EXPECT_EQ(s.key_for("brake"), "down");
    s.music_volume = 0.75f;
    // Only the settings are passed, so the path to write to has to travel with what
    // read_user_settings returned.
    ASSERT_TRUE(eng::write_user_settings(s));
    // Parsed as plain JSON, since the unknown keys have to be looked for in the file itself and
    // not in what the settings reader makes of it.
    auto doc = nlohmann::json::parse(test_support::read_file(dir / "settings.json"));
    EXPECT_EQ(doc["subtitles"], "on");
    EXPECT_EQ(doc["key_bindings"]["horn"], "h");
    EXPECT_EQ(doc["key_bindings"]["brake"], "down");
    // 0.75 is exact in binary, so its trip through a float costs nothing and the strict double
    // comparison holds. A value such as 0.4f widens to about 0.400000006 and would fail here.
    EXPECT_DOUBLE_EQ(doc["music_volume"].get<double>(), 0.75);
}

TEST(UserSettings, AFileThatIsNotSettingsIsMovedAsideNotOverwritten) {
    // Well-formed JSON, but nested 100000 arrays deep, where code that calls itself once per level
    // could run out of stack. The read must survive it and treat it like the other unusable files.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The others fail in different ways: broken syntax, valid JSON that is no object, a number
    // beyond the range of a double (about 1.8e308), and a key given twice, where the file is
    // refused whole instead of one of the two values being picked.
    for (const std::string& text : {std::string("{ music_volume: oops"), std::string("[1, 2, 3]"),
                                    std::string(R"({"music_volume": 1e400})"),
                                    std::string(R"({"music_volume": 0.5, "music_volume": 0.7})"), deep}) {
        // Cut to 60 characters so that a failure on the deep text does not print 200000 brackets.
        SCOPED_TRACE(text.substr(0, 60));
        ScratchDir dir;
        test_support::write_file(dir / "settings.json", text);
        eng::LogCapture log;
        eng::World world;
        world.set_data_dir(dir.path());
        auto& s = eng::user_settings(world);
        EXPECT_FLOAT_EQ(s.music_volume, 1);
        EXPECT_TRUE(log.contains("using the default settings"));
        EXPECT_TRUE(log.contains("moved to"));
        std::vector<fs::path> aside;
        // The test fixes only the start of the new name, so the file is found by prefix, and
        // exactly one must be there.
        for (auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        // Compared byte for byte: the player's text has to survive unchanged, so that it can still
        // be repaired by hand.
        EXPECT_EQ(test_support::read_file(aside[0]), text);
        ASSERT_TRUE(eng::save_user_settings(world));
        EXPECT_TRUE(nlohmann::json::parse(test_support::read_file(dir / "settings.json")).is_object());
    }
}

// The file's bindings are judged together, as the settings panel would leave them: a key goes to
// one action only and the keys that always drive stay with theirs. Every action the file moved
// onto such a key is named with the key and goes back to its default; the rest of the file counts.
TEST(UserSettings, BindingsThatShareAKeyGoBackToTheirDefaults) {
    using Bindings = std::map<std::string, std::string>;
    // The expected bindings list only what differs from the defaults, so an empty list means
    // everything went back. Warnings are counted as well as matched, so an action sent back
    // without need fails the row.
    struct Case {
        const char* bindings;               // the file's "key_bindings"
        Bindings expected;                  // the actions that differ from the defaults
        std::vector<std::string> warnings;  // one per action sent back
    };
    // In the first row pause asks for "w", which accelerate holds by default, so only pause goes
    // back. The second row swaps "w" and "s" and is accepted, because the final set has no clash;
    // checked one at a time, accelerate would meet brake's default "s". When two actions in the
    // file both ask for "x", neither wins and both go back. Case is ignored when comparing, yet an
    // accepted "W" keeps its spelling.
    const Case cases[] = {
        {R"({"pause": "w", "brake": "up"})", {},
         {R"(key "key_bindings/pause": "w" is also the key of accelerate; using "escape")",
          R"(key "key_bindings/brake": "up" always drives (accelerate); using "s")"}},
        {R"({"accelerate": "s", "brake": "w"})", {{"accelerate", "s"}, {"brake", "w"}}, {}},
        {R"({"accelerate": "s", "brake": "d", "steer_right": "w"})",
         {{"accelerate", "s"}, {"brake", "d"}, {"steer_right", "w"}}, {}},
        {R"({"accelerate": "up", "steer_left": "left", "brake": "down"})",
         {{"accelerate", "up"}, {"steer_left", "left"}, {"brake", "down"}}, {}},
        {R"({"pause": "W"})", {}, {R"(key "key_bindings/pause": "W" is also the key of accelerate)"}},
        {R"({"accelerate": "W", "pause": "p"})", {{"accelerate", "W"}, {"pause", "p"}}, {}},
        {R"({"steer_left": "space", "pause": "p"})", {{"pause", "p"}},
         {R"(key "key_bindings/steer_left": "space" always drives (handbrake); using "a")"}},
        {R"({"pause": "x", "brake": "x"})", {},
         {R"(key "key_bindings/brake": "x" is also the key of pause; using "s")",
          R"(key "key_bindings/pause": "x" is also the key of brake; using "escape")"}},
        // Sent back to "s", brake meets accelerate there, which goes back in turn.
        {R"({"pause": "x", "brake": "x", "accelerate": "s"})", {},
         {R"(key "key_bindings/brake": "x")", R"(key "key_bindings/pause": "x")",
          R"(key "key_bindings/accelerate": "s" is also the key of brake; using "w")"}},
        {R"({"horn": "w", "pause": "p"})", {{"pause", "p"}},
         {R"(key "key_bindings/horn": no such action)"}},  // an unknown action holds no key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bindings);
        ScratchDir dir;
        test_support::write_file(dir / "settings.json",
                                 std::string(R"({"effects_volume": 0.4, "key_bindings": )") + c.bindings + "}");
        eng::LogCapture log;
        const auto s = eng::read_user_settings(dir / "settings.json");
        const auto defaults = eng::UserSettings::default_key_bindings();
        Bindings expected(defaults.begin(), defaults.end());
        // Overlays the row on the full defaults, so the comparison covers the whole map: an action
        // that moved unasked, or an unknown one such as "horn" that slipped in, fails it too.
        for (const auto& [action, key] : c.expected) expected[action] = key;
        EXPECT_EQ(Bindings(s.key_bindings.begin(), s.key_bindings.end()), expected);
        ASSERT_EQ(s.problems.size(), c.warnings.size());
        for (const auto& warning : c.warnings) {
            EXPECT_TRUE(log.contains(warning)) << warning;
            // Path and warning are joined into one text, so the file must be named in the same
            // message and not just somewhere in the log.
            EXPECT_TRUE(log.contains((dir / "settings.json").string() + ": " + warning)) << "names the file";
        }
        EXPECT_FLOAT_EQ(s.effects_volume, 0.4f) << "the rest of the file still counts";
    }
}


// Rebinding from the settings panel: a key goes to one action only, the keys that always drive
// count as held by theirs, and only keyboard keys bind. A refusal changes nothing.
TEST(UserSettings, ARebindingTakesAFreeKeyAndRefusesOneAnotherActionHolds) {
    using R = eng::KeyRebind::Result;
    struct Case {
        const char* action;
        const char* key;
        R result;
        const char* holder;  // for a refusal: who has the key
        const char* now;     // the action's key afterwards
    };
    // Every row starts from the defaults: accelerate "w", brake "s", steer_left "a", steer_right
    // "d", pause "escape". So brake asking for "D" is refused by steer_right's "d" and stays on
    // "s", and accelerate asking for "W" already has it. Pause cannot take "up" although no
    // default binding names that key, because it always drives accelerate.
    const Case cases[] = {
        {"accelerate", "i", R::bound, "", "i"},
        {"accelerate", "I", R::bound, "", "i"},  // kept as input spells it
        {"pause", "F5", R::bound, "", "f5"},
        {"accelerate", "w", R::unchanged, "", "w"},
        {"accelerate", "W", R::unchanged, "", "w"},
        {"accelerate", "s", R::taken, "brake", "w"},
        {"brake", "D", R::taken, "steer_right", "s"},
        {"steer_left", "left", R::bound, "", "left"},  // its own arrow
        {"steer_left", "right", R::taken, "steer_right", "a"},
        {"pause", "up", R::taken, "accelerate", "escape"},
        {"brake", "space", R::taken, "handbrake", "s"},
        {"pause", "mouse 0", R::not_a_key, "", "escape"},
        {"pause", "gamepad a", R::not_a_key, "", "escape"},
        {"pause", "f13", R::not_a_key, "", "escape"},
        {"pause", "", R::not_a_key, "", "escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " <- \"" + c.key + "\"");
        // Fresh for each row; if the first row's "i" carried over, accelerate asking for "w" would
        // be a real change and not "unchanged".
        eng::UserSettings s;
        // A copy taken before the call, since rebind_key changes the map in place.
        const auto before = s.key_bindings;
        const eng::KeyRebind r = eng::rebind_key(s, c.action, c.key);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.holder, c.holder);
        EXPECT_EQ(s.key_for(c.action), c.now);
        for (const auto& [action, key] : before) {
            if (action == c.action) continue;
            EXPECT_EQ(s.key_for(action), key) << "no other action moves";
        }
    }

    // A file may spell keys in capitals; they still count as taken.
    eng::UserSettings spelled;
    // Written straight into the map, because rebind_key would store it as "k" and the capital
    // spelling would never be tested.
    spelled.key_bindings["brake"] = "K";
    EXPECT_EQ(eng::rebind_key(spelled, "accelerate", "k").result, R::taken);
    EXPECT_EQ(eng::rebind_key(spelled, "brake", "k").result, R::unchanged);

    eng::UserSettings unknown;
    // "j" is free and a real key, so the refusal can only come from the action's name.
    EXPECT_EQ(eng::rebind_key(unknown, "jump", "j").result, R::no_such_action);
    EXPECT_EQ(unknown.key_bindings.count("jump"), 0u) << "no action is made up";
}

}  // namespace
