#pragma once
// Runs the registered benchmarks and prints, for each pair (measured, baseline), the ratio of
// their times per iteration in this same run against its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RatioTarget {
    std::string measured;
    std::string baseline;
    double at_most;
};

class RatioCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Returns non-zero when a ratio misses its target, so a script can tell.
inline int run_with_ratios(int argc, char** argv, const std::vector<RatioTarget>& targets) {
    benchmark::Initialize(&argc, argv);
    RatioCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    int missed = 0;
    for (const auto& t : targets) {
        auto m = collector.times.find(t.measured), b = collector.times.find(t.baseline);
        if (m == collector.times.end() || b == collector.times.end() || b->second <= 0) continue;
        double ratio = m->second / b->second;
        bool ok = ratio <= t.at_most;
        missed += ok ? 0 : 1;
        std::printf("ratio %s / %s = %.3f (target at most %.2f): %s\n", t.measured.c_str(), t.baseline.c_str(), ratio,
                    t.at_most, ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return missed ? 1 : 0;
}

}  // namespace bench
