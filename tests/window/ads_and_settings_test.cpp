/*
 * Checks the panels and strips that stand in for ads, and the window settings read from
 * environment variables. The panel tests run one cycle: record a show in the ledger, pass the
 * ledger and a time in seconds to update, then ask current or click at a later time. Banner strips
 * need no update, as they are worked out afresh from the ledger's banners and a layout size. The
 * settings tests hand from_environment a lookup over a map, so the process's own environment plays
 * no part, and expect either settings or an error naming the variable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <map>
#include <string>

#include "app/window/ad_panels.hpp"
#include "app/window/ui_scale.hpp"
#include "app/window/window_settings.hpp"
#include "engine/ads/ad_ledger.hpp"

namespace {

using app::window::AdPanels;
using eng::ads::AdLedger;

// The show is recorded without a time, so the panel's second runs from the update that finds it.
// Found at 10, it is up at 10.99 and gone at exactly 11.0.
TEST(AdPanels, EachShownAdPutsUpItsMarkedPanelForASecond) {
    struct Case {
        const char* format;
        const char* title;
    };
    for (const Case& c : {Case{"interstitial", "INTERSTITIAL (test ad)"}, Case{"rewarded_video", "VIDEO (test ad)"},
                          Case{"placement", "VIDEO (test ad)"}}) {
        SCOPED_TRACE(c.format);
        AdLedger ledger;
        AdPanels panels;
        panels.update(ledger, 0);
        EXPECT_EQ(panels.current(0), nullptr);
        ledger.record_shown({"primary", c.format, "unit-7"});
        panels.update(ledger, 10);
        // An assertion, because the next lines dereference the pointer; a failure here also ends
        // the loop over the remaining formats.
        ASSERT_NE(panels.current(10), nullptr);
        EXPECT_EQ(panels.current(10)->title, c.title);
        EXPECT_NE(panels.current(10)->detail.find("unit-7"), std::string::npos);
        EXPECT_NE(panels.current(10.99), nullptr);
        // Were the second restarted here, the panel would last until 11.5 and the check at 11.0
        // would fail.
        panels.update(ledger, 10.5);  // nothing new: the panel keeps its time
        EXPECT_EQ(panels.current(11.0), nullptr);
    }
}

// click returns whether a panel took the click, so it is false before the first show and again
// once the panel is closed. The panel put up at 1 would last until 2, so finding none at 1.3 shows
// that the click closed it and not the clock.
TEST(AdPanels, AClickClosesThePanelAndOnlyAPanelTakesClicks) {
    AdLedger ledger;
    AdPanels panels;
    EXPECT_FALSE(panels.click(0));
    ledger.record_shown({"primary", "interstitial", "i"});
    panels.update(ledger, 1);
    EXPECT_TRUE(panels.click(1.2));
    EXPECT_EQ(panels.current(1.3), nullptr);
    EXPECT_FALSE(panels.click(1.3));
    // The ledger still holds the show, and 1.4 is still within its second, so the panels must
    // remember which shows they have already put up.
    panels.update(ledger, 1.4);
    EXPECT_EQ(panels.current(1.4), nullptr) << "a closed ad does not come back";
}

TEST(AdPanels, SeveralShowsAtOnceShowTheLatestAndAClearedLedgerCountsAgain) {
    AdLedger ledger;
    AdPanels panels;
    ledger.record_shown({"primary", "interstitial", "first"});
    ledger.record_shown({"placement", "placement", "video"});
    panels.update(ledger, 0);
    ASSERT_NE(panels.current(0), nullptr);
    EXPECT_EQ(panels.current(0)->title, "VIDEO (test ad)");

    ledger.clear();
    // The panels see the emptied ledger before the next show is recorded. The shows go from two to
    // none to one, and a count of two kept from before the clear would hide the new one.
    panels.update(ledger, 5);
    ledger.record_shown({"primary", "interstitial", "after-clear"});
    panels.update(ledger, 6);
    ASSERT_NE(panels.current(6), nullptr);
    EXPECT_EQ(panels.current(6)->title, "INTERSTITIAL (test ad)");
}

TEST(AdPanels, BannersOnShowGetAStripAtTheirPosition) {
    AdLedger ledger;
    auto bottom = ledger.add_banner("bottom-unit", eng::ads::BannerSize::smart, eng::ads::BannerPosition::bottom);
    auto corner = ledger.add_banner("corner-unit", eng::ads::BannerSize::smart, eng::ads::BannerPosition::top_left);
    auto hidden = ledger.add_banner("hidden-unit", eng::ads::BannerSize::smart, eng::ads::BannerPosition::bottom);
    // A strip needs a banner that is loaded, visible and not destroyed. All three start out ready,
    // then one is hidden, so visibility alone keeps it out.
    for (auto* b : {bottom.get(), corner.get(), hidden.get()}) b->loaded = b->visible = true;
    hidden->visible = false;

    auto strips = AdPanels::banner_strips(ledger, app::window::UiScale::reference_size());
    // The strips follow the order in which the banners were added: the bottom one first, then the
    // corner one.
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].rect.y + strips[0].rect.height, 720);
    EXPECT_FLOAT_EQ(strips[0].rect.width, 1280);
    EXPECT_NE(strips[0].caption.find("BANNER (test ad)"), std::string::npos);
    EXPECT_NE(strips[0].caption.find("bottom-unit"), std::string::npos);
    EXPECT_FLOAT_EQ(strips[1].rect.x, 0);
    EXPECT_FLOAT_EQ(strips[1].rect.y, 0);
    EXPECT_LT(strips[1].rect.width, 1280);

    // Each banner drops out for a different reason: the corner one is still loaded and visible but
    // destroyed, the bottom one still visible but no longer loaded.
    corner->destroyed = true;
    bottom->loaded = false;
    EXPECT_TRUE(AdPanels::banner_strips(ledger, app::window::UiScale::reference_size()).empty());
}

// Where the strips land on real windows: a bottom banner on the window's bottom edge across its
// whole width, a corner banner in the top-left corner, both keeping their height in proportion
// to the rest of the interface. A window taller or wider than 16:9 is where placing on the
// 1280 x 720 reference screen left the bottom strip floating above the edge or short of it.
TEST(AdPanels, BannerStripsStayOnTheWindowsEdgesAtEverySize) {
    struct Case {
        int width, height;
        float factor;  // the interface's scale on that window
    };
    // The factor is the smaller of width / 1280 and height / 720. For 800 x 600 that is min(0.625,
    // 0.833) = 0.625, for 2560 x 1080 it is min(2, 1.5) = 1.5.
    for (const Case& c : {Case{1280, 720, 1.0f}, Case{1920, 1080, 1.5f}, Case{800, 600, 0.625f},
                          Case{2560, 1080, 1.5f}, Case{720, 1280, 0.5625f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        app::window::UiScale scale(c.width, c.height);
        ASSERT_FLOAT_EQ(scale.factor(), c.factor);
        AdLedger ledger;
        auto bottom = ledger.add_banner("bottom-unit", eng::ads::BannerSize::smart, eng::ads::BannerPosition::bottom);
        auto corner = ledger.add_banner("corner-unit", eng::ads::BannerSize::smart, eng::ads::BannerPosition::top_left);
        for (auto* b : {bottom.get(), corner.get()}) b->loaded = b->visible = true;
        // The strips are laid out on the whole window measured in layout units, not on 1280 x 720.
        // At 800 x 600 that is 1280 x 960, and times 0.625 its bottom edge lands on 600.
        auto strips = AdPanels::banner_strips(ledger, scale.layout_size());
        ASSERT_EQ(strips.size(), 2u);

        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        auto low = scale.to_window(strips[0].rect);
        EXPECT_NEAR(low.x, 0, 1e-3);
        EXPECT_NEAR(low.width, w, 1e-2);
        EXPECT_NEAR(low.y + low.height, h, 1e-2);
        EXPECT_NEAR(low.height, AdPanels::banner_height * c.factor, 1e-3);

        auto top = scale.to_window(strips[1].rect);
        EXPECT_NEAR(top.x, 0, 1e-3);
        EXPECT_NEAR(top.y, 0, 1e-3);
        EXPECT_NEAR(top.width, AdPanels::corner_banner_width * c.factor, 1e-3);
        EXPECT_NEAR(top.height, AdPanels::banner_height * c.factor, 1e-3);
    }
}

TEST(WindowSettings, ScreenshotVariablesAreReadAndBadOnesNamed) {
    struct Case {
        const char* after;
        const char* file;
        bool ok;
        const char* error_names;
    };
    // Unset and empty count the same. The delay may be zero but not negative, infinite or followed
    // by other text; the file needs a name before its .png ending, which may be in capitals.
    for (const Case& c : {Case{nullptr, nullptr, true, ""}, Case{"4", "menu.png", true, ""}, Case{"0", "A.PNG", true, ""},
                          Case{"2.5", nullptr, true, ""}, Case{"", "", true, ""},
                          Case{"soon", nullptr, false, "TR_SCREENSHOT_AFTER"},
                          Case{"-1", nullptr, false, "TR_SCREENSHOT_AFTER"}, Case{"4s", nullptr, false, "TR_SCREENSHOT_AFTER"},
                          Case{"inf", nullptr, false, "TR_SCREENSHOT_AFTER"},
                          Case{"4", "menu.jpg", false, "TR_SCREENSHOT_FILE"}, Case{"4", "shots/", false, "TR_SCREENSHOT_FILE"},
                          Case{"4", ".png", false, "TR_SCREENSHOT_FILE"}}) {
        SCOPED_TRACE(std::string(c.after ? c.after : "(unset)") + " / " + (c.file ? c.file : "(unset)"));
        std::map<std::string, const char*> env{{"TR_SCREENSHOT_AFTER", c.after}, {"TR_SCREENSHOT_FILE", c.file}};
        std::string error;
        // Indexing the map adds a null entry for a variable the case does not list, so every other
        // setting reads as unset.
        auto settings = app::window::WindowSettings::from_environment([&](const char* n) { return env[n]; }, error);
        EXPECT_EQ(settings.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error_names), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(settings->width, 1280);
        EXPECT_EQ(settings->height, 720);
        // A delay of "0" must give a value holding zero, which is different from no delay at all.
        if (c.after && *c.after) EXPECT_DOUBLE_EQ(*settings->screenshot_after, std::stod(c.after));
        else EXPECT_FALSE(settings->screenshot_after);
        // The file name has its default even when no delay is set.
        EXPECT_EQ(settings->screenshot_file.string(), c.file && *c.file ? c.file : "screenshot.png");
    }
}

TEST(WindowSettings, SetupScriptAndFrameStatsVariablesAreReadAndBadOnesNamed) {
    auto script = std::filesystem::temp_directory_path() / "tr_setup_script.txt";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // any case reads its path.
    std::ofstream(script) << "wait 1\n";
    // The cases keep only a pointer into this string, so it has to outlive the loop.
    const std::string script_path = script.string();
    struct Case {
        const char* script;
        const char* stats;
        bool ok;
        const char* error_names;
    };
    // A script that does not exist is refused when the settings are read. Frame statistics are on
    // for "1" and off for "0", empty or unset.
    for (const Case& c : {Case{script_path.c_str(), "1", true, ""}, Case{nullptr, "0", true, ""},
                          Case{"", "", true, ""}, Case{"no/such/script.txt", nullptr, false, "TR_SETUP_SCRIPT"},
                          Case{nullptr, "yes", false, "TR_FRAME_STATS"}}) {
        SCOPED_TRACE(std::string(c.script ? c.script : "(unset)") + " / " + (c.stats ? c.stats : "(unset)"));
        std::map<std::string, const char*> env{{"TR_SETUP_SCRIPT", c.script}, {"TR_FRAME_STATS", c.stats}};
        std::string error;
        auto settings = app::window::WindowSettings::from_environment([&](const char* n) { return env[n]; }, error);
        EXPECT_EQ(settings.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error_names), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(settings->setup_script.has_value(), c.script && *c.script);
        EXPECT_EQ(settings->frame_stats, c.stats && std::string(c.stats) == "1");
    }
    std::filesystem::remove(script);
}

TEST(WindowSettings, WindowSizeVariableIsReadAndBadOnesNamed) {
    struct Case {
        const char* size;
        int width, height;  // 0: refused
    };
    // Both limits are inclusive: 120 and 8192 pass, 119 and 8193 do not. Spaces, a sign, a missing
    // side or trailing text are refused, and so is a number too large for an int, which must not
    // wrap into range.
    for (const Case& c : {Case{nullptr, 1280, 720}, Case{"", 1280, 720}, Case{"2340x1080", 2340, 1080},
                          Case{"1080x2340", 1080, 2340}, Case{"120x8192", 120, 8192}, Case{"2340", 0, 0},
                          Case{"2340x", 0, 0}, Case{"x1080", 0, 0}, Case{"2340x1080px", 0, 0}, Case{"2340 x 1080", 0, 0},
                          Case{"119x720", 0, 0}, Case{"1280x8193", 0, 0}, Case{"-1280x720", 0, 0},
                          Case{"99999999999x720", 0, 0}}) {
        SCOPED_TRACE(c.size ? c.size : "(unset)");
        std::map<std::string, const char*> env{{"TR_WINDOW_SIZE", c.size}};
        std::string error;
        auto settings = app::window::WindowSettings::from_environment([&](const char* n) { return env[n]; }, error);
        ASSERT_EQ(settings.has_value(), c.width != 0) << error;
        if (!settings) {
            EXPECT_NE(error.find("TR_WINDOW_SIZE"), std::string::npos) << error;
            // The message quotes the refused text as well. The pointer is not null here, since an
            // unset size is accepted and never reaches this branch.
            EXPECT_NE(error.find(c.size), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(settings->width, c.width);
        EXPECT_EQ(settings->height, c.height);
    }
}

}  // namespace
