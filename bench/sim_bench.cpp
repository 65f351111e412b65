// One simulated second (60 frames) of flight: the physics alone in cruise, and the whole
// host with the module, its redraws and the flight recorder on the default trip at 1x (also
// while recording it as a host script) and at 10x; and the replay of a recorded trip, in
// frames a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fly/trip.h"
#include "replay/replay_runner.h"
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

std::string scratchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("kst_bench_") + name)).string();
}

// Flies on through the default trip, one second of the pilot's frames (60) per iteration,
// starting over when the trip ends; x_real_time counts the simulated seconds they cover.
void flyOn(benchmark::State& state, const tools::TripSetup& setup) {
    auto trip = std::make_unique<tools::Trip>(setup);
    double simulated_s = 0.0;
    for (auto _ : state) {
        const double start_s = trip->simulation().time();
        for (int i = 0; i < 60; ++i) trip->frame();
        simulated_s += trip->simulation().time() - start_s;
        if (trip->finished()) {
            state.PauseTiming();
            trip.reset();
            trip = std::make_unique<tools::Trip>(setup);
            state.ResumeTiming();
        }
    }
    state.counters["x_real_time"] = benchmark::Counter(simulated_s, benchmark::Counter::kIsRate);
}

void BM_DefaultTripSecond(benchmark::State& state) { flyOn(state, tools::TripSetup{}); }
BENCHMARK(BM_DefaultTripSecond)->MinTime(2.0)->UseRealTime();

// The default trip at 10x for the whole trip (`kst fly --time-accel 10`): ten simulated
// seconds an iteration, in the host's sub-steps; the module's guard holds it at 10x.
void BM_DefaultTripAt10x(benchmark::State& state) {
    tools::TripSetup setup;
    setup.timeAccel = {tools::TimeAccelChange{10.0}};
    flyOn(state, setup);
}
BENCHMARK(BM_DefaultTripAt10x)->MinTime(2.0)->UseRealTime();

// The same with `--record`: the cost of recording is the fall in x_real_time (at most a
// third). The record's numbers are turned into text on writer threads, so wall time counts.
void BM_DefaultTripSecondRecorded(benchmark::State& state) {
    tools::TripSetup setup;
    setup.recordPath = scratchPath("trip.jsonl");
    flyOn(state, setup);
}
BENCHMARK(BM_DefaultTripSecondRecorded)->MinTime(2.0)->UseRealTime();

// `kst replay` of the first five simulated minutes of the default trip's record, without
// printing: frames_per_s is the replay's speed.
void BM_ReplayRecordedTrip(benchmark::State& state) {
    tools::TripSetup setup;
    setup.recordPath = scratchPath("replayed.jsonl");
    setup.timeLimit_s = 300.0;
    {
        tools::Trip trip(setup);
        trip.run();
        std::string error;
        if (!trip.finishRecording(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::ifstream file(setup.recordPath);
    std::stringstream text;
    text << file.rdbuf();
    const std::string record = text.str();
    std::filesystem::remove(setup.recordPath);
    long frames = 0;
    for (std::size_t at = record.find("{\"step\""); at != std::string::npos; at = record.find("{\"step\"", at + 1)) ++frames;
    // The log is formatted, then dropped.
    struct Discard : std::streambuf {
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } discard;
    for (auto _ : state) {
        std::istringstream in(record);
        std::ostream out(&discard);
        std::ostringstream err;
        if (replay::runReplay(in, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames * state.iterations()),
                                                        benchmark::Counter::kIsRate);
    state.counters["record_bytes"] = static_cast<double>(record.size());
}
BENCHMARK(BM_ReplayRecordedTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
