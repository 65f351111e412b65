// One simulated second (60 frames) of flight: the physics alone in cruise, and the whole
// host with the module, its redraws and the flight recorder on the default trip.
#include <benchmark/benchmark.h>

#include "fly/trip.h"
#include "sim/sim_vessel.h"

namespace {

using namespace kst;

void BM_PhysicsSecond(benchmark::State& state) {
    sim::StartState start;
    start.landed = false;
    start.latitude = 0.5;
    start.longitude = -1.4;
    start.altitude_m = 10000;
    start.airspeed_mps = 250;
    sim::SimVessel vessel(sim::defaultVessel(), start, 0.0);
    vessel.setEngineLevel(0, 0.5);
    vessel.activateNavmode(2);
    double t = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            vessel.step(t, 1.0 / 60);
            t += 1.0 / 60;
        }
    }
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsSecond);

// Flies on through the default trip, one simulated second per iteration, starting over
// when the trip ends.
void BM_DefaultTripSecond(benchmark::State& state) {
    auto trip = std::make_unique<tools::Trip>(tools::TripSetup{});
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) trip->frame();
        if (trip->finished()) {
            state.PauseTiming();
            trip.reset();
            trip = std::make_unique<tools::Trip>(tools::TripSetup{});
            state.ResumeTiming();
        }
    }
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DefaultTripSecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
