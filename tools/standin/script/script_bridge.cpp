// The scripted host's half of the stand-in: `kst replay`'s own sources, with the module
// entry points and the host slot that the in-process build takes from the module answered
// here instead, by Orbiter.exe and the KST.dll it loaded.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "common/line_reader.h"
#include "host/host.h"
#include "replay/replay_runner.h"
#include "replay/script_host.h"
#include "state/autopilot_state.h"
#include "standin_bridge.h"

namespace kst::standin {
namespace {

const KstStandinHost* standin = nullptr;
host::Host* installed = nullptr;
host::Surface* drawing = nullptr;  // the surface of the display being redrawn
std::string pluginPath = "Modules\\Plugin\\KST.dll";

// The record lives in KST.dll; `dump` reads this copy, brought up to date after every call.
void syncRecord() {
    if (standin) standin->readRecord(&autopilot, &speedHoldLatch, &nearBaseLatch);
}

replay::ScriptHost* scripted() { return static_cast<replay::ScriptHost*>(installed); }

host::ObjectHandle object(void* handle) { return static_cast<host::ObjectHandle>(handle); }
// A void* carries no type, so a vessel handle must have been made from a host::Vessel* and not
// from a pointer to a derived class.
host::Vessel* vessel(void* handle) { return static_cast<host::Vessel*>(handle); }

// A display as the scripted host holds it: the MFD that KST.dll made, behind Orbiter.exe.
class StandinMfd final : public host::Mfd {
public:
    StandinMfd(int width, int height, host::Vessel* vessel, void* mfd)
        : host::Mfd(width, height, vessel), mfd_(mfd) {}
    // The wrapper owns the plug-in's MFD: closeDisplay sends the closing message and deletes it,
    // or does nothing when the plug-in has been unloaded first.
    ~StandinMfd() override { standin->closeDisplay(mfd_); }

