// Screenshots: a real PNG of the grabbed frame under screenshots/ in the data directory, and a
// warning without a renderer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/shell/png_writer.hpp"
#include "engine/shell/shell_system.hpp"
#include "platform/log.hpp"
#include "platform/shell.hpp"

namespace {

// Encodes images as PNG and reads them back with a small decoder of its own, then checks that
// screenshot requests become such files in the world's data directory. The decoder walks the
// chunks, joins the image data, unpacks the stored blocks and strips the filter bytes, using be32
// for PNG's big-endian numbers. The screenshot tests give each world its own temporary folder, and
// a save can succeed only after a frame grabber has been set.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Reads back a PNG with stored deflate blocks, checking every checksum on the way.
eng::RgbaImage decode_stored_png(const std::vector<std::uint8_t>& file) {
    eng::RgbaImage image;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // EXPECT and not ASSERT throughout: ASSERT returns without a value, which a function that
    // returns an image cannot do.
    EXPECT_TRUE(file.size() > 8 && std::equal(signature, signature + 8, file.begin()));
    std::vector<std::uint8_t> z;
    std::size_t at = 8;
    bool ended = false;
    // An empty chunk takes 12 bytes: length, type and checksum at 4 bytes each.
    while (at + 12 <= file.size()) {
        std::uint32_t length = be32(file, at);
        std::string type(file.begin() + at + 4, file.begin() + at + 8);
        // The checksum covers the type and the data but not the length field, so it starts at `at
        // + 4` and runs for `length + 4` bytes.
        EXPECT_EQ(eng::crc32(file.data() + at + 4, length + 4), be32(file, at + 8 + length)) << type;
        if (type == "IHDR") {
            image.width = static_cast<int>(be32(file, at + 8));
            image.height = static_cast<int>(be32(file, at + 12));
            // Bit depth 8 and colour type 6 mean four bytes per pixel, RGBA, which the row size
            // further down relies on.
            EXPECT_EQ(file[at + 16], 8);
            EXPECT_EQ(file[at + 17], 6);
        } else if (type == "IDAT") {
            // The data of all IDAT chunks forms one zlib stream, so it is joined before any of it
            // is unpacked.
            z.insert(z.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    std::vector<std::uint8_t> raw;
    // Skips the two-byte zlib header.
    std::size_t p = 2;
    bool last = false;
    while (!last && p + 5 <= z.size()) {
        last = z[p] & 1;
        EXPECT_EQ(z[p] >> 1, 0) << "stored block";
        // Deflate stores these lengths low byte first, unlike the chunk fields, so be32 does not
        // fit here.
        std::size_t len = z[p + 1] | (z[p + 2] << 8);
        std::size_t nlen = z[p + 3] | (z[p + 4] << 8);
        // The second length is the first with its bits flipped: a 1x1 image has 5 raw bytes, so
        // 0x0005 pairs with 0xfffa.
        EXPECT_EQ(len ^ 0xffff, nlen);
        raw.insert(raw.end(), z.begin() + p + 5, z.begin() + p + 5 + len);
        p += 5 + len;
    }
    // After the last block `p` stands on the Adler-32 sum, which is taken over the unpacked bytes.
    EXPECT_EQ(be32(z, p), eng::adler32(raw.data(), raw.size()));
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with a filter byte. Type 0 leaves the pixels as they are, so the rest of
        // the row can be copied unchanged.
        EXPECT_EQ(raw[y * (row + 1)], 0) << "filter of row " << y;
        image.pixels.insert(image.pixels.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
    }
    return image;
}

// Red holds the column and green the row, so up to 256 x 256 every pixel is different and a
// shifted or swapped row shows up.
eng::RgbaImage gradient(int w, int h) {
    eng::RgbaImage image{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels.insert(image.pixels.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255});
    return image;
}

TEST(PngWriter, RoundTripsSmallAndMultiBlockImages) {
    struct Case {
        int w, h;
    };
    // 1x1; exactly one full stored block (65535 raw bytes = 255 rows of 256 + 1); several blocks.
    for (Case c : {Case{1, 1}, Case{64, 255}, Case{200, 150}}) {
        // The last case has 150 * (200 * 4 + 1) = 120150 raw bytes, more than one stored block can
        // hold.
        auto image = gradient(c.w, c.h);
        auto back = decode_stored_png(eng::encode_png(image));
        EXPECT_EQ(back.width, c.w);
        EXPECT_EQ(back.height, c.h);
        EXPECT_EQ(back.pixels, image.pixels) << c.w << "x" << c.h;
    }
    // A 2 x 2 image needs 16 bytes, so 15 is one short.
    EXPECT_TRUE(eng::encode_png({2, 2, std::vector<std::uint8_t>(15)}).empty()) << "wrong pixel count";
    EXPECT_TRUE(eng::encode_png({0, 0, {}}).empty());
}

// The decoder checks files with the engine's own checksum functions, so a mistake in them could go
// unnoticed there. These fixed values for the usual check string test them independently.
TEST(PngWriter, KnownChecksums) {
    const std::string text = "123456789";
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(eng::crc32(bytes, text.size()), 0xcbf43926u);
    EXPECT_EQ(eng::adler32(bytes, text.size()), 0x091e01deu);
}

class Screenshots : public ::testing::Test {
protected:
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("shots-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    eng::World world;
    eng::ShellSystem& shell = world.add_system(std::make_unique<eng::ShellSystem>(world, false));

    void SetUp() override { world.set_data_dir(dir); }
    // Removing a folder that was never created is no error, which the tests that write nothing
    // depend on.
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Screenshots, WithoutRendererWarnsAndWritesNothing) {
    eng::LogCapture log;
    EXPECT_FALSE(eng::shell::save_screenshot(world, "1234.png"));
    // ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, eng::LogLevel::warning);
    EXPECT_TRUE(log.contains("1234.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "screenshots"));
}

TEST_F(Screenshots, GrabbedFrameLandsAsPngInTheScreenshotsFolder) {
    shell.set_frame_grabber([](eng::RgbaImage& image) {
        image = gradient(8, 4);
        return true;
    });
    ASSERT_TRUE(eng::shell::save_screenshot(world, "1234.png"));
    ASSERT_TRUE(eng::shell::save_screenshot(world, "1240.png"));
    for (const char* name : {"1234.png", "1240.png"}) {
        std::ifstream in(dir / "screenshots" / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(decode_stored_png(file).pixels, gradient(8, 4).pixels);
    }
    // Paths are listed in the order of saving and relative to the data directory.
    EXPECT_EQ(shell.screenshots(), (std::vector<std::string>{"screenshots/1234.png", "screenshots/1240.png"}));
}

TEST_F(Screenshots, BadNamesAreRefused) {
    // The grabber works, so only the names can be the cause of a refusal.
    shell.set_frame_grabber([](eng::RgbaImage& image) {
        image = gradient(2, 2);
        return true;
    });
    eng::LogCapture log;
    for (const char* bad : {"", "../escape.png", "a/b.png", "shot.bmp", ".png", "x\n.png"})
        EXPECT_FALSE(eng::shell::save_screenshot(world, bad)) << bad;
    // One log line for each of the six names.
    EXPECT_EQ(log.lines().size(), 6u);
    // This is where "../escape.png" would land if it were resolved from the screenshots folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "screenshots"));
}

TEST_F(Screenshots, UnwritableFolderIsAnErrorNotACrash) {
    // The data directory has to exist first, since ofstream creates files but no folders. The
    // temporary stream closes at the end of its statement, leaving a plain file in the folder's
    // place.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "screenshots") << "a file where the folder should be";
    shell.set_frame_grabber([](eng::RgbaImage& image) {
        image = gradient(2, 2);
        return true;
    });
    eng::LogCapture log;
    EXPECT_FALSE(eng::shell::save_screenshot(world, "1.png"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, eng::LogLevel::error);
}

}  // namespace
