// The module loaded as a plug-in on the simulated host: a pilot's short hop between two pads
// of one base, flown twice in one process.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "sim/earth.h"
#include "sim/simulation.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of the process, the module's included (it resolves operator new
// against this executable). The whole family is replaced, so that every allocation and its
// release go through malloc and free alike.
namespace {
void* counted(std::size_t size) {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* countedOrThrow(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return countedOrThrow(size); }
void* operator new[](std::size_t size) { return countedOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace kst::sim {
namespace {

constexpr unsigned kKeyG = 0x22, kKeyP = 0x19, kKeySpace = 0x39, kKeyB = 0x30;
constexpr int kCanaveral = 1;

struct HopRecord {
    double distanceToPad_m = 0.0;
    bool landed = false;
    double endTime_s = 0.0;
    long allocationsInFlight = -1;
    RigidBodyState body;
    std::string lastPage;
};

void pageListener(void* context, int, const TextSurface& page) {
    static_cast<HopRecord*>(context)->lastPage.assign(page.text());
}

// Canaveral pad 0 to pad 5: open the display, B to Canaveral, P five times, space bar.
HopRecord flyHop(bool keepPages) {
    SimulationConfig config;
    const Pad& start = config.bases[kCanaveral].pads[0];
    config.start.longitude = start.longitude;
    config.start.latitude = start.latitude;
    Simulation sim(config);
    HopRecord record;
    if (keepPages) sim.host().setPageListener(&pageListener, &record);
    EXPECT_TRUE(sim.host().openDisplay(0, kKeyG));
    sim.host().pressKey(0, kKeyB);
    for (int i = 0; i < 5; ++i) sim.host().pressKey(0, kKeyP);
    sim.host().pressKey(0, kKeySpace);
    const Pad& target = config.bases[kCanaveral].pads[5];
    const Vector3d targetFixed = surfacePoint(target.longitude, target.latitude, kEarthRadius_m);
    bool leftGround = false;
    for (long frame = 0; frame < 60L * 600; ++frame) {
        if (frame == 600) record.allocationsInFlight = allocations.load();
        if (frame == 1200) record.allocationsInFlight = allocations.load() - record.allocationsInFlight;
        sim.frame();
        leftGround = leftGround || !sim.vessel().groundContact();
        if (leftGround && sim.vessel().landed()) break;
    }
    const Vector3d fixed = inertialToEarthFixed(sim.vessel().body().position_m, sim.time());
    record.distanceToPad_m = (fixed.normalized() * kEarthRadius_m - targetFixed).norm();
    record.landed = leftGround && sim.vessel().landed();
    record.endTime_s = sim.time();
    record.body = sim.vessel().body();
    return record;
}

TEST(PluginLoop, PilotFliesAHopOntoTheSelectedPad) {
    const HopRecord hop = flyHop(true);
    EXPECT_TRUE(hop.landed);
    EXPECT_LT(hop.distanceToPad_m, 5.0);
    EXPECT_GT(hop.endTime_s, 60.0);  // a real flight, not a slide along the ground
    // The redraws reached the host's surface: the selected base is on the page.
    EXPECT_NE(hop.lastPage.find("Cape Canaveral"), std::string::npos) << hop.lastPage;
}

TEST(PluginLoop, FramesAllocateNothingAndRunsRepeatExactly) {
    const HopRecord first = flyHop(false);
    const HopRecord second = flyHop(false);  // a fresh module: the library was unloaded
    EXPECT_EQ(first.allocationsInFlight, 0);
    EXPECT_EQ(first.endTime_s, second.endTime_s);
    EXPECT_EQ(first.body.position_m, second.body.position_m);
    EXPECT_EQ(first.body.velocity_mps, second.body.velocity_mps);
    EXPECT_EQ(first.body.attitude.coeffs(), second.body.attitude.coeffs());
}

}  // namespace
}  // namespace kst::sim
