// The scenario verbs that gameplay scripts lean on: opening a scene by name, placement
// readiness, the ads that reached the screen, analytics events, the state dump by pointer and
// counted log lines.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/scenario_runner.hpp"
#include "engine/ads/local_ads.hpp"
#include "platform/ads.hpp"
#include "platform/log.hpp"
#include "platform/world.hpp"
#include "support/code_scenes.hpp"
#include "support/scratch_dir.hpp"

namespace {

// A world with a scratch data directory, local ads and two scenes built in code, with Start open.
// Each run() gets a new runner but the same world, so the effects of one script are still there
// for the next.
class LevelVerbs : public ::testing::Test {
protected:
    LevelVerbs() {
        // Set before anything else is installed, so that all later steps find the scratch
        // directory in place.
        world.set_data_dir(data.path());
        ads = &eng::ads::install_local_ads(world);
        auto scenes = std::make_shared<test_support::CodeScenes>();
        // Each scene makes one object with a name of its own, so finding that object tells which
        // scene was really built.
        scenes->add("Start", [](eng::World& w) { w.create_object("Here"); });
        scenes->add("Arena", [](eng::World& w) { w.create_object("Arrived"); });
        test_support::CodeScenes::install(scenes, world);
        world.load_scene("Start");
        // One frame is run before any test, so every script begins in a world that has already
        // stepped with its first scene.
        world.step(1.0 / 60.0);
    }
    // Empties the output first, so a test can compare the whole text of this one script. The
    // ScriptInput is left empty, which means these scripts have no key, mouse or scroll feed.
    int run(const std::string& text) {
        out.str("");
        return app::ScenarioRunner(world, 60, app::ScriptInput{}).run_text("play.txt", text, out);
    }
    eng::ads::AdLedger& ledger() { return ads->ledger(); }

