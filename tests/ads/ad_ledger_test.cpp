// The ad record keeps its newest calls, shown ads and destroyed banners, and counts the rest, so
// a long session stays flat while the dump still says how much happened.
#include <gtest/gtest.h>

#include <string>

#include "engine/ads/ad_ledger.hpp"

namespace {

using eng::ads::AdLedger;
using eng::ads::BannerPosition;
using eng::ads::BannerSize;

TEST(AdLedger, KeepsTheNewestEntriesOfEachKindAndCountsTheDropped) {
    AdLedger ledger;
    ledger.set_kept(3);
    for (int i = 0; i < 7; ++i) {
        ledger.record({"primary", "interstitial.show", "unit" + std::to_string(i), std::nullopt, "shown"});
        ledger.record_shown({"primary", "interstitial", "unit" + std::to_string(i)});
    }
    ASSERT_EQ(ledger.calls().size(), 3u);
    EXPECT_EQ(ledger.calls().front().target, "unit4");
    ASSERT_EQ(ledger.shown().size(), 3u);
    EXPECT_EQ(ledger.shown().back().target, "unit6");
    EXPECT_EQ(ledger.call_count(), 7u);
    EXPECT_EQ(ledger.shown_count(), 7u);

    // Live banners are state the player sees and stay; destroyed ones beyond the limit go.
    auto live = ledger.add_banner("live", BannerSize::smart, BannerPosition::bottom);
    for (int i = 0; i < 6; ++i) ledger.add_banner("gone" + std::to_string(i), BannerSize::smart, BannerPosition::bottom)->destroyed = true;
    ledger.add_banner("last", BannerSize::smart, BannerPosition::bottom);
    ASSERT_EQ(ledger.banners().size(), 5u);
    EXPECT_EQ(ledger.banners().front(), live);
    EXPECT_EQ(ledger.banners()[1]->unit, "gone3");
    EXPECT_EQ(ledger.banners().back()->unit, "last");

    auto dump = ledger.to_json();
    EXPECT_EQ(dump.at("calls").size(), 3u);
    EXPECT_EQ(dump.at("call_count"), 7);
    EXPECT_EQ(dump.at("calls_dropped"), 4);
    EXPECT_EQ(dump.at("shown").size(), 3u);
    EXPECT_EQ(dump.at("shown_count"), 7);
    EXPECT_EQ(dump.at("shown_dropped"), 4);
    EXPECT_EQ(dump.at("kept"), 3);

    ledger.set_kept(1);
    EXPECT_EQ(ledger.calls().size(), 1u);
    EXPECT_EQ(ledger.shown().size(), 1u);
    ledger.clear();
    EXPECT_EQ(ledger.kept(), 1u) << "a cleared record keeps its limit";
    EXPECT_EQ(ledger.shown_count(), 0u);
    ledger.set_kept(0);
    EXPECT_EQ(ledger.kept(), 1u);
}

}  // namespace
