#pragma once
// Runs the registered benchmarks and prints, for each pair (measured, baseline), the ratio of
// their times per iteration in this same run against its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// `measured` against `baseline` (two benchmarks of the run), or, with an empty baseline, the
// "ratio" counter that an interleaved benchmark reported.
struct RatioTarget {
    std::string measured;
    std::string baseline;
    double at_most;
};

// Times `baseline` and `measured` once each per iteration, alternating which goes first, so
// drift and noise of a shared machine fall on both alike; reports the ratio of their medians.
template <class Baseline, class Measured>
void interleaved(benchmark::State& state, Baseline&& baseline, Measured&& measured) {
    using clock = std::chrono::steady_clock;
    std::vector<double> base_ns, measured_ns;
    bool baseline_first = true;
    auto timed = [](auto& fn) {
        auto start = clock::now();
        fn();
        return std::chrono::duration<double, std::nano>(clock::now() - start).count();
    };
    for (auto _ : state) {
        if (baseline_first) {
            base_ns.push_back(timed(baseline));
            measured_ns.push_back(timed(measured));
        } else {
            measured_ns.push_back(timed(measured));
            base_ns.push_back(timed(baseline));
        }
        baseline_first = !baseline_first;
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (base_ns.empty()) return;
    double b = median(base_ns), m = median(measured_ns);
    state.counters["baseline_us"] = b / 1000;
    state.counters["measured_us"] = m / 1000;
    state.counters["ratio"] = b > 0 ? m / b : 0;
}

// Like `interleaved`, for work that needs untimed preparation before every sample: each side is
// a pair (prepare, timed).
template <class PrepareBaseline, class Baseline, class PrepareMeasured, class Measured>
void interleaved_prepared(benchmark::State& state, PrepareBaseline&& prepare_baseline, Baseline&& baseline,
                          PrepareMeasured&& prepare_measured, Measured&& measured) {
    using clock = std::chrono::steady_clock;
    std::vector<double> base_ns, measured_ns;
    bool baseline_first = true;
    auto timed = [](auto& prepare, auto& fn) {
        prepare();
        auto start = clock::now();
        fn();
        return std::chrono::duration<double, std::nano>(clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (baseline_first) {
            base_ns.push_back(timed(prepare_baseline, baseline));
            measured_ns.push_back(timed(prepare_measured, measured));
        } else {
            measured_ns.push_back(timed(prepare_measured, measured));
            base_ns.push_back(timed(prepare_baseline, baseline));
        }
        state.ResumeTiming();
        baseline_first = !baseline_first;
    }
    if (base_ns.empty()) return;
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double b = median(base_ns), m = median(measured_ns);
    state.counters["baseline_us"] = b / 1000;
    state.counters["measured_us"] = m / 1000;
    state.counters["ratio"] = b > 0 ? m / b : 0;
}

class RatioCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::map<std::string, double> ratios;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
                if (auto it = r.counters.find("ratio"); it != r.counters.end()) ratios[r.benchmark_name()] = it->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Returns non-zero when a ratio misses its target, so a script can tell.
// A target whose benchmark printed no figure counts as missed, unless the run was filtered on
// purpose (--benchmark_filter), when it is only reported as not run.
inline int run_with_ratios(int argc, char** argv, const std::vector<RatioTarget>& targets) {
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--benchmark_filter")) filtered = true;
    benchmark::Initialize(&argc, argv);
    RatioCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    int missed = 0;
    for (const auto& t : targets) {
        const std::string against = t.baseline.empty() ? "its interleaved baseline" : t.baseline;
        double ratio = 0;
        bool figured = false;
        if (t.baseline.empty()) {
            if (auto r = collector.ratios.find(t.measured); r != collector.ratios.end()) {
                ratio = r->second;
                figured = true;
            }
        } else {
            auto m = collector.times.find(t.measured), b = collector.times.find(t.baseline);
            if (m != collector.times.end() && b != collector.times.end() && b->second > 0) {
                ratio = m->second / b->second;
                figured = true;
            }
        }
        // A benchmark that failed, was skipped with an error or was filtered out printed no
        // figure: that is a miss, never a silent pass.
        if (!figured && filtered) {
            std::printf("ratio %s / %s: not run (filtered out)\n", t.measured.c_str(), against.c_str());
            continue;
        }
        if (!figured) {
            ++missed;
            std::printf("ratio %s / %s: NO FIGURE (target at most %.2f): MISSED\n", t.measured.c_str(),
                        against.c_str(), t.at_most);
            continue;
        }
        bool ok = ratio <= t.at_most;
        missed += ok ? 0 : 1;
        std::printf("ratio %s / %s = %.4g (target at most %.4g): %s\n", t.measured.c_str(), against.c_str(),
                    ratio, t.at_most, ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return missed ? 1 : 0;
}

}  // namespace bench
