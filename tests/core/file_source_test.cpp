// The two plain asset sources: the machine's folders and the test source in memory answer alike
// for the same files, so code that reads through either cannot tell them apart.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_source.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace std::string_literals;

// The same little tree in a folder and in memory: two files at the top, one a folder down.
struct Trees {
    test_support::ScratchDir dir{"tr-file-source"};
    eng::FolderFiles folder;
    eng::MemoryFiles memory;
    // The s suffix builds the string from the literal's full length, 12 bytes. Going through a
    // plain character pointer would stop at the first zero and keep just "RIFF".
    const std::string binary = "RIFF\0\0\xff\x01 end"s;

    Trees() {
        // Has to come before the puts, because an output stream does not create missing folders
        // and its failure would go unnoticed here.
        std::filesystem::create_directories(dir.path() / "sub");
        // b.json goes in ahead of a.wav, so the sorted listing expected later cannot come from
        // insertion order.
        put("b.json", "{}");
        put("a.wav", binary);
        put("sub/c.json", "[1]");
    }
    // Stores the bytes under the same full path in both sources. Binary mode keeps line ends from
    // being translated, and the temporary stream closes at the end of its statement, so the file
    // is complete on disk before anything reads it.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        memory.put(dir.path() / name, bytes);
    }
    std::vector<const eng::FileSource*> both() const { return {&folder, &memory}; }
};

TEST(FileSources, FolderAndMemoryReadListAndStampTheSameFilesAlike) {
    Trees t;
    for (const eng::FileSource* files : t.both()) {
        SCOPED_TRACE(files == &t.folder ? "folder" : "memory");
        std::string bytes, error;
        ASSERT_TRUE(files->read(t.dir.path() / "a.wav", bytes, error)) << error;
        EXPECT_EQ(bytes, t.binary) << "every byte, zeros included";
        // A source that compared paths as raw text would miss this one, since the file was stored
        // without the detour through "sub".
        EXPECT_TRUE(files->read(t.dir.path() / "sub" / ".." / "b.json", bytes, error)) << "a path is a path however spelt";
        EXPECT_EQ(bytes, "{}");

        EXPECT_FALSE(files->read(t.dir.path() / "missing.json", bytes, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(files->is_file(t.dir.path() / "missing.json"));
        EXPECT_FALSE(files->stamp(t.dir.path() / "missing.json"));
        EXPECT_FALSE(files->is_file(t.dir.path() / "sub")) << "a folder is no file";
        EXPECT_TRUE(files->is_file(t.dir.path() / "sub" / "c.json"));

        EXPECT_EQ(files->list(t.dir.path()), (std::vector<std::string>{"a.wav", "b.json"})) << "files only, sorted";
        EXPECT_EQ(files->list(t.dir.path() / "sub"), (std::vector<std::string>{"c.json"}));
        // A folder that does not exist gives an empty list and not an error.
        EXPECT_TRUE(files->list(t.dir.path() / "nowhere").empty());

        auto stamp = files->stamp(t.dir.path() / "b.json");
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->size, 2u);
        EXPECT_EQ(files->stamp(t.dir.path() / "b.json"), stamp) << "an unchanged file keeps its stamp";
    }
}

// Both texts are 8 bytes long and the puts follow each other at once, so neither the size nor a
// coarse clock can be relied on to tell the versions apart.
TEST(FileSources, ANewVersionOfAMemoryFileHasANewStampEvenAtTheSameSize) {
    eng::MemoryFiles memory;
    memory.put("assets/scenes/A.json", "{\"a\": 1}");
    const auto first = memory.stamp("assets/scenes/A.json");
    memory.put("assets/scenes/A.json", "{\"a\": 2}");
    const auto second = memory.stamp("assets/scenes/A.json");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size, second->size);
    EXPECT_NE(first, second);
    memory.remove("assets/scenes/A.json");
    EXPECT_FALSE(memory.is_file("assets/scenes/A.json"));
}

// The installed source is shared by the whole process. Installing null brings the folders back,
// which also keeps this test's memory files from reaching later tests.
TEST(FileSources, TheInstalledSourceIsTheFoldersUntilAnotherIsInstalled) {
    auto memory = std::make_shared<eng::MemoryFiles>();
    memory->put("nowhere/on/disk.json", "{}");
    eng::set_asset_files(memory);
    EXPECT_EQ(eng::asset_files().get(), memory.get());
    EXPECT_TRUE(eng::asset_files()->is_file("nowhere/on/disk.json"));
    eng::set_asset_files(nullptr);
    EXPECT_NE(dynamic_cast<const eng::FolderFiles*>(eng::asset_files().get()), nullptr);
    EXPECT_FALSE(eng::asset_files()->is_file("nowhere/on/disk.json"));
}

// Counts the existence checks asked of it.
class CountingFiles : public eng::MemoryFiles {
public:
    bool is_file(const std::filesystem::path& file) const override {
        ++asked;
        return MemoryFiles::is_file(file);
    }
    // Mutable because is_file is const and still has to count.
    mutable int asked = 0;
};

// The second number of each expected pair is how many of the two asks reached the source: 2 with
// no memo, 1 when the first answer was remembered for the second, 0 when it was known already.
TEST(AssetPresenceMemo, AnswersFromMemoryOnlyWhileTheOutermostLivesAndOnlyForItsSource) {
    auto files = std::make_shared<CountingFiles>();
    files->put("assets/models/crate.obj", "o crate");
    eng::set_asset_files(files);
    // The count is taken as a difference, so earlier asks do not matter. The two declarators are
    // initialised in order, which makes first the earlier ask.
    auto ask_twice = [&](const char* file) {
        const int before = files->asked;
        const bool first = eng::asset_file_exists(file), second = eng::asset_file_exists(file);
        EXPECT_EQ(first, second) << file;
        return std::make_pair(first, files->asked - before);
    };

    EXPECT_EQ(ask_twice("assets/models/crate.obj"), std::make_pair(true, 2)) << "without a memo every ask reaches the source";
    {
        const eng::AssetPresenceMemo memo;
        EXPECT_EQ(ask_twice("assets/models/crate.obj"), std::make_pair(true, 1));
        EXPECT_EQ(ask_twice("assets/models/barrel.obj"), std::make_pair(false, 1)) << "a missing file is remembered too";
        {
            const eng::AssetPresenceMemo inner;
            EXPECT_EQ(ask_twice("assets/models/crate.obj"), std::make_pair(true, 0)) << "the inner memo reads the outer's";
        }
        EXPECT_EQ(ask_twice("assets/models/barrel.obj"), std::make_pair(false, 0)) << "the inner one's end drops nothing";

        // At this point the memo holds "missing" for barrel.obj, learned from the first source.
        // The true answer shows that what was learned from one source is not used for another.
        auto other = std::make_shared<CountingFiles>();
        other->put("assets/models/barrel.obj", "o barrel");
        eng::set_asset_files(other);
        EXPECT_TRUE(eng::asset_file_exists("assets/models/barrel.obj")) << "another source answers for itself";
        EXPECT_EQ(other->asked, 1);
        // The first source returns while the memo still lives, so the check after the block is
        // about the memo's end alone.
        eng::set_asset_files(files);
    }
    // The memo had this file as present, so an answer kept past its lifetime would still be true.
    files->remove("assets/models/crate.obj");
    EXPECT_EQ(ask_twice("assets/models/crate.obj"), std::make_pair(false, 2)) << "once the memo is gone, files are asked again";
    eng::set_asset_files(nullptr);
}

}  // namespace
