// The host operations the module uses, as one interface.
//
// The module reaches its host only through this header. A host (the scripted host of
// `kst replay`, the flight simulator of `kst fly`, or a binding to the real simulator)
// implements `Host`, `Vessel` and `Surface` and installs itself with `installHost` before it
// loads the module. Units: radians, metres, m/s, kg, seconds.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define KST_EXPORT __declspec(dllexport)
#else
#define KST_EXPORT __attribute__((visibility("default")))
#endif

namespace kst::host {

// Opaque handles for host objects (planets, bases, navigation beacons, loaded modules).
// Only the host knows what they point at; the module never keeps one between calls.
using ObjectHandle = struct ObjectTag*;
using NavHandle = struct NavTag*;
using ModuleHandle = struct ModuleTag*;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// 24-bit colour as the drawing surface takes it: 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;

struct Point {
    int x = 0;
    int y = 0;
};

// ---------------------------------------------------------------------------------------
// Vessel: queries and controls of one vessel.
class Vessel {
public:
    virtual ~Vessel() = default;

    // Queries
    // Height of the vessel above the ground under it (the terrain, not the mean radius).
    virtual double heightAboveGround() const = 0;
    virtual double airspeed() const = 0;              // magnitude of the air-relative velocity
    virtual Vec3 horizonAirspeed() const = 0;         // air-relative velocity in the horizon frame
    virtual Vec3 angularVelocity() const = 0;         // rad/s about the vessel axes
    virtual double pitch() const = 0;
    virtual double bank() const = 0;
    virtual double angleOfAttack() const = 0;
    virtual double slipAngle() const = 0;
    virtual Vec3 relativePosition(ObjectHandle object) const = 0;  // vessel minus object
    virtual double apoapsisDistance() const = 0;      // from the reference body's centre
    virtual double periapsisDistance() const = 0;
    virtual double propellantMass() const = 0;        // all tanks
    virtual double maxFuelMass() const = 0;           // capacity of the default tank
    virtual double propellantFlowRate() const = 0;    // kg/s, all tanks
    virtual bool groundContact() const = 0;
    virtual bool navmodeActive(int mode) const = 0;
    virtual int navReceiverChannel(int receiver) const = 0;
    virtual double engineLevel(int engine) const = 0;
    virtual double thrusterGroupLevel(int group) const = 0;
    virtual double controlSurfaceLevel(int surface) const = 0;

    // What the vessel weighs and what its thrusters can lift, for the checks at the engage.
    virtual double mass() const = 0;                  // kg, the vessel with its propellant
    virtual Vec3 weight() const = 0;                  // N, gravity's pull, in the vessel frame
    virtual int groupThrusterCount(int group) const = 0;
    // The `index`-th thruster of a group, counted from 0: its full thrust in the air around
    // the vessel now (N), the way it pushes the vessel (a unit vector, vessel frame) and the
    // propellant in the tank that feeds it (kg). An index the group does not have answers 0
    // and the zero vector.
    virtual double groupThrusterMaxThrust(int group, int index) const = 0;
    virtual Vec3 groupThrusterDirection(int group, int index) const = 0;
    virtual double groupThrusterPropellant(int group, int index) const = 0;
    // The vessel's first three touchdown points, vessel frame: where it meets the ground. A
    // vessel with landing gear stands on its wheels while the gear is down, on its hull while
    // it is not.
    virtual void touchdownPoints(Vec3& first, Vec3& second, Vec3& third) const = 0;

