// A store that keeps its keys in memory only: the same reads, writes and groups as the file
// store, for tests, tools and as the last resort when no store file can be opened.
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/log.hpp"
#include "platform/store.hpp"

namespace eng {
namespace {

class MemoryStore final : public Store {
public:
    int get_int(std::string_view key, int default_value) override {
        auto found = values_.find(key);
        if (found == values_.end()) return default_value;
        const int* value = std::get_if<int>(&found->second);
        return value ? *value : default_value;
    }

    std::string get_string(std::string_view key, std::string_view default_value) override {
        auto found = values_.find(key);
        if (found == values_.end()) return std::string(default_value);
        const std::string* value = std::get_if<std::string>(&found->second);
        return value ? *value : std::string(default_value);
    }

    bool set_int(std::string_view key, int value) override { return write(key, value); }
    bool set_string(std::string_view key, std::string_view value) override {
        return write(key, std::string(value));
    }

    bool has_key(std::string_view key) override { return values_.find(key) != values_.end(); }

    std::vector<StoreEntry> entries() override {
        std::vector<StoreEntry> result;
        result.reserve(values_.size());
        for (const auto& [key, value] : values_) result.push_back({key, value});
        return result;
    }

    void begin_group() override {
        if (group_depth_++ == 0) {
            before_group_ = values_;
            group_failed_ = false;
        }
    }

    bool commit_group() override {
        if (group_depth_ == 0) {
            Log::error("store: commit_group without a matching begin_group");
            return false;
        }
        bool committed = !group_failed_;
        if (--group_depth_ == 0) {
            before_group_.reset();
            group_failed_ = false;
        }
        return committed;
    }

    void rollback_group() override {
        if (group_depth_ == 0) {
            Log::error("store: rollback_group without a matching begin_group");
            return;
        }
        // Any level rolls the whole group back at once; the outer levels then refuse writes
        // until they close, so the group can never land half of its writes.
        if (!group_failed_ && before_group_) {
            values_ = std::move(*before_group_);
            before_group_.reset();
            group_failed_ = true;
        }
        if (--group_depth_ == 0) {
            before_group_.reset();
            group_failed_ = false;
        }
    }

private:
    using Value = std::variant<int, std::string>;

    bool write(std::string_view key, Value value) {
        if (group_depth_ > 0 && group_failed_) {
            Log::error(fmt::format("store: write of key '{}' refused: its group was rolled back", key));
            return false;
        }
        auto found = values_.find(key);
        if (found == values_.end())
            values_.emplace(std::string(key), std::move(value));
        else
            found->second = std::move(value);
        return true;
    }

    std::map<std::string, Value, std::less<>> values_;
    std::optional<std::map<std::string, Value, std::less<>>> before_group_;
    int group_depth_ = 0;
    bool group_failed_ = false;
};

}  // namespace

std::unique_ptr<Store> make_memory_store() { return std::make_unique<MemoryStore>(); }

}  // namespace eng
