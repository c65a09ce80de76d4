// The named screenshots of scripts/screenshot.sh --set: each must show something (not one flat
// colour, not a near-empty picture) and no two may be alike. The set itself is checked when
// TR_SCREENSHOT_DIR names its folder (the script does that); the statistics are checked always.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/window/texture_cache.hpp"

namespace {

using app::window::Picture;

// A small grey-and-colour thumbnail: block averages over a 160 x 90 grid.
struct Thumbnail {
    static constexpr int w = 160, h = 90;
    std::vector<float> rgb = std::vector<float>(static_cast<std::size_t>(w * h * 3), 0.0f);
};

Thumbnail thumbnail(const Picture& p) {
    Thumbnail t;
    std::vector<int> counts(static_cast<std::size_t>(Thumbnail::w * Thumbnail::h), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int tx = x * Thumbnail::w / p.width, ty = y * Thumbnail::h / p.height;
            auto cell = static_cast<std::size_t>(ty * Thumbnail::w + tx);
            const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                                              static_cast<std::size_t>(x)) * 4];
            for (int c = 0; c < 3; ++c) t.rgb[cell * 3 + static_cast<std::size_t>(c)] += px[c];
            ++counts[cell];
        }
    for (std::size_t cell = 0; cell < counts.size(); ++cell)
        for (int c = 0; c < 3; ++c)
            if (counts[cell]) t.rgb[cell * 3 + static_cast<std::size_t>(c)] /= static_cast<float>(counts[cell]);
    return t;
}

struct Contents {
    double brightness_spread;  // standard deviation of the thumbnail's brightness, 0..255
    int colours;               // distinct colours at 4 bits per channel
};

Contents contents(const Picture& p) {
    std::set<int> colours;
    double sum = 0, sum2 = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4 * 7) {  // every 7th pixel is plenty
        const std::uint8_t* px = &p.rgba[i];
        colours.insert((px[0] >> 4) << 8 | (px[1] >> 4) << 4 | (px[2] >> 4));
        double lum = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
        sum += lum;
        sum2 += lum * lum;
        ++n;
    }
    double mean = n ? sum / static_cast<double>(n) : 0;
    double var = n ? sum2 / static_cast<double>(n) - mean * mean : 0;
    return {std::sqrt(std::max(0.0, var)), static_cast<int>(colours.size())};
}

bool shows_something(const Picture& p) {
    Contents c = contents(p);
    return c.brightness_spread > 8 && c.colours >= 24;
}

// Mean absolute difference per channel of the two thumbnails, 0..255.
double difference(const Thumbnail& a, const Thumbnail& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / static_cast<double>(a.rgb.size());
}

// The share of thumbnail cells that changed a lot (more than 24 of 255 in some channel): two
// panels that differ only in their words and buttons still change that many cells.
double changed_share(const Thumbnail& a, const Thumbnail& b) {
    int changed = 0;
    for (std::size_t cell = 0; cell < a.rgb.size() / 3; ++cell)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[cell * 3 + c] - b.rgb[cell * 3 + c]) > 24) {
                ++changed;
                break;
            }
    return static_cast<double>(changed) / static_cast<double>(a.rgb.size() / 3);
}

constexpr double alike_below = 1.5;
constexpr double changed_share_of_another_screen = 0.003;

bool alike(const Thumbnail& a, const Thumbnail& b) {
    return difference(a, b) <= alike_below && changed_share(a, b) < changed_share_of_another_screen;
}

Picture synthetic(int w, int h, int seed, bool flat) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &p.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            if (flat) {
                px[0] = 90, px[1] = 140, px[2] = 220;
            } else {
                px[0] = static_cast<std::uint8_t>((x * 255 / w + seed * 37) % 256);
                px[1] = static_cast<std::uint8_t>(y * 255 / h);
                px[2] = static_cast<std::uint8_t>(((x / 16 + y / 16 + seed) % 2) * 200);
            }
            px[3] = 255;
        }
    return p;
}

TEST(ScreenshotStatistics, FlatPicturesAreBlankAndChangedPicturesDiffer) {
    Picture flat = synthetic(320, 180, 0, true), busy = synthetic(320, 180, 0, false),
            other = synthetic(320, 180, 3, false);
    EXPECT_FALSE(shows_something(flat));
    EXPECT_TRUE(shows_something(busy));
    EXPECT_TRUE(alike(thumbnail(busy), thumbnail(busy)));
    EXPECT_FALSE(alike(thumbnail(busy), thumbnail(other)));
    EXPECT_FALSE(alike(thumbnail(flat), thumbnail(busy)));

    // A panel over a fifth of the screen is a different screen; so is one word in a corner.
    Picture panel = busy, word = busy, faint = busy;
    for (int y = 60; y < 120; ++y)
        for (int x = 80; x < 240; ++x)
            for (int c = 0; c < 3; ++c) panel.rgba[static_cast<std::size_t>((y * 320 + x) * 4 + c)] = 30;
    for (int y = 10; y < 18; ++y)
        for (int x = 10; x < 40; ++x)
            for (int c = 0; c < 3; ++c) word.rgba[static_cast<std::size_t>((y * 320 + x) * 4 + c)] ^= 0x80;
    // Noise of a level or two everywhere (another frame of the same screen) is not.
    for (std::size_t i = 0; i < faint.rgba.size(); i += 4) faint.rgba[i] = static_cast<std::uint8_t>(faint.rgba[i] ^ 1);
    EXPECT_FALSE(alike(thumbnail(busy), thumbnail(panel)));
    EXPECT_FALSE(alike(thumbnail(busy), thumbnail(word)));
    EXPECT_TRUE(alike(thumbnail(busy), thumbnail(faint)));
}

TEST(ScreenshotSet, EveryShotShowsSomethingAndNoTwoAreAlike) {
    const char* dir = std::getenv("TR_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "TR_SCREENSHOT_DIR is not set (scripts/screenshot.sh --set sets it)";
    std::map<std::string, Thumbnail> shots;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().stem().string();
        Picture picture;
        std::string error;
        ASSERT_TRUE(app::window::read_picture(entry.path(), picture, error)) << error;
        EXPECT_EQ(picture.width, 1280) << name;
        EXPECT_EQ(picture.height, 720) << name;
        Contents c = contents(picture);
        EXPECT_TRUE(shows_something(picture))
            << name << " looks blank: brightness spread " << c.brightness_spread << ", " << c.colours << " colours";
        shots.emplace(name, thumbnail(picture));
    }
    ASSERT_GE(shots.size(), 2u) << "no set of shots in " << dir;
    for (auto a = shots.begin(); a != shots.end(); ++a)
        for (auto b = std::next(a); b != shots.end(); ++b) {
            EXPECT_FALSE(alike(a->second, b->second))
                << a->first << " and " << b->first << " are alike (mean difference "
                << difference(a->second, b->second) << ", " << changed_share(a->second, b->second) * 100
                << "% of the picture changed)";
        }
}

}  // namespace
