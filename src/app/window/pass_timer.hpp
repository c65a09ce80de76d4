#pragma once
// Where a frame's drawing goes, pass by pass (the sun's shadow map, the meshes, the sky, the
// particles, the scaled picture's copy to the window, the UI): the time each took and how many
// pixels it wrote for each pixel it covers, for the F3 overlay and its log. Timer and sample
// queries are read a few frames late, so nothing waits for them. Otherwise (a context without
// them, or a software rasteriser, whose queries time its threads' wall clock, not their work)
// each pass gets the processor time of every thread of the process, with the drawing drained
// before and after it (glFinish): that stalls the frame, so it is done only while the overlay
// is on.
#include <array>
#include <string>

namespace app::window {

enum class Pass { shadow, meshes, sky, particles, upscale, ui, count };
constexpr int pass_count = static_cast<int>(Pass::count);
const char* pass_name(Pass pass);

// A pass's figures averaged over the frames since the last summary.
struct PassFigures {
    double ms = 0;
    double written_per_pixel = 0;  // samples that passed the depth test over the pixels covered; 0 unmeasured
};
using PassTable = std::array<PassFigures, pass_count>;

// "pass      ms   written/px" rows, one per pass, and their total.
std::string describe_passes(const PassTable& table, bool gpu_timed);

class PassTimer {
public:
    PassTimer() = default;
    ~PassTimer();
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    // Needs the current context; `queries`: whether it has timer and sample-count queries.
    void init(bool queries);
    // Frees the queries, their figures unread; init() makes them again.
    void release_gpu();
    void set_on(bool on);
    bool on() const { return on_; }
    bool gpu_timed() const { return queries_; }

    // One pass at a time; `pixels` is the area it draws over.
    void begin(Pass pass, long pixels);
    void end(Pass pass);
    // After the frame's last pass: gathers what earlier frames' queries found.
    void frame_done();
    // The averages since the last call, and starts anew.
    PassTable take_summary();

private:
    static constexpr int frames_in_flight = 4;
    struct Slot {
        unsigned time_query = 0, samples_query = 0;
        long pixels = 0;
        bool used = false;
    };
    void gather(int frame);
    bool on_ = false, queries_ = false, made_ = false;
    std::array<std::array<Slot, pass_count>, frames_in_flight> slots_{};
    int frame_ = 0;
    double started_ = 0;
    std::array<double, pass_count> ms_sum_{}, written_sum_{};
    std::array<int, pass_count> frames_{}, written_frames_{};
};

}  // namespace app::window
