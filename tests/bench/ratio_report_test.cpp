// The ratio report decides whether a benchmark run passes: a target whose benchmark printed no
// figure must fail the run, and a filtered-out one must not.
#include <gtest/gtest.h>

#include "ratio_report.hpp"

namespace {

void BM_Quick(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
// A fixed iteration count becomes part of the benchmark's name, which is why the targets below say
// BM_Quick/iterations:10.
BENCHMARK(BM_Quick)->Iterations(10);

void BM_Refused(benchmark::State& state) {
    // After this call the loop below runs no iterations, so the benchmark ends with an error and
    // gives no time.
    state.SkipWithError("the scene was refused");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Refused)->Iterations(10);

// Takes args by value because argv needs writable strings. The program name goes in first:
// inserting after the pointers were taken could move the strings.
int run(std::vector<std::string> args, const std::vector<bench::RatioTarget>& targets) {
    args.insert(args.begin(), "ratio_report_test");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return bench::run_with_ratios(static_cast<int>(argv.size()), argv.data(), targets);
}

TEST(RatioReport, PassesOnlyWhenEveryExpectedFigureExistsAndMeetsItsTarget) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<bench::RatioTarget> targets;
        int exit_code;
    };
    // BM_Quick measured against itself has ratio 1, which meets a limit of 1.01 and misses 0.5,
    // whatever the machine's speed.
    const std::vector<Case> cases = {
        {"met", {}, {{"BM_Quick/iterations:10", "BM_Quick/iterations:10", 1.01}}, 0},
        {"missed", {}, {{"BM_Quick/iterations:10", "BM_Quick/iterations:10", 0.5}}, 1},
        {"failed benchmark", {}, {{"BM_Refused/iterations:10", "BM_Quick/iterations:10", 100}}, 1},
        {"unknown name", {}, {{"BM_Gone", "", 100}}, 1},
        {"interleaved ratio never reported", {}, {{"BM_Quick/iterations:10", "", 100}}, 1},
        {"filtered out on purpose", {"--benchmark_filter=BM_Quick"}, {{"BM_Refused/iterations:10", "", 1}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.args, c.targets), c.exit_code) << c.what;
}

}  // namespace
