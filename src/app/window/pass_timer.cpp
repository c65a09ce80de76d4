/*
 * Measures what each drawing pass costs and averages it until a summary is asked for. A begin()
 * and end() pair brackets a pass and works on the slot of the current frame and pass. With
 * queries, frame_done() steps round a ring of frames and gather() adds the results of the frame it
 * lands on to running sums; without them, end() adds to those sums at once. take_summary() divides
 * the sums by their counts and clears them.
 */
#include "app/window/pass_timer.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <ctime>

#include "app/window/gpu_objects.hpp"

namespace app::window {

namespace {
// The processor time of every thread of the process: a software rasteriser's threads shade for
// the pass while this one waits in glFinish.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

const char* pass_name(Pass pass) {
    switch (pass) {
        case Pass::shadow: return "shadow map";
        case Pass::meshes: return "meshes";
        case Pass::sky: return "sky";
        case Pass::particles: return "particles";
        case Pass::upscale: return "scaled copy";
        case Pass::ui: return "ui";
        case Pass::count: break;
    }
    return "?";
}

std::string describe_passes(const PassTable& table, bool gpu_timed) {
    std::string text = fmt::format("{:<12}{:>7}  {}", "pass", gpu_timed ? "gpu ms" : "cpu ms", "written/px");
    double total = 0;
    for (int i = 0; i < pass_count; ++i) {
        const PassFigures& f = table[static_cast<std::size_t>(i)];
        total += f.ms;
        text += fmt::format("\n{:<12}{:>7.2f}  ", pass_name(static_cast<Pass>(i)), f.ms);
        // Zero stands for unmeasured, as without queries, but a measured pass that wrote nothing
        // shows the dash too.
        text += f.written_per_pixel > 0 ? fmt::format("{:.2f}", f.written_per_pixel) : std::string("-");
    }
    // Summed before rounding, so it can differ from the rows: three passes of 0.004 ms print as
    // 0.00 each and total 0.01.
    text += fmt::format("\n{:<12}{:>7.2f}", "total", total);
    return text;
}

PassTimer::~PassTimer() { release_gpu(); }

void PassTimer::release_gpu() {
    for (auto& frame : slots_)
        for (Slot& slot : frame) {
            free_gpu_object(GpuKind::query, slot.time_query);
            free_gpu_object(GpuKind::query, slot.samples_query);
            // Otherwise gather() would ask for the result of a freed query.
            slot.used = false;
        }
    made_ = false;
}

void PassTimer::init(bool queries) {
    queries_ = queries;
    if (!queries_ || made_) return;
    for (auto& frame : slots_)
        for (Slot& slot : frame) {
            slot.time_query = make_gpu_object(GpuKind::query);
            slot.samples_query = make_gpu_object(GpuKind::query);
        }
    made_ = true;
}

void PassTimer::set_on(bool on) {
    if (on == on_) return;
    on_ = on;
    for (auto& frame : slots_)
        for (Slot& slot : frame) slot.used = false;
    // Called only to clear the sums; the averages it returns are dropped.
    take_summary();
}

void PassTimer::begin(Pass pass, long pixels) {
    if (!on_) return;
    Slot& slot = slots_[static_cast<std::size_t>(frame_)][static_cast<std::size_t>(pass)];
    // Kept with the queries, as the window may have another size by the time gather() divides by
    // it.
    slot.pixels = pixels;
    if (queries_) {
        glBeginQuery(GL_TIME_ELAPSED, slot.time_query);
        glBeginQuery(GL_SAMPLES_PASSED, slot.samples_query);
    } else {
        glFinish();
        started_ = process_cpu_seconds();
    }
}

void PassTimer::end(Pass pass) {
    // The switch must not change between begin() and end(), or a query would be ended that was
    // never begun, or left open.
    if (!on_) return;
    const auto index = static_cast<std::size_t>(pass);
    Slot& slot = slots_[static_cast<std::size_t>(frame_)][index];
    if (queries_) {
        glEndQuery(GL_SAMPLES_PASSED);
        glEndQuery(GL_TIME_ELAPSED);
        slot.used = true;
    } else {
        glFinish();
        // Threads add up: four threads busy for 2 ms each count as 8 ms.
        ms_sum_[index] += (process_cpu_seconds() - started_) * 1000;
        ++frames_[index];
    }
}

void PassTimer::gather(int frame) {
    for (int i = 0; i < pass_count; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(frame)][static_cast<std::size_t>(i)];
        if (!slot.used) continue;
        // A pass skipped on the next lap must not have its old result counted again.
        slot.used = false;
        GLuint64 nanoseconds = 0, samples = 0;
        // Four frames on, a result not in yet means a stalled GPU: waiting for it is what the
        // overlay would show anyway.
        glGetQueryObjectui64v(slot.time_query, GL_QUERY_RESULT, &nanoseconds);
        glGetQueryObjectui64v(slot.samples_query, GL_QUERY_RESULT, &samples);
        ms_sum_[static_cast<std::size_t>(i)] += static_cast<double>(nanoseconds) / 1e6;
        ++frames_[static_cast<std::size_t>(i)];
        if (slot.pixels > 0) {
            // 1,843,200 samples over 1280 x 720 pixels give 2.0, every pixel written twice on
            // average.
            written_sum_[static_cast<std::size_t>(i)] += static_cast<double>(samples) / static_cast<double>(slot.pixels);
            ++written_frames_[static_cast<std::size_t>(i)];
        }
    }
}

void PassTimer::frame_done() {
    if (!on_) return;
    // Slot 0, filled in frame 0, is read at the end of frame 3, just before frame 4 fills it
    // again.
    frame_ = (frame_ + 1) % frames_in_flight;
    // The oldest frame's queries, about to be reused.
    if (queries_) gather(frame_);
}

PassTable PassTimer::take_summary() {
    PassTable table{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(pass_count); ++i) {
        // Averaged over the frames the pass ran in, not all frames; one that never ran keeps 0.
        if (frames_[i] > 0) table[i].ms = ms_sum_[i] / frames_[i];
        if (written_frames_[i] > 0) table[i].written_per_pixel = written_sum_[i] / written_frames_[i];
    }
    ms_sum_.fill(0);
    written_sum_.fill(0);
    frames_.fill(0);
    written_frames_.fill(0);
    return table;
}

}  // namespace app::window