    void update(host::Surface& surface) override {
        // The plug-in's GDI calls come back through answers() while redraw runs, and find their
        // surface in drawing. Outside this window it is null, and the slots that draw use it
        // without a test.
        drawing = &surface;
        standin->redraw(mfd_);
        drawing = nullptr;
        syncRecord();
    }
    bool consumeKeyBuffered(unsigned key) override {
        const bool consumed = standin->keyBuffered(mfd_, key) != 0;
        syncRecord();
        return consumed;
    }
    bool consumeButton(int button, int event) override {
        const bool consumed = standin->consumeButton(mfd_, button, event) != 0;
        syncRecord();
        return consumed;
    }
    const char* buttonLabel(int button) override { return standin->buttonLabel(mfd_, button); }
    // The items are copied into menu_ because the caller gets a pointer to them that must outlast
    // entries; the next call overwrites them. The plug-in's count can exceed the room, so 40 is
    // cut to 32. With no menu the result is 0, and *menu still points at menu_.
    int buttonMenu(const host::MfdButtonMenuItem** menu) const override {
        KstMenuEntry entries[kMenuRoom];
        const int count = standin->buttonMenu(mfd_, entries, kMenuRoom);
        const int copied = count < kMenuRoom ? count : kMenuRoom;
        for (int i = 0; i < copied; ++i) menu_[i] = {entries[i].line1, entries[i].line2, entries[i].selchar};
        if (menu) *menu = menu_;
        return copied;
    }
    void writeStatus(void* scenario) const override { standin->writeStatus(mfd_, scenario); }
    void readStatus(void* scenario) override {
        standin->readStatus(mfd_, scenario);
        syncRecord();
    }
    void storeStatus() const override { standin->storeStatus(mfd_); }
    void recallStatus() override { standin->recallStatus(mfd_); }

private:
    static constexpr int kMenuRoom = 32;
    void* mfd_;
    mutable host::MfdButtonMenuItem menu_[kMenuRoom] = {};
};

host::Mfd* messageProc(unsigned message, unsigned, std::uint32_t sizeWord, host::Vessel* target) {
    // For example, 0x00C80100 gives width 256 and height 200. sendMessage in Orbiter.exe packs the
    // two again when it needs the word for the plug-in.
    const int width = static_cast<int>(sizeWord & 0xFFFFu);
    const int height = static_cast<int>((sizeWord >> 16) & 0xFFFFu);
    void* mfd = standin->sendMessage(message, width, height, target);
    // The copy is refreshed before the null test, since a message that yields no MFD may still
    // have changed the plug-in's record.
    syncRecord();
    if (mfd == nullptr) return nullptr;
    return new StandinMfd(width, height, target, mfd);
}

// --- the answers Orbiter.exe forwards the plug-in's host calls to -------------------------

double vesselScalar(void* v, KstVesselScalar query, int index) {
    const host::Vessel& s = *vessel(v);
    switch (query) {
        case KST_ALTITUDE: return s.heightAboveGround();
        case KST_AIRSPEED: return s.airspeed();
        case KST_PITCH: return s.pitch();
        case KST_BANK: return s.bank();
        case KST_AOA: return s.angleOfAttack();
        case KST_SLIP: return s.slipAngle();
        case KST_APDIST: return s.apoapsisDistance();
        case KST_PEDIST: return s.periapsisDistance();
        case KST_PROPELLANT: return s.propellantMass();
        case KST_MAXFUEL: return s.maxFuelMass();
        case KST_FLOWRATE: return s.propellantFlowRate();
        case KST_GROUNDCONTACT: return s.groundContact() ? 1.0 : 0.0;
        case KST_NAVMODE: return s.navmodeActive(index) ? 1.0 : 0.0;
        case KST_NAVRECV: return s.navReceiverChannel(index);
        case KST_ENGINELEVEL: return s.engineLevel(index);
        case KST_GROUPLEVEL: return s.thrusterGroupLevel(index);
        case KST_SURFACELEVEL: return s.controlSurfaceLevel(index);
        case KST_MASS: return s.mass();
        case KST_GROUP_THRUSTERS: return s.groupThrusterCount(index);
        case KST_THRUSTER_MAX:
            // index holds group and thruster in one number: the group times
            // KST_THRUSTERS_PER_GROUP, plus the thruster. With 16 per group, 35 would mean
            // thruster 3 of group 2, so a thruster number must stay below that limit.
            return s.groupThrusterMaxThrust(index / KST_THRUSTERS_PER_GROUP, index % KST_THRUSTERS_PER_GROUP);
        case KST_THRUSTER_PROPELLANT:
            return s.groupThrusterPropellant(index / KST_THRUSTERS_PER_GROUP, index % KST_THRUSTERS_PER_GROUP);
    }
    return 0.0;
}

void vesselVector(void* v, KstVesselVector query, void* relativeTo, int index, double out[3]) {
    const host::Vessel& s = *vessel(v);
    host::Vec3 value;
    switch (query) {
        case KST_HORIZON_AIRSPEED: value = s.horizonAirspeed(); break;
        case KST_ANGULAR_VEL: value = s.angularVelocity(); break;
        case KST_RELATIVE_POS: value = s.relativePosition(object(relativeTo)); break;
        case KST_WEIGHT: value = s.weight(); break;
        case KST_THRUSTER_DIR:
            value = s.groupThrusterDirection(index / KST_THRUSTERS_PER_GROUP, index % KST_THRUSTERS_PER_GROUP);
            break;
        case KST_TOUCHDOWN_POINT: {
            host::Vec3 points[3];
            s.touchdownPoints(points[0], points[1], points[2]);
            // An index outside 0 to 2 leaves value as its default construction made it, and points
            // is not read out of bounds.
            if (index >= 0 && index < 3) value = points[index];
            break;
        }
    }
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

void vesselCommand(void* v, KstVesselCommand command, int index, double value) {
    host::Vessel& s = *vessel(v);
    switch (command) {
        case KST_SET_ENGINE: s.setEngineLevel(index, value); break;
        case KST_INC_ENGINE: s.incEngineLevel(index, value); break;
        case KST_SET_GROUP: s.setThrusterGroupLevel(index, value); break;
        case KST_INC_GROUP: s.incThrusterGroupLevel(index, value); break;
        case KST_SET_SURFACE: s.setControlSurfaceLevel(index, value); break;
        case KST_SET_ROT: s.setAttitudeRotLevel(index, value); break;
        case KST_SET_LIN: s.setAttitudeLinLevel(index, value); break;
        case KST_ACTIVATE_NAVMODE: s.activateNavmode(index); break;
        case KST_DEACTIVATE_NAVMODE: s.deactivateNavmode(index); break;
        case KST_SET_NAVRECV: s.setNavReceiver(index, static_cast<int>(value)); break;
        // value is taken up by the altitude, so the on or off choice travels in index, where any
        // nonzero number means on.
        case KST_SET_HOVER_HOLD: s.setHoverHoldAltitude(value, index != 0); break;
    }
}

int registerMode(const char* name, unsigned key) {
    if (!installed) return 0;
    // The scripted host is given messageProc and not the plug-in's own procedure, which takes
    // other types. A message then passes through messageProc and sendMessage to the procedure that
    // rememberMode saved.
    return installed->registerMfdMode(host::MfdModeSpec{name, key, &messageProc});
}

// Every host call arrives while a host is installed, except the plug-in's detach at process
// exit after a script stopped at a bad line: that unregisters from a host that is gone.
int unregisterMode(int mode) { return installed && installed->unregisterMfdMode(mode) ? 1 : 0; }

void moveTo(int x, int y, int* wasX, int* wasY) {
    const host::Point was = drawing->moveTo(x, y);
    *wasX = was.x;
    *wasY = was.y;
}

void textOut(const char* text, int length, int* atX, int* atY) {
    // x and y are 0 because text drawn at the current position, as setTextAlign asks for, does not
    // use them. The start point is then read from the last recorded call, so the surface must
    // record the text call, and nothing after it, before it returns.
    drawing->textOut(0, 0, text, length);
    const replay::Call& drawn = scripted()->calls().back();
    *atX = drawn.x.value_or(0);
    *atY = drawn.y.value_or(0);
}

void positionDiffers(const char* call, int gdiX, int gdiY, int scriptX, int scriptY) {
    replay::Call note;
    note.at = scripted()->line;
    // GDI's position comes first and the surface's second: (45, 0) against (36, 0) in TextOutA is
    // recorded as "GdiPositionDiffers TextOutA" with 45, 0, 36, 0.
    note.call = std::string("GdiPositionDiffers ") + call;
    note.args = {gdiX, gdiY, scriptX, scriptY};
    scripted()->record(std::move(note));
}

// A call into XRSound.dll, logged as the scripted host's own XRSound logs its calls.
void xrsoundCall(const char* name, int count, const KstArg* args) {
    replay::Call call;
    call.at = scripted()->line;
    call.call = name;
    for (int i = 0; i < count; ++i) {
        const KstArg& a = args[i];
        // kind says which member of the argument to read. Text is copied into a std::string, so
        // the record does not depend on the caller's buffer; a.text must not be null.
        switch (a.kind) {
            case KST_ARG_INT: call.args.emplace_back(a.number); break;
            case KST_ARG_BOOL: call.args.emplace_back(replay::BoolArg{a.number != 0}); break;
            case KST_ARG_FLOAT: call.args.emplace_back(a.real); break;
            case KST_ARG_TEXT: call.args.emplace_back(std::string(a.text)); break;
        }
    }
    scripted()->record(std::move(call));
}

// The lambdas capture nothing, so they convert to plain function pointers. They read installed and
// drawing at the time of the call, which lets kstScriptMain fill the table before a host exists. A
// slot that is not assigned here is null.
KstScriptedHost answers() {
    KstScriptedHost a{};
    // The return type is spelled out because a lambda converts only to a function pointer with
    // exactly its own return type, and this slot returns void*.
    a.objectByName = [](const char* name) -> void* { return installed->objectByName(name); };
    a.baseCount = [](void* planet) { return installed->baseCount(object(planet)); };
    a.baseByIndex = [](void* planet, int index) -> void* {
        return installed->baseByIndex(object(planet), index);
    };
    a.objectName = [](void* o, char* buffer, int size) { installed->objectName(object(o), buffer, size); };
    a.basePadCount = [](void* base) { return installed->basePadCount(object(base)); };
    a.basePadEquPos = [](void* base, int pad, double* lng, double* lat, double* rad) {
        return installed->basePadEquPos(object(base), pad, lng, lat, rad) ? 1 : 0;
    };
    a.basePadStatus = [](void* base, int pad, int* status) {
        return installed->basePadStatus(object(base), pad, status) ? 1 : 0;
    };
    a.basePadNav = [](void* base, int pad) -> void* { return installed->basePadNav(object(base), pad); };
    a.navFrequency = [](void* nav) { return installed->navFrequency(static_cast<host::NavHandle>(nav)); };
    a.navChannel = [](void* nav) { return installed->navChannel(static_cast<host::NavHandle>(nav)); };
    a.simTime = [] { return installed->simTime(); };
    a.focusVessel = []() -> void* { return installed->focusVessel(); };
    a.focusObject = []() -> void* { return installed->focusObject(); };
    a.heading = [](void* o, double* heading) { return installed->heading(object(o), heading) ? 1 : 0; };
    a.focusEquPos = [](double* lng, double* lat, double* rad) {
        return installed->focusEquPos(lng, lat, rad) ? 1 : 0;
    };
    a.registerMode = &registerMode;
    a.unregisterMode = &unregisterMode;
    a.vesselScalar = &vesselScalar;
    a.vesselVector = &vesselVector;
    a.vesselCommand = &vesselCommand;
    a.findModule = [](const char* name) -> void* { return installed->loadedModules().find(name); };
    a.entryPoint = [](void* module, const char* name) {
        return installed->loadedModules().entryPoint(static_cast<host::ModuleHandle>(module), name);
    };
    a.setTextAlign = [] { drawing->setTextAlign(host::TextAlign::UpdateCurrentPosition); };
    a.moveTo = &moveTo;
    a.setBkMode = [] { drawing->setBackgroundMode(host::BackgroundMode::Transparent); };
    a.setTextColour = [](unsigned colour) { drawing->setTextColour(colour); };
    a.textOut = &textOut;
    a.positionDiffers = &positionDiffers;
    a.xrsoundCall = &xrsoundCall;
    a.writeLine = [](void* scenario, const char* line) { installed->writeScenarioLine(scenario, line); };
    a.readLine = [](void* scenario) { return installed->readScenarioLine(scenario); };
    a.writeLog = [](const char* line) { installed->writeLog(line); };
    a.timeAcceleration = [] { return installed->timeAcceleration(); };
    a.setTimeAcceleration = [](double factor) { installed->setTimeAcceleration(factor); };
    return a;
}

// `--plugin=KST` names a plug-in as the real host's command line does; a path is taken as is.
std::string pluginFile(const std::string& value) {
    // A separator or a dot marks a path: KST becomes Modules\Plugin\KST.dll, while KST.dll is
    // passed on unchanged, without the folder in front.
    if (value.find_first_of("\\/.") != std::string::npos) return value;
    return "Modules\\Plugin\\" + value + ".dll";
}

int usage() {
    std::cerr << "usage: Orbiter.exe [--plugin=KST|PATH] [--log=FILE] [SCRIPT|-]\n";
    return 2;
}

}  // namespace
}  // namespace kst::standin

// --- what the scripted host takes from the module in `kst replay` -------------------------

namespace kst::host {
Host& hostApi() { return *standin::installed; }
// Stores the pointer without taking ownership. hostApi dereferences it without a test, so it may
// be called only while a host is installed.
void installHost(Host* host) { standin::installed = host; }
const LoadedModules& platformLoadedModules() {
    // Only the process's own loader would answer here; the scripted modules always do.
    struct None final : LoadedModules {
        ModuleHandle find(const char*) const override { return nullptr; }
        void* entryPoint(ModuleHandle, const char*) const override { return nullptr; }
    };
    static const None none;
    return none;
}
}  // namespace kst::host

extern "C" {
void opcDLLInit(void*) {
    using namespace kst::standin;
    if (!standin->loadPlugin(pluginPath.c_str())) {
        std::cerr << "Orbiter.exe: cannot load " << pluginPath << '\n';
        // This function returns nothing, so a failed load cannot be reported to the caller and the
        // process ends here with status 2. That includes a plug-in that did load but whose imports
        // were not all redirected.
        std::exit(2);
    }
    syncRecord();
}
void opcDLLExit(void*) {
    // No syncRecord follows: unloadPlugin has cleared the export it needs, so the copy of the
    // record keeps its last values.
    kst::standin::standin->unloadPlugin();
}
void opcOpenRenderViewport(void*, unsigned long, unsigned long, int) { kst::standin::standin->simulationStart(); }
void opcCloseRenderViewport() { kst::standin::standin->simulationEnd(); }
void opcTimeAccChanged(double newWarp, double oldWarp) {
    kst::standin::standin->timeAccChanged(newWarp, oldWarp);
    kst::standin::syncRecord();
}
void opcTimestep(double simt, double simdt, double mjd) {
    kst::standin::standin->preStep(simt, simdt, mjd);
    kst::standin::syncRecord();
}
// Saving is not followed by syncRecord, while loading is, because a load can replace the values in
// the record.
void opcSaveState(void* scenario) { kst::standin::standin->saveState(scenario); }
void opcLoadState(void* scenario) {
    kst::standin::standin->loadState(scenario);
    kst::standin::syncRecord();
}

__declspec(dllexport) int kstScriptMain(int argc, char** argv, const KstStandinHost* host,
                                        KstScriptedHost* answers) {
    using namespace kst::standin;
    // The two tables connect the halves in both directions: host leads to the plug-in, and answers
    // leads back here. Both must be in place before runReplay, whose module calls go through them.
    standin = host;
    *answers = kst::standin::answers();
    std::string script = "-";
    std::string log;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The 9 here and the 6 below are the lengths of the prefixes, so "--log=a.txt" leaves
        // "a.txt". A repeated option overwrites the earlier one.
        if (arg.rfind("--plugin=", 0) == 0) pluginPath = pluginFile(arg.substr(9));
        else if (arg.rfind("--log=", 0) == 0) log = arg.substr(6);
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-") return usage();
        else script = arg;
    }
    // Byte for byte as on Linux: no CR added on output, none taken away on input.
    _setmode(_fileno(stdout), _O_BINARY);
    // In text mode the runtime would also take a Ctrl-Z byte as the end of the input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::ofstream logFile;
    if (!log.empty()) {
        // Opening empties an existing file, and it happens before the script is opened, so a wrong
        // script name still leaves an empty log.
        logFile.open(log, std::ios::binary);
        if (!logFile) {
            std::cerr << "Orbiter.exe: cannot write " << log << '\n';
            return 2;
        }
    }
    std::ostream& out = log.empty() ? std::cout : logFile;
    int status = 0;
    if (script == "-") {
        status = kst::replay::runReplay(std::cin, out, std::cerr);
    } else {
        std::ifstream in;
        try {
            kst::tools::openInput(in, script, "script");
        } catch (const kst::tools::InputError& e) {
            std::cerr << "Orbiter.exe: " << e.what() << '\n';
            return 2;
        }
        status = kst::replay::runReplay(in, out, std::cerr);
    }
    installed = nullptr;
    // Buffered text may fail to reach the file only at this point, so the flush has to come before
    // the test of out.
    out.flush();
    // A status of 2 is kept without a second message. Any other becomes 2 when writing failed, so
    // a replay that returned 0 onto a full disk does not end as a success.
    if (status != 2 && !out) {
        std::cerr << "Orbiter.exe: cannot write the effect log\n";
        status = 2;
    }
    return status;
}
}  // extern "C"
