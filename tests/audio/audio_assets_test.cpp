/*
 * Checks the sound data that playback starts from: wave files load or are refused with a text
 * naming the file, the sounds in the source tree keep to their limits, and an audio source's
 * fields and rules report bad values. Clips are asked for by name through eng::Assets, whose root
 * is set by a static call and outlives a test, so each test sets the root before its first load.
 * The first test writes its own files into a temporary folder; the others read the assets folder.
 * Problems come back as text, and an empty text means success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/asset_context.hpp"
#include "platform/assets.hpp"
#include "platform/audio.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace {

// Appends the lowest byte first and drops whatever does not fit in the given width: 22050 is
// 0x5622, so two bytes give 0x22 then 0x56. Wave headers store their numbers in this order.
std::string little_endian(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// Builds a wave file in memory. The numbers go into the header unchecked, so a test can describe a
// format that the data does not fit. Without the format chunk, the data chunk follows straight
// after "WAVE".
std::string wav(int format, int channels, int rate, int bits, const std::string& data, bool with_fmt = true) {
    std::string body = "WAVE";
    if (with_fmt)
        body += "fmt " + little_endian(16, 4) + little_endian(format, 2) + little_endian(channels, 2) +
                little_endian(rate, 4) + little_endian(rate * channels * bits / 8, 4) +
                little_endian(channels * bits / 8, 2) + little_endian(bits, 2);
    // The data sizes used here are 8 and 4 bytes. An odd size would need a padding byte after the
    // chunk, which is not written.
    body += "data" + little_endian(static_cast<std::uint32_t>(data.size()), 4) + data;
    // The outer size counts what follows it, not the eight bytes of "RIFF" and the size itself.
    // Eight data bytes give a body of 4 + 24 + 16 = 44 and a file of 52 bytes.
    return "RIFF" + little_endian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(ClipFiles, ReadsPcmAndNamesTheFileOnEveryProblem) {
    auto dir = std::filesystem::temp_directory_path() / "tr_clip_files";
    std::filesystem::create_directories(dir / "sounds");
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;  // "" when it loads
    };
    const std::string four_samples(8, '\x10');
    // Each bad file breaks one thing, so the expected text points at one check. The "cut" file
    // keeps 50 of its 52 bytes: its data chunk still claims 8 bytes but 6 are left.
    const Case cases[] = {
        {"mono16", wav(1, 1, 22050, 16, four_samples), ""},
        {"stereo8", wav(1, 2, 8000, 8, std::string(4, '\x80')), ""},
        {"text", "hello, not a sound", "sounds/text.wav: not a RIFF WAVE file"},
        {"float", wav(3, 1, 22050, 32, four_samples), "sounds/float.wav: format 3 is not PCM"},
        {"surround", wav(1, 6, 22050, 16, four_samples), "sounds/surround.wav: 6 channels (1 or 2 are played)"},
        {"deep", wav(1, 1, 22050, 24, four_samples), "sounds/deep.wav: 24-bit samples (8 or 16 are played)"},
        {"nofmt", wav(1, 1, 22050, 16, four_samples, false), "sounds/nofmt.wav: no format chunk"},
        {"cut", wav(1, 1, 22050, 16, four_samples).substr(0, 50), "sounds/cut.wav: chunk \"data\" runs past the end"},
    };
    // Binary mode keeps the bytes as built on platforms that translate line ends. The temporary
    // stream closes at the end of the statement, so the files are complete before the first load.
    // Files left by an earlier run are overwritten.
    for (const auto& c : cases) std::ofstream(dir / "sounds" / (std::string(c.name) + ".wav"), std::ios::binary) << c.bytes;
    eng::Assets::set_root(dir);
    for (const auto& c : cases) {
        std::string error;
        auto clip = eng::Assets::get_as<eng::AudioClip>("clip", c.name, error);
        if (*c.problem == 0) {
            // This has to be an ASSERT, since the next line reads through the clip.
            ASSERT_TRUE(clip) << c.name << ": " << error;
            EXPECT_EQ(clip->name, c.name);
        } else {
            EXPECT_FALSE(clip) << c.name;
            // A substring is enough here, so the loader may put more text around the problem.
            EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << " gave: " << error;
        }
    }
    std::string error;
    auto stereo = eng::Assets::get_as<eng::AudioClip>("clip", "stereo8", error);
    EXPECT_EQ(stereo->channels, 2);
    // The sample count covers both channels together: four bytes of 8-bit stereo are four samples
    // but two frames, which is why the length below is 2 / 8000 of a second.
    EXPECT_EQ(stereo->samples.size(), 4u);
    EXPECT_EQ(stereo->samples[0], 0);  // 8-bit silence is 128
    EXPECT_FLOAT_EQ(stereo->length(), 2.0f / 8000);
    EXPECT_FALSE(eng::Assets::get("clip", "absent", error));
    EXPECT_NE(error.find("no clip named \"absent\" (sounds/absent.wav is missing)"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(ShippedSounds, EffectsAreShortMono16BitAt22050) {
    const auto root = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    eng::Assets::set_root(root);
    const char* names[] = {"machine_gun", "metal_hit", "metal_hit2", "wood_hit", "wood_hit2", "concrete_hit",
                           "button_click", "purchase", "not_enough", "car_unlocked", "car_equipped",
                           "rocket_launch", "explosion", "engine_loop", "tyre_skid"};
    // At 22050 samples a second in one channel, the length bounds mean roughly 662 to 22050
    // samples. The clip's name goes with each failure, as the loop goes on to the next sound after
    // a failed EXPECT.
    for (const char* name : names) {
        std::string error;
        auto clip = eng::Assets::get_as<eng::AudioClip>("clip", name, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->sample_rate, 22050) << name;
        EXPECT_EQ(clip->channels, 1) << name;
        EXPECT_GT(clip->length(), 0.03f) << name;
        EXPECT_LE(clip->length(), 1.0f) << name;
    }
}

// The music plays for over a minute before it comes round, stays small on disk, and comes round
// without a click: it starts and ends near silence.
TEST(ShippedSounds, MusicRunsOverAMinuteAndLoopsWithoutAClick) {
    const auto root = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    eng::Assets::set_root(root);
    std::string error;
    auto music = eng::Assets::get_as<eng::AudioClip>("clip", "music_loop", error);
    ASSERT_TRUE(music) << error;
    EXPECT_GE(music->length(), 60.0f);
    EXPECT_EQ(music->channels, 1);
    // A minute of 16-bit mono at 22050 would take 2,646,000 bytes, well over this limit, so the
    // music needs a lower rate or smaller samples than that. Its sample rate is therefore not
    // pinned.
    EXPECT_LE(std::filesystem::file_size(root / "sounds" / "music_loop.wav"), 1024u * 1024u);
    // front() and back() are undefined on an empty vector, so the test must end here if there are
    // no samples.
    ASSERT_FALSE(music->samples.empty());
    // With both ends within 512 of zero, the step from the last sample back to the first is at
    // most 1024 when the loop comes round.
    EXPECT_LE(std::abs(music->samples.front()), 512);
    EXPECT_LE(std::abs(music->samples.back()), 512);
    int loudest = 0;
    // Widening to int gives -32768 a positive counterpart and hands std::max two arguments of one
    // type.
    for (auto sample : music->samples) loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    EXPECT_GT(loudest, 16000) << "it is heard, not a near-silent file";
}

using test_support::AssetContext;

TEST(AudioSceneData, FieldsLoadAndRulesCatchBadValues) {
    eng::Assets::set_root(std::filesystem::path(TR_SOURCE_DIR) / "assets");
    eng::World world;
    auto& o = world.create_object("Turret");
    o.set_active(false);  // keeps play-on-awake quiet
    auto& s = o.add_component<eng::AudioSource>();
    AssetContext ctx;
    struct Load {
        const char* field;
        nlohmann::json value;
        const char* problem;
    };
    // The order matters for the last two entries: "linear" is loaded before the misspelt "Linear",
    // so the check after the loop also shows that a refused value leaves the field as it was. A
    // null clip is valid and means no clip.
    const Load loads[] = {
        {"clip", "machine_gun", ""},
        {"clip", nullptr, ""},
        {"clip", "laser", "no clip named \"laser\""},
        {"clip", 7, "expected a clip name, got an integer"},
        {"rolloff", "linear", ""},
        {"rolloff", "Linear", "expected \"linear\" or \"logarithmic\", got a string \"Linear\""},
    };
    for (const auto& l : loads) {
        const eng::FieldInfo* f = s.type().find_field(l.field);
        ASSERT_TRUE(f && f->load) << l.field;
        // load() returns the problem as text, empty on success. The whole text is compared here,
        // not a part of it.
        EXPECT_EQ(f->load(s, l.value, ctx), l.problem) << l.field << " = " << l.value.dump();
    }
    EXPECT_EQ(s.rolloff, eng::AudioRolloff::linear);
    s.type().find_field("clip")->load(s, "metal_hit", ctx);
    EXPECT_EQ(s.type().find_field("clip")->dump(s), "metal_hit");

    // Arrays of clips, as a turret's impact sounds are.
    std::vector<eng::ClipRef> clips;
    // A braced list of plain strings becomes a JSON array. The library makes an object only when
    // each element is itself a pair that starts with a string.
    EXPECT_EQ(eng::FieldCodec<std::vector<eng::ClipRef>>::load(clips, nlohmann::json{"metal_hit", "wood_hit"}, ctx), "");
    EXPECT_EQ(clips.size(), 2u);
    // The problem starts with the position of the bad element, counted from zero: "/1" is the
    // second name.
    EXPECT_EQ(eng::FieldCodec<std::vector<eng::ClipRef>>::load(clips, nlohmann::json{"metal_hit", "x"}, ctx),
              "/1: no clip named \"x\"");

    // Collects the broken rules instead of stopping at the first, so a case can compare the full
    // list.
    struct Failures : eng::Validation {
        std::vector<std::string> rules;
        void fail(std::string rule) override { rules.push_back(std::move(rule)); }
    };
    struct RuleCase {
        std::function<void(eng::AudioSource&)> set;
        std::vector<std::string> rules;
    };
    // The first case changes nothing and expects no failure, so the default values must satisfy
    // the rules. The others expect exactly one message each: a max_distance of 0 must not also be
    // reported as below min_distance.
    const RuleCase rule_cases[] = {
        {[](auto&) {}, {}},
        {[](auto& a) { a.volume = 1.5f; }, {"volume must lie within 0..1, not 1.5"}},
        {[](auto& a) { a.spatial_blend = -0.1f; }, {"spatial_blend must lie within 0..1, not -0.1"}},
        {[](auto& a) { a.spread = 400; }, {"spread must lie within 0..360, not 400"}},
        {[](auto& a) { a.max_distance = 0; }, {"max_distance must be greater than 0"}},
        {[](auto& a) { a.min_distance = 5; a.max_distance = 2; }, {"max_distance must not be below min_distance"}},
        {[](auto& a) { a.pitch = 0; }, {"pitch must be greater than 0"}},
    };
    for (const auto& c : rule_cases) {
        // A new component for each case starts from the defaults, so a bad value set by one case
        // cannot show up in the next.
        auto& fresh = o.add_component<eng::AudioSource>();
        c.set(fresh);
        Failures f;
        for (auto& rule : fresh.type().rules) rule(fresh, f);
        EXPECT_EQ(f.rules, c.rules);
    }
}

}  // namespace
