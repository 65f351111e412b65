// The scripted host: answers every query from state it was given and records every command
// the module gives it. `kst replay` drives it from a script; the unit tests drive it directly.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/host.h"

namespace kst::replay {

struct ScriptNav {
    double freq = 0.0;  // MHz
    int channel = 0;
};

struct ScriptPad {
    double lng = 0.0;  // radians
    double lat = 0.0;
    int status = 0;
    std::optional<ScriptNav> nav;  // empty: no transmitter
};

struct ScriptBase {
    std::string name;
    std::vector<ScriptPad> pads;
};

// One vessel's answers, in the host's units. Commands write back into the same fields, with
// the host's limits (see the setters in script_host.cpp).
struct ScriptVessel {
    std::string name;
    double altitude = 0.0;   // above the mean radius
    double elevation = 0.0;  // the ground under the vessel above the mean radius
    double airspeed = 0.0;
    host::Vec3 horizonAirspeed;
    host::Vec3 angularVel;
    double pitch = 0.0, bank = 0.0, aoa = 0.0, slip = 0.0;
    host::Vec3 relPos;                    // relative to any object without its own entry
    std::map<int, host::Vec3> baseRelPos;  // relative to base N of the list
    double apDist = 0.0, peDist = 0.0;
    double propellant = 0.0, maxFuel = 0.0, flowrate = 0.0;
    bool groundContact = false;
    std::map<int, bool> navmodes;
    int navRecv = 0;
    double mainLevel = 0.0;   // 0..1, or beyond with levelsUnlimited
    double retroLevel = 0.0;  // 0..1
    double hoverLevel = 0.0;  // 0..1, or beyond with levelsUnlimited
    // True: increments add to the main and hover levels without limit, as on hosts before
    // 2024-11-21; the readings stay within 0..1.
    bool levelsUnlimited = false;
    std::map<int, double> surfaces;
    // False: commands move no surface reading, as on the real host, where a surface moves
    // towards its command only in the physics after the frame; readings are what `surfaces`
    // last gave.
    bool surfaceReadBack = true;
    double heading = 0.0;                 // radians
    std::array<double, 3> equPos{};       // lng, lat, radius
    std::array<double, 3> rotLevels{};    // -1..1 per axis
    std::array<double, 3> linLevels{};
    // The engage checks' figures (extension): mass, gravity's pull in the vessel frame, the
    // hover group's thrusters by index and the first three touchdown points.
    double mass = 0.0;
    host::Vec3 weight;
    int hoverCount = 0;
    std::map<int, double> hoverThrust;      // N, full thrust in the air around the vessel
    std::map<int, host::Vec3> hoverDir;     // unit, vessel frame
    std::map<int, double> hoverPropellant;  // kg in the thruster's tank
    std::map<int, host::Vec3> touchdown;    // 0..2
};

// An argument of a recorded call, as the module passed it.
struct BoolArg {
    bool value;
    bool operator==(const BoolArg&) const = default;
};
using CallArg = std::variant<int, double, std::string, BoolArg>;

struct Call {
    int at = 0;                      // script line that caused it
    std::string call;                // the host operation's name, e.g. "SetEngineLevel"
    std::vector<CallArg> args;
    std::string vessel;              // vessel commands
    std::optional<int> mfd;          // drawing calls: the display's id
    std::optional<int> x, y;         // TextOutA: the current position it drew at
    std::optional<int> result;       // oapiRegisterMFDMode: the id returned
};

// What a display shows beside its buttons, and its button menu.
struct ButtonMenuEntry {
    std::string line1;
    std::optional<std::string> line2;  // empty: no second line
    char selchar = 0;
};
struct ButtonView {
    std::vector<std::optional<std::string>> labels;  // one per button; empty: no label
    std::vector<ButtonMenuEntry> menu;
};

class ScriptHost final : public host::Host {
public:
    ScriptHost();  // one vessel "V1" with focus, sound present, Earth with base "Default"
    ~ScriptHost() override;
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // --- setting up (no module call)
    std::vector<ScriptBase> bases;
    double time = 0.0;
    double timeAccel = 1.0;  // the host's time acceleration, as oapiGetTimeAcceleration answers
    ScriptVessel& vessel(const std::string& name = "V1");  // creates it if new; the first has focus
    bool hasVessel(const std::string& name) const;
    void setFocus(const std::string& name);
    void clearFocus();  // no vessel has the focus: focusVessel() answers null
    void setSoundPresent(bool present);                         // all nine entry points or none
    void setSoundEntryPoints(const std::vector<std::string>& names);  // present with only these
    // XRSound loaded in the process or not (by default not), beside or without OrbiterSound.
    void setXRSoundPresent(bool present);
    // Answer module lookups from the process's own loader instead (a real add-on library).
    void usePlatformModules(bool platform = true);

