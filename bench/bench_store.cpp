// One committed integer write through the game's store against the same upsert done straight on
// SQLite with a prepared statement, in the same journal mode and sync setting, in the same run.
// The two writes alternate inside one loop and each is timed on its own, so disk hiccups and
// drift fall on both alike; the ratio of their median times is the store's cost over the raw
// write, with a target of at most 1.2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "engine/store/sqlite_store.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Sync = eng::SqliteStoreOptions::Sync;
using Clock = std::chrono::steady_clock;

constexpr double target_ratio = 1.2;

using test_support::ScratchDir;

// The baseline: the store's own table and upsert, prepared once, on a bare connection.
class RawUpsert {
public:
    RawUpsert(const fs::path& file, Sync sync) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, sync == Sync::full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db_,
                     "CREATE TABLE store_entries (key TEXT PRIMARY KEY NOT NULL,"
                     " value NOT NULL CHECK (typeof(value) IN ('integer', 'text'))) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(db_,
                           "INSERT INTO store_entries (key, value) VALUES (?1, ?2)"
                           " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    }
    ~RawUpsert() {
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    RawUpsert(const RawUpsert&) = delete;
    RawUpsert& operator=(const RawUpsert&) = delete;

    bool write(const std::string& key, int value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        const bool done = sqlite3_step(upsert_) == SQLITE_DONE;
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return done;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

double median(std::vector<double>& values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double elapsed_ns(Clock::time_point from) {
    return std::chrono::duration<double, std::nano>(Clock::now() - from).count();
}

// Range 0 is synchronous=NORMAL, where the cost of our own layer shows most; 1 is FULL, the
// setting the game uses.
void BM_StoreWriteVsRawUpsert(benchmark::State& state) {
    const Sync sync = state.range(0) == 1 ? Sync::full : Sync::normal;
    ScratchDir dir;
    RawUpsert raw(dir.path() / "raw.db", sync);
    eng::SqliteStoreOptions options;
    options.sync = sync;
    auto store = eng::open_sqlite_store(dir.path() / "store.db", options);
    const std::string key = "total_coins";

    std::vector<double> raw_ns, store_ns;
    int value = 0;
    for (auto _ : state) {
        ++value;
        auto start = Clock::now();
        if (!raw.write(key, value)) state.SkipWithError("raw write failed");
        raw_ns.push_back(elapsed_ns(start));
        start = Clock::now();
        if (!store->set_int(key, value)) state.SkipWithError("store write failed");
        store_ns.push_back(elapsed_ns(start));
    }
    const double raw_median = median(raw_ns);
    const double store_median = median(store_ns);
    state.counters["raw_ns"] = raw_median;
    state.counters["store_ns"] = store_median;
    state.counters["ratio"] = raw_median > 0 ? store_median / raw_median : 0;
}
BENCHMARK(BM_StoreWriteVsRawUpsert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then one line per benchmark with its ratio against the target.
class RatioLines : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) ratios[run.benchmark_name()] = ratio->second.value;
        }
    }
    std::map<std::string, double> ratios;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioLines reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missed = 0;
    for (const auto& [name, ratio] : reporter.ratios) {
        const bool met = ratio <= target_ratio;
        missed += met ? 0 : 1;
        std::printf("ratio %s store write / raw SQLite upsert (median) = %.3f (target at most %.2f): %s\n",
                    name.c_str(), ratio, target_ratio, met ? "met" : "MISSED");
    }
    return missed ? 1 : 0;
}
