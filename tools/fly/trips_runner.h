// Flies a list of trips in worker processes. The module is a plug-in with module-wide state
// and finds its host through one process-wide slot, so two trips never share a process:
// each trip is flown in a child of its own, which hands its result back over a pipe. Every
// trip thus starts from a freshly loaded module, and the results do not depend on how many
// run at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fly/trip.h"

namespace kst::tools {

struct TripRun {
    bool flown = false;
    TripResult result;
    std::string error;  // why it was not flown
};

// What a worker does besides flying its trip, in the worker: `prepare` before the trip is
// built (it may set the setup's observer), `finish` once it has flown. What either throws is
// the trip's error.
struct TripHooks {
    std::function<void(std::size_t trip, TripSetup& setup)> prepare;
    std::function<void(std::size_t trip, const Trip& flown, const TripResult& result)> finish;
};

// The processors this process may run on.
int availableProcessors();

// Results in the order of `setups`; at most `jobs` trips fly at once. `progress` shows on
// standard error how many have finished. On SIGINT, SIGTERM or SIGHUP (with cleanUpOnSignal installed) the workers
// are stopped and waited for before this process dies; a worker whose parent dies without
// that exits at once.
std::vector<TripRun> flyTripsInWorkers(std::vector<TripSetup> setups, int jobs, bool progress,
                                       const TripHooks& hooks = {});

}  // namespace kst::tools