    // Members are destroyed in reverse order, so declaring the directory before the world keeps it
    // alive until the world is gone.
    test_support::ScratchDir data{"tr-runner"};
    eng::World world;
    eng::ads::LocalAdsSystem* ads = nullptr;
    std::ostringstream out;
};

TEST_F(LevelVerbs, LoadSceneOpensTheSceneBeforeTheNextLine) {
    // No wait or frames line stands between load-scene and the checks: the verb itself must finish
    // the change of scene.
    EXPECT_EQ(run("load-scene Arena\nexpect-scene Arena\nexpect-active Arrived true"), 0) << out.str();
    EXPECT_EQ(world.scene_name(), "Arena");

    // An unknown scene leaves the current one and the script cannot go on.
    EXPECT_EQ(run("load-scene Nowhere"), 2);
    EXPECT_NE(out.str().find("play.txt:1: scene \"Nowhere\""), std::string::npos) << out.str();
    EXPECT_EQ(world.scene_name(), "Arena");
}

TEST_F(LevelVerbs, AdReadySetsThePlacementAndAdsShownListsFormatsAndPlacements) {
    EXPECT_EQ(run("ad-ready video false"), 0) << out.str();
    // The ledger is asked directly, not through another verb, and a second placement shows that
    // only the named one changed.
    EXPECT_FALSE(ledger().placement_ready("video"));
    EXPECT_TRUE(ledger().placement_ready("rewardedVideo"));
    EXPECT_EQ(run("ad-ready video true"), 0) << out.str();
    EXPECT_TRUE(ledger().placement_ready("video"));

    // The quoted empty word stands for "no ads shown"; in messages the same list is written as
    // "none".
    EXPECT_EQ(run("expect-ads-shown \"\""), 0) << out.str();
    // The list names a primary ad by its format and a placement ad by its placement. These three
    // records therefore read interstitial,video,rewarded_video, and the unit names do not appear.
    ledger().record_shown({"primary", "interstitial", "unit-1"});
    ledger().record_shown({"placement", "placement", "video"});
    ledger().record_shown({"primary", "rewarded_video", "unit-3"});

    struct Case {
        const char* script;
        int code;
        const char* message;
    };
    // The whole list must match in the order shown, so a shorter list and a reordered one both
    // fail with exit 1. A line that cannot be carried out gives exit 2, and its message ends with
    // the line itself.
    const Case cases[] = {
        {"expect-ads-shown interstitial,video,rewarded_video", 0, ""},
        {"expect-ads-shown interstitial,video", 1,
         "play.txt:1: expected ads shown interstitial,video, found interstitial,video,rewarded_video\n"},
        {"expect-ads-shown \"\"", 1, "play.txt:1: expected ads shown none, found interstitial,video,rewarded_video\n"},
        {"expect-ads-shown video,interstitial,rewarded_video", 1,
         "play.txt:1: expected ads shown video,interstitial,rewarded_video, found interstitial,video,rewarded_video\n"},
        {"ad-ready video maybe", 2, "play.txt:1: expected true or false, got \"maybe\": ad-ready video maybe\n"},
        {"ad-ready video", 2, "play.txt:1: usage: ad-ready PLACEMENT true|false: ad-ready video\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), c.code);
        // A script that succeeds prints nothing, which the empty message checks.
        EXPECT_EQ(out.str(), c.message);
    }
}

// The fixture installs the ads in its constructor, so this case builds a bare world. It also needs
// a suite name of its own, as googletest does not let TEST and TEST_F share one.
TEST(LevelVerbsWithoutAds, AdVerbsNeedTheLocalNetworks) {
    eng::World world;
    std::ostringstream out;
    app::ScenarioRunner runner(world, 60, app::ScriptInput{});
    EXPECT_EQ(runner.run_text("play.txt", "ad-ready video false", out), 2);
    EXPECT_EQ(out.str(), "play.txt:1: ad-ready: this run has no local ad networks: ad-ready video false\n");
}

TEST_F(LevelVerbs, ExpectAnalyticsFindsAnEventOfExactlyThatName) {
    EXPECT_EQ(run("expect-analytics level_started_GamePause_0"), 1);
    EXPECT_EQ(out.str(), "play.txt:1: expected an analytics event \"level_started_GamePause_0\" in analytics.jsonl, found no events\n");

    // The middle line is not JSON. The event after it must still be found, so the reader has to
    // skip such a line and not stop there.
    test_support::write_file(data / "analytics.jsonl",
                             "{\"time\": 1.5, \"name\": \"level_started_Home Screen_0\"}\n"
                             "not json at all\n"
                             "{\"time\": 2.0, \"name\": \"level_started_GamePause_0\"}\n");
    // The first name holds a space and has to be quoted to stay one word.
    EXPECT_EQ(run("expect-analytics \"level_started_Home Screen_0\"\nexpect-analytics level_started_GamePause_0"), 0)
        << out.str();
    // A part of a name is not the event.
    EXPECT_EQ(run("expect-analytics level_started_GamePause"), 1);
    EXPECT_EQ(out.str(),
              "play.txt:1: expected an analytics event \"level_started_GamePause\" in analytics.jsonl, found "
              "\"level_started_Home Screen_0\", \"level_started_GamePause_0\"\n");
}

TEST_F(LevelVerbs, ExpectDumpReadsTheStateDumpByPointer) {
    // Makes one placement differ from its ready state, so that the pointer into the ads has a
    // false to find.
    ledger().set_placement_ready("video", false);
    struct Case {
        const char* script;
        int code;
        // The complete output, or nullptr where only the exit code is checked.
        const char* message;
    };
    // The expected value is read as JSON where it can be and as plain text otherwise: the object
    // in braces matches the whole scene, while the bare word Start matches a string. Numbers
    // compare by value, so 1 equals the dumped 1.0. The range includes both ends, as 1 to 1 shows.
    // A pointer that leads nowhere is a failed expectation (exit 1), but one without its leading
    // slash is a line that cannot run (exit 2).
    const Case cases[] = {
        {"expect-dump /scene/name Start", 0, ""},
        {"expect-dump /scene {\"index\":0,\"name\":\"Start\"}", 0, ""},
        {"expect-dump /scene/name Arena", 1, "play.txt:1: expected /scene/name = \"Arena\" in the state dump, found \"Start\"\n"},
        {"expect-dump /time_scale 1", 0, ""},
        {"expect-dump /ads/placement/placements/video/ready false", 0, ""},
        {"expect-dump /time_scale 0.5", 1, "play.txt:1: expected /time_scale = 0.5 in the state dump, found 1.0\n"},
        {"expect-dump /ads/placement/placements/video/ready true", 1,
         "play.txt:1: expected /ads/placement/placements/video/ready = true in the state dump, found false\n"},
        {"expect-dump /no/such/thing 3", 1, "play.txt:1: expected /no/such/thing = 3 in the state dump, found nothing there\n"},
        {"expect-dump scene Start", 2,
         "play.txt:1: POINTER must be a JSON pointer such as /audio/sources/0/volume, got \"scene\": expect-dump scene Start\n"},
        {"expect-dump-between /time_scale 0.5 1", 0, ""},
        {"expect-dump-between /time_scale 1 1", 0, ""},
        {"expect-dump-between /time_scale 0 0.9", 1, "play.txt:1: expected /time_scale between 0 and 0.9 in the state dump, found 1.0\n"},
        {"expect-dump-between /time_scale 1.1 2", 1, "play.txt:1: expected /time_scale between 1.1 and 2 in the state dump, found 1.0\n"},
        {"expect-dump-between /scene/name 0 1", 1, "play.txt:1: expected /scene/name between 0 and 1 in the state dump, found \"Start\"\n"},
        {"expect-dump-between /no/such/thing 0 1", 1,
         "play.txt:1: expected /no/such/thing between 0 and 1 in the state dump, found nothing there\n"},
        {"expect-dump-between /time_scale 2 1", 2, "play.txt:1: LOW 2 is above HIGH 1: expect-dump-between /time_scale 2 1\n"},
        {"expect-dump-between /time_scale 0", 2,
         "play.txt:1: usage: expect-dump-between POINTER LOW HIGH: expect-dump-between /time_scale 0\n"},
        {"expect-dump-between /time_scale low 1", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), c.code);
        if (c.message) {
            EXPECT_EQ(out.str(), c.message);
        }
    }
}

TEST_F(LevelVerbs, ExpectPositionHoldsAnObjectInsideABoxOnEveryAxis) {
    // The coordinates differ on each axis, so the failing boxes below can miss on one axis at a
    // time: 9.5 is below x 10, 2.5 is above y 2, and -4 is above z -5.
    world.find_path("Here")->transform().set_position({10, 2, -5});
    struct Case {
        const char* script;
        int code;
        const char* message;
    };
    // The message repeats the limits as the script wrote them but gives the position with two
    // decimals. A minimum above its maximum, 0 against -1, is refused with exit 2, since no
    // position could ever satisfy it.
    const Case cases[] = {
        {"expect-position Here -90 0 -90 90 50 90", 0, ""},
        // The box's faces count as inside.
        {"expect-position Here 10 2 -5 10 2 -5", 0, ""},
        {"expect-position Here -90 0 -90 9.5 50 90", 1,
         "play.txt:1: expected \"Here\" within (-90, 0, -90)..(9.5, 50, 90), found it at (10.00, 2.00, -5.00)\n"},
        {"expect-position Here -90 2.5 -90 90 50 90", 1,
         "play.txt:1: expected \"Here\" within (-90, 2.5, -90)..(90, 50, 90), found it at (10.00, 2.00, -5.00)\n"},
        {"expect-position Here -90 0 -4 90 50 90", 1,
         "play.txt:1: expected \"Here\" within (-90, 0, -4)..(90, 50, 90), found it at (10.00, 2.00, -5.00)\n"},
        {"expect-position Here 0 0 0 -1 1 1", 2, "play.txt:1: MIN 0 is above MAX -1: expect-position Here 0 0 0 -1 1 1\n"},
        {"expect-position Nowhere 0 0 0 1 1 1", 2, "play.txt:1: no object at path \"Nowhere\": expect-position Nowhere 0 0 0 1 1 1\n"},
        {"expect-position Here 0 0 0 1 1", 2,
         "play.txt:1: usage: expect-position PATH MIN_X MIN_Y MIN_Z MAX_X MAX_Y MAX_Z: expect-position Here 0 0 0 1 1\n"},
        {"expect-position Here 0 x 0 1 1 1", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), c.code);
        if (c.message) {
            EXPECT_EQ(out.str(), c.message);
        }
    }
}