    // --- driving the module. `line` is the script line recorded as `at` in the calls.
    int line = 0;
    void load();    // installs this host, then the module's load entry
    void unload();  // the module's unload entry
    void step(int frames = 1);
    // The pilot changes the time acceleration: the module hears it (opcTimeAccChanged).
    void changeTimeAcceleration(double factor);
    // A simulation starts: the module's start entry. It ends: XRSound destroys its engines,
    // then the module's end entry.
    void startSimulation();
    void endSimulation();
    bool open(int id, const std::string& vesselName = "", int width = 256, int height = 256);
    bool isOpen(int id) const;
    int lowestOpenDisplay() const;  // -1 when none is open
    void close(int id);
    bool key(int id, unsigned keyCode);
    // A mouse event on one of the display's buttons (a left press by default).
    bool button(int id, int button, int event = host::kMouseLeftDown);
    static constexpr int kButtonsPerDisplay = 12;  // six a side
    ButtonView buttons(int id);
    int message(unsigned message);  // 1 when an instance was returned (it is destroyed at once)
    // Redraws a display; returns the screen: the texts laid into 9 x 11 cells, row by row.
    std::vector<std::string> redraw(int id);
    // Scenario files. A save runs the module's save entry and returns the lines it wrote
    // between BEGIN_KST and END (each is also logged); a load runs its load entry on `lines`,
    // those after BEGIN_KST, up to and with END (a block the file cuts off has none), and
    // again after each later BEGIN_KST line among them, as the host reads on through a file.
    std::vector<std::string> saveState();
    void loadState(const std::vector<std::string>& lines);
    // The same for a display's MFD block: its WriteStatus, and its ReadStatus on the lines
    // after `MODE KST`, up to and with END_MFD.
    std::vector<std::string> saveDisplay(int id);
    void loadDisplay(int id, const std::vector<std::string>& lines);

    // --- what the module did
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsNamed(const std::string& name) const;
    void clearCalls() { calls_.clear(); }
    void record(Call call);  // used by the vessel, surface and sound stand-ins
    // The drawing-surface calls of the last redraw, in order (what renderScreen takes).
    const std::vector<Call>& lastDrawing() const { return lastDrawing_; }
    // The texts of `drawing` laid into 9 x 11-pixel cells, row by row, trailing blanks cut.
    static std::vector<std::string> screenRows(const std::vector<Call>& drawing);
    // Queries the real host would answer with garbage or a crash: an index outside a list,
    // a null or wrong handle. Each is noted here and answered harmlessly.
    std::vector<std::string> misuse;

    // --- host::Host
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
    double simTime() override;
    host::Vessel* focusVessel() override;
    host::ObjectHandle focusObject() override;
    bool heading(host::ObjectHandle object, double* heading) override;
    bool focusEquPos(double* longitude, double* latitude, double* radius) override;
    int registerMfdMode(const host::MfdModeSpec& spec) override;
    bool unregisterMfdMode(int modeId) override;
    const host::LoadedModules& loadedModules() override;
    void writeScenarioLine(void* scenario, const char* line) override;  // logged: oapiWriteLine
    const char* readScenarioLine(void* scenario) override;
    void writeLog(const char* line) override;                           // logged: oapiWriteLog
    double timeAcceleration() override { return timeAccel; }
    // Taken at once; the module is not called back (a record's next line says the change).
    void setTimeAcceleration(double factor) override;

private:
    struct Impl;
    ScriptBase* baseOf(host::ObjectHandle handle, const char* query);
    const ScriptPad* padOf(host::ObjectHandle base, int pad, const char* query);
    std::unique_ptr<Impl> impl_;
    std::vector<Call> calls_;
    std::vector<Call> lastDrawing_;
};

}  // namespace kst::replay
