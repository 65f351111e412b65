// The simulated host: Earth and its bases, the focus vessel, simulation time, MFD modes and
// their open displays.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "sim/bases.h"
#include "sim/sim_vessel.h"
#include "sim/text_surface.h"

namespace kst::sim {

class SimHost;

// Something that stands between the module and the host, as the recorder of `kst fly
// --record` does: the module is handed its host, vessel and drawing surfaces in place of the
// host's own, and it hears of every display action and frame the host runs.
class Interposer {
public:
    virtual ~Interposer() = default;
    // Before the module is loaded: the host and vessel the module's calls are passed on to.
    virtual void attach(SimHost& host, SimVessel& vessel) = 0;
    virtual host::Host& moduleHost() = 0;
    virtual host::Vessel& moduleVessel() = 0;
    // The surface one redraw of `display` is handed; `own` is the host's.
    virtual host::Surface& surface(int display, host::Surface& own) = 0;
    virtual void displayOpened(int display, int width_px, int height_px, bool instance) = 0;
    // A scenario load's parts, after each: the module's block (the lines after BEGIN_KST, up
    // to and with END) and a display mode's own lines (after MODE, up to and with END_MFD).
    virtual void moduleBlockLoaded(const std::vector<std::string>& /*lines*/) {}
    virtual void displayLinesLoaded(int /*display*/, const std::vector<std::string>& /*lines*/) {}
    // Around a scenario save's parts: the module's block (display -1) or a display's lines.
    virtual void scenarioSaving(int /*display*/) {}
    virtual void scenarioSaved(int /*display*/) {}
    virtual void keyPressed(int display, unsigned key, bool consumed) = 0;
    virtual void buttonPressed(int display, int button, bool consumed) = 0;  // a left press
    virtual void displayRedrawn(int display) = 0;
    virtual void displayClosed(int display) = 0;
    virtual void moduleStepped() = 0;  // after the module's time step, before the physics
    // The time acceleration changed between frames and the module has heard it.
    virtual void timeAccelerationChanged(double factor) { (void)factor; }
};

// A scenario file as the host hands it to the module: the lines to be read, from the one after
// the line that opens the block on, and the lines the module writes.
struct ScenarioLines {
    std::vector<std::string> toRead;
    std::size_t next = 0;
    std::vector<std::string> written;
};

class SimHost final : public host::Host {
public:
    static constexpr int kMfdWidth_px = 400;
    static constexpr int kMfdHeight_px = 400;
    static constexpr int kMaxModes = 8;
    static constexpr int kMaxDisplays = 2;  // left and right MFD

    explicit SimHost(std::vector<Base> bases);
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;
    ~SimHost() override;

    void setVessel(SimVessel* vessel);
    void setTime(double simTime_s) { simTime_s_ = simTime_s; }
    const std::vector<Base>& bases() const { return bases_; }
    // Inertial, at the mean radius plus the base's elevation, as the host sets its bases up.
    Vector3d basePosition(int base, double simTime_s) const;
    Vector3d padPosition(int base, int pad, double simTime_s) const;

    // Displays: open the registered mode with this selection key on display `display`, as a
    // pilot does by pressing the key on the display's mode page.
    bool openDisplay(int display, unsigned selectKey);
    // As a scenario's MFD block opens a mode: by its name, matched without case. False, the
    // display left off, when no such mode is registered.
    bool openDisplayNamed(int display, const std::string& modeName);
    void closeDisplay(int display);
    void closeAllDisplays();
    bool pressKey(int display, unsigned key);  // buffered key to the display's mode
    bool pressButton(int display, int button);  // left mouse press on one of its buttons
    const char* buttonLabel(int display, int button);  // null: no label, or no display
    // Redraws every open display; `onPage` sees each page as drawn.
    using PageListener = void (*)(void* context, int display, const TextSurface& page);
    void redrawDisplays();
    void setPageListener(PageListener listener, void* context);
    bool displayOpen(int display) const;
    // The mode's own lines of the display's MFD block, as a save writes them after `TYPE
    // User` and `MODE KST` (and before END_MFD); empty without a display.
    std::vector<std::string> saveDisplayLines(int display);
    // A load hands the display's mode the lines after `MODE KST`, up to and with END_MFD.
    void loadDisplayLines(int display, const std::vector<std::string>& lines);
    // Lines the module wrote to the host's log, in order.
    const std::vector<std::string>& logLines() const { return log_; }
    void setInterposer(Interposer* interposer) { interposer_ = interposer; }

    // host::Host
    host::ObjectHandle objectByName(const char* name) override;
    int baseCount(host::ObjectHandle planet) override;
    host::ObjectHandle baseByIndex(host::ObjectHandle planet, int index) override;
    void objectName(host::ObjectHandle object, char* buffer, int size) override;
    int basePadCount(host::ObjectHandle base) override;
    bool basePadEquPos(host::ObjectHandle base, int pad, double* longitude, double* latitude,
                       double* radius) override;
    bool basePadStatus(host::ObjectHandle base, int pad, int* status) override;
    host::NavHandle basePadNav(host::ObjectHandle base, int pad) override;
    float navFrequency(host::NavHandle nav) override;
    int navChannel(host::NavHandle nav) override;
    double simTime() override { return simTime_s_; }
    // The simulation owns the figure; a set from the module waits for it between frames.
    double timeAcceleration() override { return timeAcceleration_; }
    void setTimeAcceleration(double factor) override { requestedTimeAcceleration_ = factor; }
    void noteTimeAcceleration(double factor) { timeAcceleration_ = factor; }
    // The module's last request since the last call, or 0.
    double takeTimeAccelerationRequest() {
        const double f = requestedTimeAcceleration_;
        requestedTimeAcceleration_ = 0.0;
        return f;
    }
    host::Vessel* focusVessel() override { return vessel_; }
    host::ObjectHandle focusObject() override;
    bool heading(host::ObjectHandle object, double* heading) override;
    bool focusEquPos(double* longitude, double* latitude, double* radius) override;
    int registerMfdMode(const host::MfdModeSpec& spec) override;
    bool unregisterMfdMode(int modeId) override;
    // `scenario` is a ScenarioLines.
    void writeScenarioLine(void* scenario, const char* line) override;
    const char* readScenarioLine(void* scenario) override;
    void writeLog(const char* line) override;

private:
    struct Mode {
        host::MfdModeSpec spec{};
        bool used = false;
    };
    struct Display {
        host::Mfd* mfd = nullptr;
        int modeId = 0;
    };

    bool openMode(int display, int mode);
    int baseIndex(host::ObjectHandle object) const;  // -1 when not a base
    const Pad* pad(host::ObjectHandle base, int pad) const;
    static bool resolvePosition(const void* context, host::ObjectHandle object, double simTime_s,
                                Vector3d* position);

    std::vector<Base> bases_;
    std::vector<Vector3d> baseFixed_m_;  // each base's reference point, Earth-fixed
    SimVessel* vessel_ = nullptr;
    double simTime_s_ = 0.0;
    double timeAcceleration_ = 1.0;
    double requestedTimeAcceleration_ = 0.0;
    char earthTag_ = 0;
    std::array<Mode, kMaxModes> modes_{};
    std::array<Display, kMaxDisplays> displays_{};
    TextSurface surface_;
    PageListener pageListener_ = nullptr;
    void* pageContext_ = nullptr;
    Interposer* interposer_ = nullptr;
    std::vector<std::string> log_;
};

}  // namespace kst::sim
