/*
 * Carries the module's calls on its host interface over to the real host's binary interface and
 * converts the answers back. Handles and enumerations cross by cast, vectors by copying their
 * components. WinHost::focusVessel aims a single WinVessel at the vessel in focus, and the module
 * then reads and steers through that wrapper. Drawing takes a separate path, through a GdiSurface
 * around a device context. The functions at the end give the module its one WinHost object.
 */
#include "host/win/win_host.h"

#include <cstring>
#include <string>

#include "host/win/win_mfd.h"

namespace kst::win {
namespace {

// Components are copied in order with no scaling or axis swap, so a vector keeps the host's units
// and frame.
host::Vec3 toVec3(const VECTOR3& v) { return {v.x, v.y, v.z}; }

// Handles are only recast, never dereferenced. This cast and the next undo each other, so a handle
// obtained from the host can be given back to it unchanged.
OBJHANDLE toObject(host::ObjectHandle handle) { return reinterpret_cast<OBJHANDLE>(handle); }
host::ObjectHandle fromObject(OBJHANDLE handle) { return reinterpret_cast<host::ObjectHandle>(handle); }

// The module passes engines, thruster groups and control surfaces as plain ints. These casts
// neither check nor remap them, so the module's numbers must equal the host's enum values.
ENGINETYPE engineType(int engine) { return static_cast<ENGINETYPE>(engine); }
THGROUP_TYPE groupType(int group) { return static_cast<THGROUP_TYPE>(group); }
AIRCTRL_TYPE surfaceType(int surface) { return static_cast<AIRCTRL_TYPE>(surface); }

}  // namespace

// --- vessel ------------------------------------------------------------------------------

double WinVessel::heightAboveGround() const { return v_->GetAltitude(ALTMODE_GROUND); }
double WinVessel::airspeed() const { return v_->GetAirspeed(); }
host::Vec3 WinVessel::horizonAirspeed() const {
    // Zeroed first because the host fills it through a reference: a component it leaves alone
    // reads as 0, not as stack garbage.
    VECTOR3 v{};
    v_->GetHorizonAirspeedVector(v);
    return toVec3(v);
}
host::Vec3 WinVessel::angularVelocity() const {
    VECTOR3 v{};
    v_->GetAngularVel(v);
    return toVec3(v);
}
// The four angles from here on are passed through as the host gives them; a caller wanting another
// unit converts them itself.
double WinVessel::pitch() const { return v_->GetPitch(); }
double WinVessel::bank() const { return v_->GetBank(); }
double WinVessel::angleOfAttack() const { return v_->GetAOA(); }
double WinVessel::slipAngle() const { return v_->GetSlipAngle(); }
// Gives the vessel's position as seen from the object, not the object's as seen from the vessel,
// so the sign matters to callers.
host::Vec3 WinVessel::relativePosition(host::ObjectHandle object) const {
    VECTOR3 v{};
    v_->GetRelativePos(toObject(object), v);
    return toVec3(v);
}
double WinVessel::apoapsisDistance() const {
    // Stays 0.0 if the host writes no distance, so a caller should not take 0 for a real apoapsis.
    double distance = 0.0;
    v_->GetApDist(distance);
    return distance;
}
double WinVessel::periapsisDistance() const {
    double distance = 0.0;
    v_->GetPeDist(distance);
    return distance;
}
double WinVessel::mass() const { return v_->GetMass(); }
host::Vec3 WinVessel::weight() const {
    VECTOR3 w{};
    v_->GetWeightVector(w);  // outside any gravity field it stays zero
    return toVec3(w);
}
int WinVessel::groupThrusterCount(int group) const {
    // The host counts in an unsigned DWORD; as an int the count can be compared with the signed
    // index in groupThruster.
    return static_cast<int>(v_->GetGroupThrusterCount(groupType(group)));
}
THRUSTER_HANDLE WinVessel::groupThruster(int group, int index) const {
    // The negative test must come before the cast to DWORD, where -1 would turn into 4294967295. A
    // group of two thrusters accepts 0 and 1, and index 2 gives null.
    if (index < 0 || index >= groupThrusterCount(group)) return nullptr;
    return v_->GetGroupThruster(groupType(group), static_cast<DWORD>(index));
}
// The host rates a thruster at any ambient pressure; the module asks at the vessel's own.
double WinVessel::groupThrusterMaxThrust(int group, int index) const {
    THRUSTER_HANDLE th = groupThruster(group, index);
    // A missing thruster counts as zero thrust, so its null handle never reaches the host and a
    // sum over a group is not disturbed.
    return th != nullptr ? v_->GetThrusterMax(th, v_->GetAtmPressure()) : 0.0;
}
host::Vec3 WinVessel::groupThrusterDirection(int group, int index) const {
    VECTOR3 d{};
    // Without a thruster the result is the zero vector, which has no direction: check for it
    // before normalising.
    if (THRUSTER_HANDLE th = groupThruster(group, index)) v_->GetThrusterDir(th, d);
    return toVec3(d);
}
double WinVessel::groupThrusterPropellant(int group, int index) const {
    THRUSTER_HANDLE th = groupThruster(group, index);
    // Goes from the thruster to its tank and then to the tank's mass; a gap at either step gives
    // 0. The figure is for the whole tank, so two thrusters fed by one tank of 500 kg each report
    // 500, and adding them up would count it twice.
    PROPELLANT_HANDLE tank = th != nullptr ? v_->GetThrusterResource(th) : nullptr;
    return tank != nullptr ? v_->GetPropellantMass(tank) : 0.0;
}
void WinVessel::touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const {
    VECTOR3 a{}, b{}, c{};
    v_->GetTouchdownPoints(a, b, c);
    first = toVec3(a);
    second = toVec3(b);
    third = toVec3(c);
}
double WinVessel::propellantMass() const { return v_->GetTotalPropellantMass(); }
double WinVessel::maxFuelMass() const { return v_->GetMaxFuelMass(); }
double WinVessel::propellantFlowRate() const { return v_->GetTotalPropellantFlowrate(); }
bool WinVessel::groundContact() const { return v_->GroundContact(); }
bool WinVessel::navmodeActive(int mode) const { return v_->GetNavmodeState(mode); }
int WinVessel::navReceiverChannel(int receiver) const {
    return static_cast<int>(v_->GetNavRecv(static_cast<DWORD>(receiver)));
}
double WinVessel::engineLevel(int engine) const { return v_->GetEngineLevel(engineType(engine)); }
double WinVessel::thrusterGroupLevel(int group) const {
    return v_->GetThrusterGroupLevel(groupType(group));
}
double WinVessel::controlSurfaceLevel(int surface) const {
    return v_->GetControlSurfaceLevel(surfaceType(surface));
}

// Nothing is cached on this side: a level written here goes straight to the host, and engineLevel
// asks the host again.
void WinVessel::setEngineLevel(int engine, double level) { v_->SetEngineLevel(engineType(engine), level); }
void WinVessel::incEngineLevel(int engine, double delta) { v_->IncEngineLevel(engineType(engine), delta); }
void WinVessel::setThrusterGroupLevel(int group, double level) {
    v_->SetThrusterGroupLevel(groupType(group), level);
}
void WinVessel::incThrusterGroupLevel(int group, double delta) {
    v_->IncThrusterGroupLevel(groupType(group), delta);
}
void WinVessel::setControlSurfaceLevel(int surface, double level) {
    v_->SetControlSurfaceLevel(surfaceType(surface), level);
}
void WinVessel::setAttitudeRotLevel(int axis, double level) { v_->SetAttitudeRotLevel(axis, level); }
void WinVessel::setAttitudeLinLevel(int axis, double level) { v_->SetAttitudeLinLevel(axis, level); }
void WinVessel::activateNavmode(int mode) { v_->ActivateNavmode(mode); }
void WinVessel::deactivateNavmode(int mode) { v_->DeactivateNavmode(mode); }
void WinVessel::setHoverHoldAltitude(double target_m, bool aboveGround) {
    v_->SetHoverHoldAltitude(target_m, aboveGround);
}
void WinVessel::setNavReceiver(int receiver, int channel) {
    v_->SetNavRecv(static_cast<DWORD>(receiver), static_cast<DWORD>(channel));
}

// --- drawing surface ---------------------------------------------------------------------

void GdiSurface::setTextAlign(host::TextAlign) { SetTextAlign(dc_, TA_UPDATECP); }
// Sets the current position, which is where textOut writes once setTextAlign has selected
// TA_UPDATECP, and returns the previous one so that a caller can go back to it.
host::Point GdiSurface::moveTo(int x, int y) {
    POINT was{0, 0};
    MoveToEx(dc_, x, y, &was);
    return {static_cast<int>(was.x), static_cast<int>(was.y)};
}
// The argument is not read: whatever mode is passed, text is drawn without filling the background
// behind it.
void GdiSurface::setBackgroundMode(host::BackgroundMode) { SetBkMode(dc_, TRANSPARENT); }
// The colour is not converted, so it must already be in COLORREF order, with red in the lowest
// byte: 0x000000FF is pure red and 0x00FF0000 pure blue.
void GdiSurface::setTextColour(host::Colour colour) { SetTextColor(dc_, static_cast<COLORREF>(colour)); }
// Under TA_UPDATECP GDI ignores x and y, writes at the current position and moves it past the
// text, so successive calls continue on the same line. The length is in bytes, and no terminator
// is needed.
void GdiSurface::textOut(int x, int y, const char* text, int length) { TextOutA(dc_, x, y, text, length); }
// Counts bytes, not pixels, which is the length textOut expects; a null text counts as empty.
int GdiSurface::textLength(const char* text) const {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// --- host --------------------------------------------------------------------------------

host::ObjectHandle WinHost::objectByName(const char* name) {
    // The host takes a char* but does not write through it.
    return fromObject(oapiGetObjectByName(const_cast<char*>(name)));
}
int WinHost::baseCount(host::ObjectHandle planet) {
    return static_cast<int>(oapiGetBaseCount(toObject(planet)));
}
host::ObjectHandle WinHost::baseByIndex(host::ObjectHandle planet, int index) {
    return fromObject(oapiGetBaseByIndex(toObject(planet), index));
}
void WinHost::objectName(host::ObjectHandle object, char* buffer, int size) {
    oapiGetObjectName(toObject(object), buffer, size);
}
int WinHost::basePadCount(host::ObjectHandle base) {
    return static_cast<int>(oapiGetBasePadCount(toObject(base)));
}
bool WinHost::basePadEquPos(host::ObjectHandle base, int pad, double* longitude, double* latitude,
                            double* radius) {
    return oapiGetBasePadEquPos(toObject(base), static_cast<DWORD>(pad), longitude, latitude, radius);
}
bool WinHost::basePadStatus(host::ObjectHandle base, int pad, int* status) {
    return oapiGetBasePadStatus(toObject(base), static_cast<DWORD>(pad), status);
}
// The handle returned is the one navFrequency and navChannel take; they cast it back to the host's
// type.
host::NavHandle WinHost::basePadNav(host::ObjectHandle base, int pad) {
    return reinterpret_cast<host::NavHandle>(oapiGetBasePadNav(toObject(base), static_cast<DWORD>(pad)));
}
float WinHost::navFrequency(host::NavHandle nav) { return oapiGetNavFreq(reinterpret_cast<NAVHANDLE>(nav)); }
int WinHost::navChannel(host::NavHandle nav) {
    return static_cast<int>(oapiGetNavChannel(reinterpret_cast<NAVHANDLE>(nav)));
}
double WinHost::simTime() { return oapiGetSimTime(); }
double WinHost::timeAcceleration() { return oapiGetTimeAcceleration(); }
void WinHost::setTimeAcceleration(double factor) { oapiSetTimeAcceleration(factor); }
host::Vessel* WinHost::focusVessel() {
    VESSEL* vessel = oapiGetFocusInterface();
    // With no vessel in focus the wrapper is left as it was and the caller gets null, which it
    // must test for.
    if (vessel == nullptr) return nullptr;
    // The same wrapper is re-aimed on each call, so the returned address never changes. A pointer
    // obtained while vessel A had the focus speaks for B once a later call finds B there.
    focus_.bind(vessel);
    return &focus_;
}
// Fetches only the object handle and leaves focus_ bound as it was, unlike focusVessel.
host::ObjectHandle WinHost::focusObject() { return fromObject(oapiGetFocusObject()); }
bool WinHost::heading(host::ObjectHandle object, double* heading) {
    // The host answers with an int-sized BOOL, so any nonzero value counts as success.
    return oapiGetHeading(toObject(object), heading) != FALSE;
}
bool WinHost::focusEquPos(double* longitude, double* latitude, double* radius) {
    return oapiGetFocusEquPos(longitude, latitude, radius) != FALSE;
}
// The registration keeps one procedure and one name, so a second mode would replace the first
// one's. The id returned is what unregisterMfdMode needs.
int WinHost::registerMfdMode(const host::MfdModeSpec& spec) { return registerMode(spec); }
bool WinHost::unregisterMfdMode(int modeId) { return oapiUnregisterMFDMode(modeId); }

// The host's calls take a char* they only read: each gets a copy.
void WinHost::writeScenarioLine(void* scenario, const char* line) {
    // The line must not be null, since a std::string is built from it.
    std::string copy = line;
    oapiWriteLine(scenario, copy.data());
}
const char* WinHost::readScenarioLine(void* scenario) {
    char* line = nullptr;
    // The host sets the pointer and owns the text, so the caller must not free it. Null means that
    // the block has no further line.
    return oapiReadScenario_nextline(scenario, line) ? line : nullptr;
}
void WinHost::writeLog(const char* line) {
    std::string copy = line;
    oapiWriteLog(copy.data());
}

}  // namespace kst::win

// The module finds the host through hostApi; in the plug-in that is always the real host.
namespace kst::host {
namespace {
// One object serves the whole DLL, so every caller of hostApi shares its focus_ wrapper.
win::WinHost realHost;
}
Host& hostApi() { return realHost; }
// The argument is dropped: hostApi goes on returning realHost after a call to this.
void installHost(Host*) {}
}  // namespace kst::host
