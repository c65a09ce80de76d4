#pragma once
// Benchmark mode: one level played by the autopilot from a fixed seed, straight from launch (no
// splash, no menus), with every frame's cost written to a CSV and a summary of the run.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

class Game;
struct Options;

// "Scene" or "Scene:N" (the N-th level of the scene, from 1).
struct BenchmarkLevel {
    std::string scene;
    int level = 1;
};
// Nullopt with `error` when the text is not a level of the build list.
std::optional<BenchmarkLevel> parse_benchmark_level(const std::string& text, const std::vector<std::string>& scenes,
                                                    std::string& error);
// The level measured when none is named: the heaviest one the game ships.
BenchmarkLevel default_benchmark_level(const std::vector<std::string>& scenes);

struct FrameSummary {
    std::size_t frames = 0;
    double mean_ms = 0, p50_ms = 0, p95_ms = 0, p99_ms = 0, max_ms = 0;
    double share_over_16 = 0;  // of frames over 16.7 ms
    double share_over_33 = 0;  // of frames over 33.3 ms
    // Fewer than 1% of the frames over 16.7 ms and fewer than 0.1% over 33.3 ms.
    bool steady() const { return share_over_16 < 0.01 && share_over_33 < 0.001; }
};
FrameSummary summarize_frames(std::vector<double> frame_ms);

// Collects the frames of a run and writes the report: the runners (headless, window) call
// `frame` once per frame with its cost.
class BenchmarkReport {
public:
    BenchmarkReport(BenchmarkLevel level, std::string mode) : level_(std::move(level)), mode_(std::move(mode)) {}
    void frame(double seconds) { frame_ms_.push_back(seconds * 1000); }
    // A frame with the processor time this thread spent on it too: on a shared machine the wall
    // clock also counts the time other programs held the core.
    void frame(double seconds, double cpu_seconds) {
        frame(seconds);
        cpu_ms_.push_back(cpu_seconds * 1000);
    }
    // Heap allocations of each frame, in step with the frames (when the build counts them).
    // `played_seconds`: game played up to the end of that frame, so the report can leave out the
    // level's first seconds (its first volleys fill the pools that later ones reuse).
    void frame_allocations(std::uint64_t count, double played_seconds) {
        if (played_seconds > settled_seconds && !settled_from_) settled_from_ = allocations_.size();
        allocations_.push_back(count);
    }
    static constexpr double settled_seconds = 10;
    void set_scene_load(double seconds, double navmesh_seconds, bool navmesh_baked) {
        scene_load_seconds_ = seconds;
        navmesh_seconds_ = navmesh_seconds;
        navmesh_baked_ = navmesh_baked;
    }
    void set_renderer(std::string renderer) { renderer_ = std::move(renderer); }
    void set_outcome(std::string outcome) { outcome_ = std::move(outcome); }
    // Writes the CSV and the summary beside it, and prints the summary; false with `error`.
    bool write(const std::filesystem::path& csv, std::ostream& out, std::string& error) const;

private:
    BenchmarkLevel level_;
    std::string mode_;
    std::vector<double> frame_ms_;
    std::vector<double> cpu_ms_;  // empty, or one per frame
    std::vector<std::uint64_t> allocations_;  // empty, or one per frame
    std::optional<std::size_t> settled_from_;  // the first frame past settled_seconds
    double scene_load_seconds_ = 0, navmesh_seconds_ = 0;
    bool navmesh_baked_ = false;
    std::string renderer_ = "none (headless)";
    std::string outcome_ = "still playing";
};

// Processor seconds this thread has used.
double thread_cpu_seconds();

// Peak resident memory of this process so far, in megabytes.
double peak_memory_mb();

// The benchmark, headless or in the window (with the frame cap lifted); its exit status.
int run_benchmark(const Options& options);

}  // namespace app