    // Controls; levels are taken as given, also outside -1..1.
    virtual void setEngineLevel(int engine, double level) = 0;
    virtual void incEngineLevel(int engine, double delta) = 0;
    virtual void setThrusterGroupLevel(int group, double level) = 0;
    virtual void incThrusterGroupLevel(int group, double delta) = 0;
    virtual void setControlSurfaceLevel(int surface, double level) = 0;
    virtual void setAttitudeRotLevel(int axis, double level) = 0;
    virtual void setAttitudeLinLevel(int axis, double level) = 0;
    virtual void activateNavmode(int mode) = 0;
    virtual void deactivateNavmode(int mode) = 0;
    // Hold altitude's target: with `aboveGround` the height above the ground under the vessel,
    // which the held vessel then follows as the ground rises and falls; without it the altitude
    // above the mean radius. Activating hold altitude takes the mean-radius altitude of that
    // moment and drops the ground reference, so a target above the ground is set after it.
    virtual void setHoverHoldAltitude(double target_m, bool aboveGround) = 0;
    virtual void setNavReceiver(int receiver, int channel) = 0;
};

// ---------------------------------------------------------------------------------------
// Drawing surface handed to an MFD redraw. The surface keeps a current position that text
// output starts at and advances; text is drawn with its top-left corner at that position.
enum class TextAlign { UpdateCurrentPosition };
enum class BackgroundMode { Transparent };

class Surface {
public:
    virtual ~Surface() = default;
    virtual void setTextAlign(TextAlign align) = 0;
    // Moves the current position and reports where it was.
    virtual Point moveTo(int x, int y) = 0;
    virtual void setBackgroundMode(BackgroundMode mode) = 0;
    virtual void setTextColour(Colour colour) = 0;
    // Draws `length` bytes of `text`. Under UpdateCurrentPosition x and y play no part.
    virtual void textOut(int x, int y, const char* text, int length) = 0;
    // Length of a zero-terminated text, in bytes.
    virtual int textLength(const char* text) const = 0;
};

// ---------------------------------------------------------------------------------------
// One entry of an MFD's button menu, as the host lists it for the pilot: at most two lines
// of at most 16 characters (line2 may be null) and the character of the key the button
// stands for.
struct MfdButtonMenuItem {
    const char* line1;
    const char* line2;
    char selchar;
};

// Mouse events handed to consumeButton; more than one bit may be set.
constexpr int kMouseLeftDown = 0x01;

// MFD base class. The host creates instances through a mode's message procedure, redraws
// them, hands them key presses and destroys them through the virtual destructor.
class Mfd {
public:
    Mfd(int width, int height, Vessel* vessel) : width(width), height(height), vessel(vessel) {}
    virtual ~Mfd() = default;

    virtual void update(Surface& surface) = 0;
    virtual bool consumeKeyImmediate(const char* keyState) { (void)keyState; return false; }
    virtual bool consumeKeyBuffered(unsigned key) { (void)key; return false; }
    virtual bool consumeButton(int button, int event) { (void)button; (void)event; return false; }
    virtual const char* buttonLabel(int button) { (void)button; return nullptr; }
    // Number of menu entries; when `menu` is not null, points it at an array that outlives
    // every instance.
    virtual int buttonMenu(const MfdButtonMenuItem** menu) const { (void)menu; return 0; }
    virtual void writeStatus(void* scenario) const { (void)scenario; }
    virtual void readStatus(void* scenario) { (void)scenario; }
    virtual void storeStatus() const {}
    virtual void recallStatus() {}

    int width;
    int height;
    Vessel* vessel;
    int cellWidth = 0;   // character cell, pixels
    int cellHeight = 0;
};

// Message procedure of an MFD mode: (message, ignored value, size word with the width in
// its low and the height in its high 16 bits, vessel). Returns a new instance for message 1,
// else nullptr. The host owns what it receives.
constexpr unsigned kMfdMessageOpened = 1;
using MfdMessageProc = Mfd* (*)(unsigned message, unsigned ignored, std::uint32_t sizeWord,
                                Vessel* vessel);

struct MfdModeSpec {
    const char* name;
    unsigned selectKey;
    MfdMessageProc messageProc;
};

// ---------------------------------------------------------------------------------------
// Modules already loaded into the host's process (the sound add-on is one). Lookups never
// load anything.
class LoadedModules {
public:
    virtual ~LoadedModules() = default;
    virtual ModuleHandle find(const char* name) const = 0;
    virtual void* entryPoint(ModuleHandle module, const char* name) const = 0;
};

// The process's own loader: dlopen(RTLD_NOLOAD) and dlsym on POSIX, GetModuleHandle and
// GetProcAddress on Windows. A name ending in ".dll" is looked up as ".so" on POSIX.
KST_EXPORT const LoadedModules& platformLoadedModules();

// ---------------------------------------------------------------------------------------
// The host: global queries, MFD mode registration, focus and time.
class Host {
public:
    virtual ~Host() = default;

