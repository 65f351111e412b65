// The module's own cost, apart from any physics: one frame of each flight mode and one redraw
// of each display page, against a host stub that answers from fixed readings and drops every
// command and drawing call. The sound add-on is a stub of no-op entry points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "host/host.h"
#include "state/autopilot_state.h"

namespace {

using namespace kst;

// A vessel in level flight 2 km from its base, all readings fixed.
class StubVessel final : public host::Vessel {
public:
    double heightAboveGround() const override { return 800.0; }
    double airspeed() const override { return 120.0; }
    host::Vec3 horizonAirspeed() const override { return {3.0, -2.0, 120.0}; }
    host::Vec3 angularVelocity() const override { return {0.01, -0.02, 0.005}; }
    double pitch() const override { return 0.05; }
    double bank() const override { return -0.1; }
    double angleOfAttack() const override { return 0.04; }
    double slipAngle() const override { return 0.01; }
    // The vector is about 1985 m long (1500 and 1300 at right angles), which is the 2 km to the
    // base. Keep it in step with StubHost::focusEquPos, which places the same vessel by longitude
    // and latitude.
    host::Vec3 relativePosition(host::ObjectHandle) const override { return {1500.0, -20.0, 1300.0}; }
    double apoapsisDistance() const override { return 6.38e6; }
    double periapsisDistance() const override { return 2.0e6; }
    double propellantMass() const override { return 6000.0; }
    double maxFuelMass() const override { return 10000.0; }
    double propellantFlowRate() const override { return 4.0; }
    bool groundContact() const override { return false; }
    // Every navmode reads as active whatever was asked for, because activateNavmode and
    // deactivateNavmode below drop their calls.
    bool navmodeActive(int) const override { return true; }
    // The same channel as StubHost::navChannel gives, so the receiver already matches the pad's
    // aid.
    int navReceiverChannel(int) const override { return 12; }
    double engineLevel(int) const override { return 0.3; }
    double thrusterGroupLevel(int) const override { return 0.4; }
    double controlSurfaceLevel(int) const override { return 0.1; }
    double mass() const override { return 17000.0; }
    // Mass times 9.82 m/s²: 17000 kg gives 166940 N. Change it together with mass().
    host::Vec3 weight() const override { return {0.0, -166940.0, 0.0}; }
    // Only group 2 has thrusters. Its three at 70000 N give 210000 N along +y, about 1.26 times
    // the weight, so the vessel can hold itself up.
    int groupThrusterCount(int group) const override { return group == 2 ? 3 : 0; }
    double groupThrusterMaxThrust(int, int) const override { return 70000.0; }
    host::Vec3 groupThrusterDirection(int, int) const override { return {0.0, 1.0, 0.0}; }
    double groupThrusterPropellant(int, int) const override { return 5400.0; }
    void touchdownPoints(host::Vec3& a, host::Vec3& b, host::Vec3& c) const override {
        a = {0.0, -1.5, 9.0};
        b = {-6.0, -0.8, -5.0};
        c = {3.0, -1.2, -5.0};
    }
    // Commands are dropped, so the readings above never answer them and the vessel looks the same
    // to the module in every frame.
    void setEngineLevel(int, double) override {}
    void incEngineLevel(int, double) override {}
    void setThrusterGroupLevel(int, double) override {}
    void incThrusterGroupLevel(int, double) override {}
    void setControlSurfaceLevel(int, double) override {}
    void setAttitudeRotLevel(int, double) override {}
    void setAttitudeLinLevel(int, double) override {}
    void activateNavmode(int) override {}
    void deactivateNavmode(int) override {}
    void setHoverHoldAltitude(double, bool) override {}
    void setNavReceiver(int, int) override {}
};

class StubSurface final : public host::Surface {
public:
    void setTextAlign(host::TextAlign) override {}
    // Returns the position held before the move. That position is the only state this surface
    // keeps.
    host::Point moveTo(int x, int y) override {
        const host::Point was = at_;
        at_ = {x, y};
        return was;
    }
    void setBackgroundMode(host::BackgroundMode) override {}
    void setTextColour(host::Colour) override {}
    // Uses the pointer to the text's end, so the compiler can't discard the work of forming the
    // text and its length.
    void textOut(int, int, const char* text, int length) override { benchmark::DoNotOptimize(text + length); }
    // One unit of width per character: "Stub Base" measures 9.
    int textLength(const char* text) const override { return static_cast<int>(std::strlen(text)); }

private:
    host::Point at_;
};

// These are handed out as void* and cast back by the caller, so the compiler can't check their
// parameter lists against the calls. Change a list only together with the type the caller casts
// to.
int stubLoad(int, const char*) { return 1; }
int stubPlay(int, int, int, int) { return 1; }
int stubStop(int) { return 1; }
int stubOption(int, int) { return 1; }
int stubQuery() { return 0; }

// Every add-on name is found; every entry point is a no-op.
class StubModules final : public host::LoadedModules {
public:
    host::ModuleHandle find(const char*) const override { return reinterpret_cast<host::ModuleHandle>(1); }
    // A name not listed gets stubQuery, which takes no arguments and returns 0. An entry point
    // that takes arguments needs its own stub and its own line here.
    void* entryPoint(host::ModuleHandle, const char* name) const override {
        if (std::strcmp(name, "LoadVesselWaveOBSound") == 0) return reinterpret_cast<void*>(&stubLoad);
        if (std::strcmp(name, "PlayVesselWaveOBSound") == 0) return reinterpret_cast<void*>(&stubPlay);
        if (std::strcmp(name, "StopVesselWave") == 0) return reinterpret_cast<void*>(&stubStop);
        if (std::strcmp(name, "SoundOption") == 0) return reinterpret_cast<void*>(&stubOption);
        return reinterpret_cast<void*>(&stubQuery);
    }
};

// One planet with one base of two pads.
class StubHost final : public host::Host {
public:
    StubVessel vessel;
    // Filled by registerMfdMode while the module loads; BM_PageRedraw opens its display through
    // the messageProc kept here.
    host::MfdModeSpec mode{};

