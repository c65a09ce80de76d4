#pragma once
// The garage and the coin shops as the game runs them from their scene files, with a store that
// can be told to fail one write, the way a full disk or a locked file would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menu_fixture.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace economy_test {

// A real SQLite store that can be told to fail the write numbered `n` (from 1, counted from
// arming), as a full disk or a locked file would: that write never lands and the group it belongs
// to cannot commit.
class FlakyStore : public eng::Store {
public:
    explicit FlakyStore(const std::filesystem::path& file) : inner_(eng::open_sqlite_store(file)) {}

    void fail_write(int n) {
        fail_at_ = n;
        writes_ = 0;
    }

    int get_int(std::string_view key, int d = 0) override { return inner_->get_int(key, d); }
    std::string get_string(std::string_view key, std::string_view d = {}) override { return inner_->get_string(key, d); }
    bool set_int(std::string_view key, int value) override { return fails_now() ? false : inner_->set_int(key, value); }
    bool set_string(std::string_view key, std::string_view value) override {
        return fails_now() ? false : inner_->set_string(key, value);
    }
    bool has_key(std::string_view key) override { return inner_->has_key(key); }
    std::vector<eng::StoreEntry> entries() override { return inner_->entries(); }
    void begin_group() override {
        if (depth_++ == 0) group_failed_ = false;
        inner_->begin_group();
    }
    bool commit_group() override {
        if (--depth_ > 0) return inner_->commit_group();
        if (group_failed_) {
            inner_->rollback_group();
            return false;
        }
        return inner_->commit_group();
    }
    void rollback_group() override {
        --depth_;
        inner_->rollback_group();
    }

private:
    bool fails_now() {
        if (++writes_ != fail_at_) return false;
        if (depth_ > 0) group_failed_ = true;
        return true;
    }
    std::unique_ptr<eng::Store> inner_;
    int fail_at_ = 0;
    int writes_ = 0;
    int depth_ = 0;
    bool group_failed_ = false;
};

class EconomyGame : public menu_test::MenuGame {
protected:
    // Log lines of earlier tests of this process would count too.
    EconomyGame() { eng::Log::clear(); }

    // Opens a scene by name, through the menu as a player would reach it.
    void open(std::string_view scene) {
        open_menu();
        world().load_scene(scene);
        frames(1);
        ASSERT_EQ(world().scene_name(), scene);
    }
    // Puts a store that can fail in place of the game's own; call before writing anything.
    FlakyStore& flaky_store() {
        if (!flaky_) {
            flaky_ = std::make_shared<FlakyStore>(world().data_dir() / "flaky.sqlite3");
            world().set_store(flaky_);
        }
        return *flaky_;
    }
    std::size_t log_count(std::string_view text) {
        std::size_t n = 0;
        for (auto& line : eng::Log::lines())
            if (line.text.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    std::shared_ptr<FlakyStore> flaky_;
};

}  // namespace economy_test
