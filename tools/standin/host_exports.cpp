// The host's exported names, as the stand-in offers them: every call the plug-in makes into
// "Orbiter.exe" is handed to the scripted host. The VESSEL pointers this host gives out are
// the scripted host's own vessel handles; no VESSEL object is ever built, and its members
// only pass `this` on.
#include <cstdint>
#include <limits>

#include "standin.h"

namespace {

// The pointer is passed on without being dereferenced, and the scripted host casts it back to its
// own vessel type. The const_cast lets const and non-const members share one bridge signature that
// takes plain void*.
void* self(const VESSEL* vessel) { return const_cast<VESSEL*>(vessel); }

double scalar(const VESSEL* v, KstVesselScalar query, int index = 0) {
    return standin::answers()->vesselScalar(self(v), query, index);
}
void vector(const VESSEL* v, KstVesselVector query, void* object, VECTOR3& out, int index = 0) {
    standin::answers()->vesselVector(self(v), query, object, index, out.data);
}

// Thruster and tank handles are the scripted host's thruster numbers (group and index), plus
// one: no handle is null. A thruster's tank has its thruster's handle.
THRUSTER_HANDLE thrusterHandle(int group, DWORD index) {
    return reinterpret_cast<THRUSTER_HANDLE>(static_cast<std::intptr_t>(group) * KST_THRUSTERS_PER_GROUP + index + 1);
}
int thrusterNumber(const void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1); }
void command(const VESSEL* v, KstVesselCommand command, int index, double value = 0.0) {
    standin::answers()->vesselCommand(self(v), command, index, value);
}

}  // namespace