    host::ObjectHandle objectByName(const char*) override { return handle(1); }
    int baseCount(host::ObjectHandle) override { return 1; }
    host::ObjectHandle baseByIndex(host::ObjectHandle, int index) override { return index == 0 ? handle(2) : nullptr; }
    void objectName(host::ObjectHandle, char* buffer, int size) override {
        std::strncpy(buffer, "Stub Base", static_cast<std::size_t>(size));
    }
    int basePadCount(host::ObjectHandle) override { return 2; }
    // The pads differ only in longitude, by 1e-5 rad, which is about 56 m at this latitude. Any
    // index but 0 and 1 is refused with the outputs untouched, in line with basePadCount.
    bool basePadEquPos(host::ObjectHandle, int pad, double* lng, double* lat, double* radius) override {
        if (pad < 0 || pad > 1) return false;
        *lng = -1.4 + pad * 1e-5;
        *lat = 0.5;
        *radius = 6371010.0;
        return true;
    }
    bool basePadStatus(host::ObjectHandle, int, int* status) override {
        *status = 0;
        return true;
    }
    host::NavHandle basePadNav(host::ObjectHandle, int) override { return reinterpret_cast<host::NavHandle>(3); }
    float navFrequency(host::NavHandle) override { return 112.5f; }
    int navChannel(host::NavHandle) override { return 12; }
    // The same instant that BM_ModeFrame passes to opcTimestep, so the clock and the frame agree
    // and neither moves on.
    double simTime() override { return 1000.0; }
    host::Vessel* focusVessel() override { return &vessel; }
    host::ObjectHandle focusObject() override { return handle(4); }
    bool heading(host::ObjectHandle, double* heading) override {
        *heading = 0.3;
        return true;
    }
    // From pad 0 this is 0.0003 rad of longitude (about 1680 m) and 0.0002 rad of latitude (about
    // 1270 m), roughly 2.1 km in all.
    bool focusEquPos(double* lng, double* lat, double* radius) override {
        *lng = -1.4003;
        *lat = 0.5002;
        *radius = 6371800.0;
        return true;
    }
    int registerMfdMode(const host::MfdModeSpec& spec) override {
        mode = spec;
        return 7;
    }
    bool unregisterMfdMode(int) override { return true; }
    const host::LoadedModules& loadedModules() override { return modules_; }

private:
    // Handles are small numbers that tell objects apart: 1 the planet, 2 the base, 4 the vessel.
    // They point at nothing and must not be dereferenced.
    static host::ObjectHandle handle(std::uintptr_t n) { return reinterpret_cast<host::ObjectHandle>(n); }
    StubModules modules_;
};

// Loads the module once, on the first call from either benchmark. The host is installed before
// opcDLLInit so that calls made during start-up reach the stub. It is never deleted, and the
// module's state carries over from one benchmark to the next.
StubHost& loadedHost() {
    static StubHost* host = [] {
        auto* h = new StubHost;
        host::installHost(h);
        opcDLLInit(nullptr);
        return h;
    }();
    return *host;
}

void BM_ModeFrame(benchmark::State& state) {
    loadedHost();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Set again before each frame, so a frame that changes the switch or the mode can't alter
        // what the next one measures. Other autopilot state carries over.
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = mode;
        opcTimestep(1000.0, 1.0 / 60, 51000.0);
    }
}
BENCHMARK(BM_ModeFrame)->ArgName("mode")->Arg(0)->DenseRange(1, 9)->Arg(99);

void BM_PageRedraw(benchmark::State& state) {
    StubHost& host = loadedHost();
    // The display size is packed into one number, 256 in the low 16 bits and 256 in the bits
    // above. The unique_ptr owns the display that messageProc returns.
    const std::unique_ptr<host::Mfd> mfd(host.mode.messageProc(host::kMfdMessageOpened, 0, 256u | (256u << 16),
                                                               &host.vessel));
    StubSurface surface;
    autopilot.APmasterOnOff = 1;
    autopilot.APpreset = kPadApproach;
    autopilot.dataPageOn = static_cast<int>(state.range(0));
    for (auto _ : state) mfd->update(surface);
    // The autopilot state is global, so the page choice is put back for whatever runs next.
    autopilot.dataPageOn = 0;
}
BENCHMARK(BM_PageRedraw)->ArgName("data_page")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