    virtual ObjectHandle objectByName(const char* name) = 0;
    virtual int baseCount(ObjectHandle planet) = 0;
    virtual ObjectHandle baseByIndex(ObjectHandle planet, int index) = 0;
    // Copies at most `size` bytes of the object's name; adds no terminator when the name
    // fills the buffer.
    virtual void objectName(ObjectHandle object, char* buffer, int size) = 0;
    virtual int basePadCount(ObjectHandle base) = 0;
    // False, and nothing written, for a pad index the base does not have.
    virtual bool basePadEquPos(ObjectHandle base, int pad, double* longitude, double* latitude,
                               double* radius) = 0;
    virtual bool basePadStatus(ObjectHandle base, int pad, int* status) = 0;
    virtual NavHandle basePadNav(ObjectHandle base, int pad) = 0;  // null without a transmitter
    virtual float navFrequency(NavHandle nav) = 0;                 // MHz
    virtual int navChannel(NavHandle nav) = 0;
    virtual double simTime() = 0;
    virtual Vessel* focusVessel() = 0;                             // null if the host has none
    virtual ObjectHandle focusObject() = 0;
    virtual bool heading(ObjectHandle object, double* heading) = 0;  // radians, 0..2pi
    virtual bool focusEquPos(double* longitude, double* latitude, double* radius) = 0;

    // The time acceleration (1 = real time); a host without one runs at 1 and ignores a set.
    virtual double timeAcceleration() { return 1.0; }
    virtual void setTimeAcceleration(double factor) { (void)factor; }

    virtual int registerMfdMode(const MfdModeSpec& spec) = 0;
    virtual bool unregisterMfdMode(int modeId) = 0;

    // Scenario files. `scenario` is the host's handle of the file it is writing or reading, as
    // it hands it to the module's save and load entries and to an MFD's writeStatus and
    // readStatus. A written line goes into the file as it is. Reading gives the file's next
    // line without its leading and trailing blanks, valid until the next read, or null at the
    // end of the file: the module itself looks for the line that ends its block. A host
    // without scenario files writes nothing and has no lines.
    virtual void writeScenarioLine(void* scenario, const char* line) { (void)scenario; (void)line; }
    virtual const char* readScenarioLine(void* scenario) { (void)scenario; return nullptr; }
    // One line into the host's log file.
    virtual void writeLog(const char* line) { (void)line; }

    virtual const LoadedModules& loadedModules() { return platformLoadedModules(); }
};

// The host the module talks to. A host installs itself before it loads the module; the
// module's shared library leaves `hostApi` to be resolved against the host executable.
KST_EXPORT Host& hostApi();
KST_EXPORT void installHost(Host* host);

}  // namespace kst::host

// The module's entry points. The first five ignore their arguments. A host calls the first three;
// the next two, the start and the end of a simulation (the host's render window opening and
// closing), only a host that has them: the module works without. A host with scenario files
// calls the last two with the file's handle: at a save, inside the module's own block (the
// host writes the block's first and last lines), and at a load, after the line that opens the
// block (the module reads up to and with the line that ends it).
extern "C" {
KST_EXPORT void opcDLLInit(void* moduleHandle);
KST_EXPORT void opcDLLExit(void* moduleHandle);
KST_EXPORT void opcTimestep(double simTime, double simStep, double mjd);
// The host's time acceleration changed from `oldWarp` to `newWarp` (the host calls it by name).
KST_EXPORT void opcTimeAccChanged(double newWarp, double oldWarp);
KST_EXPORT void opcOpenRenderViewport(void* window, unsigned long width, unsigned long height, int fullscreen);
KST_EXPORT void opcCloseRenderViewport();
KST_EXPORT void opcSaveState(void* scenario);
KST_EXPORT void opcLoadState(void* scenario);
}
