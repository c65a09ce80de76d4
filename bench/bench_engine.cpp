// Frame dispatch and scheduling costs of the engine runtime, each against a baseline measured in
// the same run.
#include <memory>
#include <vector>

#include "platform/registration.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

constexpr int behaviour_count = 100'000;

// The callback only keeps the call from being optimised away.
struct EmptyFrame : eng::Behaviour {
    void frame() override { benchmark::DoNotOptimize(this); }
};

struct DispatchWorld {
    eng::World world;
    std::vector<eng::Component*> behaviours;
    DispatchWorld() {
        for (int i = 0; i < behaviour_count; ++i)
            behaviours.push_back(&world.create_object("o").add_component<EmptyFrame>());
        world.step(0);  // runs the starts
    }
};

// The baseline is a plain loop of virtual calls over the same behaviour objects; the two are
// timed alternately over one world, so they call exactly the same objects at the same addresses.
void BM_WorldFrameDispatch(benchmark::State& state) {
    DispatchWorld w;
    bench::interleaved(
        state,
        [&] {
            for (eng::Component* c : w.behaviours) c->frame();
            benchmark::ClobberMemory();
        },
        [&] {
            // No physics step falls in a frame this short, so the frame is the dispatch itself.
            w.world.step(0.001);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_WorldFrameDispatch)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

struct Waiter : eng::Behaviour {
    void noop() { benchmark::DoNotOptimize(this); }
};

eng::Sequence long_wait() { co_await eng::WaitSeconds{1e6f}; }
eng::Sequence short_wait() { co_await eng::WaitSeconds{0.001f}; }

// Timed calls and sequence wake-ups that fall due in the measured frame, half each.
constexpr int due_per_frame = 1'000;

// A world holding `pending` far-off timed calls and as many far-off sequences.
struct SchedulingWorld {
    eng::World world;
    std::vector<Waiter*> waiters;
    explicit SchedulingWorld(int pending) {
        for (int i = 0; i < 100; ++i) waiters.push_back(&world.create_object("w").add_component<Waiter>());
        world.step(0);
        for (int i = 0; i < pending; ++i) {
            Waiter& w = *waiters[static_cast<std::size_t>(i) % waiters.size()];
            w.invoke("noop", 1e6f + static_cast<float>(i));
            w.start_sequence(long_wait());
        }
    }
    // Untimed: queues the work that the next frame runs.
    void queue_due() {
        for (int i = 0; i < due_per_frame / 2; ++i) {
            Waiter& w = *waiters[static_cast<std::size_t>(i) % waiters.size()];
            w.invoke("noop", 0.001f);
            w.start_sequence(short_wait());
        }
    }
    void due_frame() {
        world.step(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
};

// The cost per due call of a frame in which the calls and wake-ups fall due, with 100,000
// pending against 1,000 pending: the due-time heaps should make the pending count nearly free.
// Both worlds live side by side and are timed alternately.
void BM_SchedulingDuePerCall(benchmark::State& state) {
    SchedulingWorld few(1'000), many(100'000);
    bench::interleaved_prepared(
        state, [&] { few.queue_due(); }, [&] { few.due_frame(); }, [&] { many.queue_due(); },
        [&] { many.due_frame(); });
    state.counters["baseline_ns_per_call"] = state.counters["baseline_us"] * 1000 / due_per_frame;
    state.counters["measured_ns_per_call"] = state.counters["measured_us"] * 1000 / due_per_frame;
}
BENCHMARK(BM_SchedulingDuePerCall)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

ENG_TYPE(Waiter, t.op("noop", &Waiter::noop);)

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_WorldFrameDispatch/min_time:1.000", "", 1.5},
                                   {"BM_SchedulingDuePerCall/iterations:400", "", 2.0}});
}
