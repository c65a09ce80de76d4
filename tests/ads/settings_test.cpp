// The settings file: lookups, and the errors for a file that is missing or wrong.
#include <gtest/gtest.h>

#include <regex>

#include "ads/scratch_dir.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/settings.hpp"

using ads_test::ScratchDir;

namespace {

TEST(Settings, ReadsStringValuesByKey) {
    // The second argument is only a label for the source of the text; problems are reported under
    // that name.
    auto s = eng::Settings::from_text(R"({"rate_url": "https://x.example/rate", "empty": ""})", "settings.json");
    EXPECT_EQ(s.get("rate_url"), "https://x.example/rate");
    // find() tells a key set to the empty string from a key that is absent, a difference that
    // get() cannot show because it also returns "" for a missing setting.
    EXPECT_EQ(s.find("empty"), std::optional<std::string>(""));
    EXPECT_EQ(s.find("absent"), std::nullopt);
    EXPECT_EQ(s.get_or("absent", "fallback"), "fallback");
    EXPECT_TRUE(s.problems().empty());
}

// Each bad file gives two logged errors: one when it is loaded, and one when get() looks for a key
// it cannot supply. The second says whether the whole file was unreadable or just that setting is
// missing.
TEST(Settings, BadFilesAreLoggedErrorsNamingTheFileAndKey) {
    ScratchDir dir;
    ads_test::write_text(dir / "broken.json", "{\"rate_url\": \"https://a\",\n  \"x\": }");
    ads_test::write_text(dir / "list.json", "[\"rate_url\"]");
    // This file is well-formed JSON with one value of the wrong type, so only that key is dropped
    // and the lookup reports a missing setting, not an unreadable file.
    ads_test::write_text(dir / "typed.json", R"({"rate_url": 5, "store_page_url": "https://s"})");
    struct Case {
        const char* file;
        const char* load_error;     // part of the error logged when the file is read
        const char* lookup_error;   // part of the error logged by get("rate_url")
    };
    for (const Case& c : {Case{"missing.json", "cannot open the settings file", "could not be read"},
                          Case{"broken.json", "malformed JSON", "could not be read"},
                          Case{"list.json", "expected an object of settings, got array", "could not be read"},
                          Case{"typed.json", "key \"rate_url\": expected a string, got number", "missing setting"}}) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        // The capture has to start before from_file, since the load error is the first of the two
        // lines counted below.
        eng::LogCapture log;
        auto s = eng::Settings::from_file(dir / c.file);
        ASSERT_EQ(s.problems().size(), 1u);
        EXPECT_NE(s.problems()[0].find(path + ": "), std::string::npos) << s.problems()[0];
        EXPECT_NE(s.problems()[0].find(c.load_error), std::string::npos) << s.problems()[0];

        // A failed lookup returns an empty string and logs the error, so the game carries on
        // without the setting.
        EXPECT_EQ(s.get("rate_url"), "");
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        for (auto& line : lines) EXPECT_EQ(line.level, eng::LogLevel::error);
        EXPECT_NE(lines[1].text.find(path + ": key \"rate_url\""), std::string::npos) << lines[1].text;
        EXPECT_NE(lines[1].text.find(c.lookup_error), std::string::npos) << lines[1].text;
    }
}

TEST(Settings, MalformedJsonNamesWhereTheTextGoesWrong) {
    // The colon is missing between "c" and "d" on the third line of the text, and that is the line
    // the message has to name.
    auto s = eng::Settings::from_text("{\n  \"a\": \"b\",\n  \"c\" \"d\"\n}", "assets/settings.json");
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_NE(s.problems()[0].find("line 3"), std::string::npos) << s.problems()[0];
}

TEST(Settings, OutOfRangeNumbersDeepValuesAndRepeatedKeysAreRefusedWithTheirPath) {
    struct Case {
        std::string text;
        std::string problem;
    };
    // 1e400 is past the largest double, about 1.8e308. The last text nests 100000 arrays, and just
    // the start of its path is compared, so the test does not fix the depth at which the reader
    // gives up.
    const Case cases[] = {
        {R"({"rate_url": "https://a", "level": 1e400})", "/level: number out of range: 1e400"},
        {R"({"rate_url": "https://a", "rate_url": "https://b"})",
         "/rate_url: duplicate key \"rate_url\" (line 1, and again at line 1)"},
        {"{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "/x/0/0/0/0/0"},
    };
    for (const auto& c : cases) {
        eng::LogCapture log;
        auto s = eng::Settings::from_text(c.text, "assets/settings.json");
        ASSERT_EQ(s.problems().size(), 1u);
        EXPECT_NE(s.problems()[0].find("assets/settings.json: malformed JSON (" + c.problem), std::string::npos)
            << s.problems()[0];
        // One bad value refuses the whole text: in the first case rate_url itself is well formed,
        // yet the fallback is returned.
        EXPECT_EQ(s.get_or("rate_url", "none"), "none");
    }
}

TEST(Settings, TheRunningGameReadsSettingsJsonUnderTheAssetsRoot) {
    ScratchDir dir;
    // The assets root and the cached settings are shared by the whole process, so the old root is
    // kept here and put back at the end.
    auto old_root = eng::Assets::root();
    eng::Assets::set_root(dir.path());
    ads_test::write_text(dir / "settings.json", R"({"more_games_url": "https://one"})");
    eng::reload_settings();
    // Held across the reload below on purpose: code that keeps a settings reference must go on
    // reading the old values, not freed memory.
    const eng::Settings& first = eng::settings();
    EXPECT_EQ(first.get("more_games_url"), "https://one");

    ads_test::write_text(dir / "settings.json", R"({"more_games_url": "https://two"})");
    EXPECT_EQ(eng::settings().get("more_games_url"), "https://one") << "read once, then cached";
    eng::reload_settings();
    EXPECT_EQ(eng::settings().get("more_games_url"), "https://two");
    EXPECT_EQ(first.get("more_games_url"), "https://one") << "an earlier reference stays valid";

    eng::set_settings(eng::Settings::from_text(R"({"more_games_url": "https://three"})", "code"));
    EXPECT_EQ(eng::settings().get("more_games_url"), "https://three");
    // The root goes back before the reload, so the reload cannot pick up the scratch folder, and
    // "three" does not stay cached for later tests.
    eng::Assets::set_root(old_root);
    eng::reload_settings();
}

TEST(Settings, TheShippedFileHoldsEverySettingTheGameReads) {
    eng::LogCapture log;
    auto s = eng::Settings::from_file(std::filesystem::path(TR_SOURCE_DIR) / "assets" / "settings.json");
    EXPECT_TRUE(s.problems().empty());
    EXPECT_TRUE(std::regex_match(s.get("ads_test_device_id"), std::regex("[0-9A-Fa-f]{32}")));
    EXPECT_EQ(s.get("placement_game_id"), "1234567");
    for (const char* key :
         {"rate_url", "more_games_url", "store_page_url", "developer_page_url", "privacy_policy_url"}) {
        SCOPED_TRACE(key);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(s.get(key).rfind("https://", 0), 0u);
    }
    // get() logs an error for a key it cannot find, so an empty log also proves that every key
    // asked for above is in the file.
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