TEST_F(LevelVerbs, ExpectLogWithACountMatchesExactlyThatManyLines) {
    // Logged before any script runs: the verb also searches lines older than the script. Two lines
    // contain "kill target 3" and all three contain "kill target".
    eng::Log::info("kill target 3");
    eng::Log::info("kill target 3");
    eng::Log::info("kill target 5");
    struct Case {
        const char* script;
        int code;
        const char* message;
    };
    // A count asks for exactly that many lines, so 1 fails when 2 are found, and 0 asks that there
    // be none. expect-no-log already means none and takes no count.
    const Case cases[] = {
        {"expect-log \"kill target 3\" 2", 0, ""},
        {"expect-log \"kill target\" 3", 0, ""},
        {"expect-log \"kill target 9\" 0", 0, ""},
        {"expect-log \"kill target 3\" 1", 1, "play.txt:1: expected 1 log lines containing \"kill target 3\", found 2\n"},
        {"expect-log \"kill target 3\" x", 2, "play.txt:1: N must be an integer, got \"x\": expect-log \"kill target 3\" x\n"},
        {"expect-no-log kill 0", 2, "play.txt:1: usage: expect-no-log TEXT: expect-no-log kill 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), c.code);
        EXPECT_EQ(out.str(), c.message);
    }
}

}  // namespace
