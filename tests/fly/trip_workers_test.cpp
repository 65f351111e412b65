// The workers of a list of trips: a worker out of memory fails its own trip, in words.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "fly/trips_runner.h"

namespace kst::tools {
namespace {

// Whether the failure is caught on the way out of the trip or cannot be (thrown where nothing
// may throw), the trip's error says so; the other trips fly.
TEST(TripWorkers, OutOfMemoryInAWorkerIsThatTripsError) {
    std::vector<TripSetup> setups(3);
    for (TripSetup& s : setups) s.timeLimit_s = 1.0;
    TripHooks hooks;
    hooks.prepare = [](std::size_t trip, TripSetup&) {
        const std::function<void()> allocate = [] { throw std::bad_alloc(); };
        if (trip == 0) allocate();
        if (trip == 1) [&allocate]() noexcept { allocate(); }();
    };
    const std::vector<TripRun> runs = flyTripsInWorkers(std::move(setups), 3, false, hooks);
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(runs[i].flown) << i;
        EXPECT_EQ(runs[i].error, "out of memory") << i;
    }
    EXPECT_TRUE(runs[2].flown) << runs[2].error;
}

}  // namespace
}  // namespace kst::tools
