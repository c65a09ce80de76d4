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
    void noop() {}
};

eng::Sequence long_wait() { co_await eng::WaitSeconds{1e6f}; }

void scheduling_frame(benchmark::State& state, int pending) {
    eng::World world;
    auto& holder = world.create_object("holder");
    std::vector<Waiter*> waiters;
    for (int i = 0; i < 100; ++i) waiters.push_back(&world.create_object("w").add_component<Waiter>());
    world.step(0);
    for (int i = 0; i < pending; ++i) {
        Waiter& w = *waiters[static_cast<std::size_t>(i) % waiters.size()];
        w.invoke("noop", 1e6f + static_cast<float>(i));
        w.start_sequence(long_wait());
    }
    (void)holder;
    for (auto _ : state) {
        world.step(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
}

void BM_SchedulingFrame1k(benchmark::State& state) { scheduling_frame(state, 1'000); }
void BM_SchedulingFrame100k(benchmark::State& state) { scheduling_frame(state, 100'000); }
BENCHMARK(BM_SchedulingFrame1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchedulingFrame100k)->Unit(benchmark::kMicrosecond);

}  // namespace

ENG_TYPE(Waiter, t.op("noop", &Waiter::noop);)

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_WorldFrameDispatch/min_time:1.000", "", 1.5},
                                   {"BM_SchedulingFrame100k", "BM_SchedulingFrame1k", 2.0}});
}