// The script host has one altitude reading, the height above the ground; the mean-radius
// mode, which the module never asks for, answers NaN. No elevation data: resolution level 0.
double VESSEL::GetAltitude(AltitudeMode mode, int* reslvl) {
    if (reslvl != nullptr) *reslvl = 0;
    return mode == ALTMODE_GROUND ? scalar(this, KST_ALTITUDE) : std::numeric_limits<double>::quiet_NaN();
}
double VESSEL::GetAirspeed() const { return scalar(this, KST_AIRSPEED); }
bool VESSEL::GetHorizonAirspeedVector(VECTOR3& v) const {
    vector(this, KST_HORIZON_AIRSPEED, nullptr, v);
    return true;
}
double VESSEL::GetPitch() const { return scalar(this, KST_PITCH); }
double VESSEL::GetBank() const { return scalar(this, KST_BANK); }
double VESSEL::GetAOA() const { return scalar(this, KST_AOA); }
double VESSEL::GetSlipAngle() const { return scalar(this, KST_SLIP); }
void VESSEL::GetAngularVel(VECTOR3& avel) const { vector(this, KST_ANGULAR_VEL, nullptr, avel); }
void VESSEL::GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const {
    vector(this, KST_RELATIVE_POS, hRef, pos);
}
OBJHANDLE VESSEL::GetApDist(double& apdist) const {
    apdist = scalar(this, KST_APDIST);
    return standin::answers()->objectByName(const_cast<char*>("Earth"));
}
OBJHANDLE VESSEL::GetPeDist(double& pedist) const {
    pedist = scalar(this, KST_PEDIST);
    return standin::answers()->objectByName(const_cast<char*>("Earth"));
}
double VESSEL::GetTotalPropellantMass() const { return scalar(this, KST_PROPELLANT); }
double VESSEL::GetMaxFuelMass() const { return scalar(this, KST_MAXFUEL); }
double VESSEL::GetTotalPropellantFlowrate() const { return scalar(this, KST_FLOWRATE); }
bool VESSEL::GroundContact() const { return scalar(this, KST_GROUNDCONTACT) != 0.0; }
bool VESSEL::GetNavmodeState(int mode) { return scalar(this, KST_NAVMODE, mode) != 0.0; }
bool VESSEL::ActivateNavmode(int mode) {
    command(this, KST_ACTIVATE_NAVMODE, mode);
    return true;
}
bool VESSEL::DeactivateNavmode(int mode) {
    command(this, KST_DEACTIVATE_NAVMODE, mode);
    return true;
}
void VESSEL::SetHoverHoldAltitude(double alt, bool terrainalt) {
    command(this, KST_SET_HOVER_HOLD, terrainalt ? 1 : 0, alt);
}
DWORD VESSEL::GetNavRecv(DWORD n) const {
    return static_cast<DWORD>(scalar(this, KST_NAVRECV, static_cast<int>(n)));
}
bool VESSEL::SetNavRecv(DWORD n, DWORD ch) const {
    // The channel crosses as a double, exact for every int; the scripted host takes it back
    // as the int the module passed.
    command(this, KST_SET_NAVRECV, static_cast<int>(n), static_cast<int>(ch));
    return true;
}
float VESSEL::GetNavRecvFreq(DWORD) const { return 0.0f; }
void VESSEL::SetEngineLevel(ENGINETYPE eng, double level) const { command(this, KST_SET_ENGINE, eng, level); }
void VESSEL::IncEngineLevel(ENGINETYPE eng, double dlevel) const { command(this, KST_INC_ENGINE, eng, dlevel); }
double VESSEL::GetEngineLevel(ENGINETYPE eng) const { return scalar(this, KST_ENGINELEVEL, eng); }
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE thgt) const { return scalar(this, KST_GROUPLEVEL, thgt); }
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const {
    command(this, KST_SET_GROUP, thgt, level);
}
void VESSEL::IncThrusterGroupLevel(THGROUP_TYPE thgt, double dlevel) const {
    command(this, KST_INC_GROUP, thgt, dlevel);
}
double VESSEL::GetControlSurfaceLevel(AIRCTRL_TYPE type) const { return scalar(this, KST_SURFACELEVEL, type); }
void VESSEL::SetControlSurfaceLevel(AIRCTRL_TYPE type, double level) const {
    command(this, KST_SET_SURFACE, type, level);
}
void VESSEL::SetAttitudeRotLevel(int axis, double level) const { command(this, KST_SET_ROT, axis, level); }
void VESSEL::SetAttitudeLinLevel(int axis, double level) const { command(this, KST_SET_LIN, axis, level); }
double VESSEL::GetMass() const { return scalar(this, KST_MASS); }
bool VESSEL::GetWeightVector(VECTOR3& G) const {
    vector(this, KST_WEIGHT, nullptr, G);
    return true;
}
// The scripted host's thrusters answer in the air around the vessel, whatever the pressure:
// it has no atmosphere.
double VESSEL::GetAtmPressure() const { return 0.0; }
DWORD VESSEL::GetGroupThrusterCount(THGROUP_TYPE thgt) const {
    return static_cast<DWORD>(scalar(this, KST_GROUP_THRUSTERS, thgt));
}
THRUSTER_HANDLE VESSEL::GetGroupThruster(THGROUP_TYPE thgt, DWORD idx) const { return thrusterHandle(thgt, idx); }
double VESSEL::GetThrusterMax(THRUSTER_HANDLE th, double) const { return scalar(this, KST_THRUSTER_MAX, thrusterNumber(th)); }
void VESSEL::GetThrusterDir(THRUSTER_HANDLE th, VECTOR3& dir) const {
    vector(this, KST_THRUSTER_DIR, nullptr, dir, thrusterNumber(th));
}
PROPELLANT_HANDLE VESSEL::GetThrusterResource(THRUSTER_HANDLE th) const { return th; }
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
    return scalar(this, KST_THRUSTER_PROPELLANT, thrusterNumber(ph));
}
void VESSEL::GetTouchdownPoints(VECTOR3& pt1, VECTOR3& pt2, VECTOR3& pt3) const {
    vector(this, KST_TOUCHDOWN_POINT, nullptr, pt1, 0);
    vector(this, KST_TOUCHDOWN_POINT, nullptr, pt2, 1);
    vector(this, KST_TOUCHDOWN_POINT, nullptr, pt3, 2);
}

// --- the MFD base class: the defaults a plain MFD inherits.
MFD::MFD(DWORD w, DWORD h, VESSEL* vessel) : W(w), H(h), cw(0), ch(0), pV(vessel), instr(nullptr) {}
// Runs as the last stage of the delete in closeDisplay, after the plug-in's own destructor.
MFD::~MFD() = default;
// False marks the key as unused, which keyBuffered reports as 0.
bool MFD::ConsumeKeyBuffered(DWORD) { return false; }
bool MFD::ConsumeKeyImmediate(char*) { return false; }
bool MFD::ConsumeButton(int, int) { return false; }
char* MFD::ButtonLabel(int) { return nullptr; }
// Leaves the caller's menu pointer untouched; buttonMenu presets that pointer to null and so
// recognises an MFD without a menu.
int MFD::ButtonMenu(const MFDBUTTONMENU**) const { return 0; }
void MFD::WriteStatus(FILEHANDLE) const {}
void MFD::ReadStatus(FILEHANDLE) {}
void MFD::StoreStatus() const {}
void MFD::RecallStatus() {}

// --- global functions.
OBJHANDLE oapiGetObjectByName(char* name) { return standin::answers()->objectByName(name); }
DWORD oapiGetBaseCount(OBJHANDLE hPlanet) { return static_cast<DWORD>(standin::answers()->baseCount(hPlanet)); }
OBJHANDLE oapiGetBaseByIndex(OBJHANDLE hPlanet, int index) {
    return standin::answers()->baseByIndex(hPlanet, index);
}
void oapiGetObjectName(OBJHANDLE hObj, char* name, int n) { standin::answers()->objectName(hObj, name, n); }
DWORD oapiGetBasePadCount(OBJHANDLE hBase) {
    return static_cast<DWORD>(standin::answers()->basePadCount(hBase));
}
bool oapiGetBasePadEquPos(OBJHANDLE hBase, DWORD pad, double* lng, double* lat, double* rad) {
    return standin::answers()->basePadEquPos(hBase, static_cast<int>(pad), lng, lat, rad) != 0;
}
bool oapiGetBasePadStatus(OBJHANDLE hBase, DWORD pad, int* status) {
    return standin::answers()->basePadStatus(hBase, static_cast<int>(pad), status) != 0;
}
NAVHANDLE oapiGetBasePadNav(OBJHANDLE hBase, DWORD pad) {
    return standin::answers()->basePadNav(hBase, static_cast<int>(pad));
}
float oapiGetNavFreq(NAVHANDLE hNav) { return standin::answers()->navFrequency(hNav); }
DWORD oapiGetNavChannel(NAVHANDLE hNav) { return static_cast<DWORD>(standin::answers()->navChannel(hNav)); }
double oapiGetSimTime() { return standin::answers()->simTime(); }
double oapiGetTimeAcceleration() { return standin::answers()->timeAcceleration(); }
void oapiSetTimeAcceleration(double warp) { standin::answers()->setTimeAcceleration(warp); }
VESSEL* oapiGetFocusInterface() { return static_cast<VESSEL*>(standin::answers()->focusVessel()); }
OBJHANDLE oapiGetFocusObject() { return standin::answers()->focusObject(); }
BOOL oapiGetHeading(OBJHANDLE hObj, double* heading) { return standin::answers()->heading(hObj, heading); }
BOOL oapiGetFocusEquPos(double* lng, double* lat, double* rad) {
    return standin::answers()->focusEquPos(lng, lat, rad);
}
int oapiRegisterMFDMode(MFDMODESPECEX& spec) {
    standin::rememberMode(spec);
    return standin::answers()->registerMode(spec.name, spec.key);
}
bool oapiUnregisterMFDMode(int mode) {
    standin::forgetMode();
    return standin::answers()->unregisterMode(mode) != 0;
}

void oapiWriteLine(FILEHANDLE scn, char* line) { standin::answers()->writeLine(scn, line); }
bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    const char* next = standin::answers()->readLine(scn);
    if (next == nullptr) return false;
    line = const_cast<char*>(next);  // the scripted host's buffer, as the host's own would be
    return true;
}
void oapiWriteLog(char* line) { standin::answers()->writeLog(line); }

// The plug-in's DllMain calls this back with its own module: the host initialises it.
void InitLib(HINSTANCE hModule) {
    using Init = void (*)(HINSTANCE);
    // InitModule takes precedence and opcDLLInit is the fallback; a module that exports neither is
    // left uninitialised without an error. This runs inside LoadLibraryA, before the plug-in's
    // imports are redirected.
    FARPROC init = GetProcAddress(hModule, "InitModule");
    if (init == nullptr) init = GetProcAddress(hModule, "opcDLLInit");
    if (init != nullptr) reinterpret_cast<Init>(reinterpret_cast<void*>(init))(hModule);
}
