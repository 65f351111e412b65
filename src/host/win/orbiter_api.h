// The real host's binary interface, as far as the module uses it: the types, the VESSEL
// members, the MFD base class and the global functions the host executable exports. Written
// from the facts of the host's interface, so that every name here mangles to the name the
// host exports (a wrong const, enum or pointer type shows in the import check). The host's
// own headers replace this file when the build is given ORBITER_SDK_DIR.
#pragma once

#if defined(KST_ORBITER_SDK)
#include <utility>

#include "Orbitersdk.h"
// Whatever the SDK's message procedure returns: int in the older SDKs, LRESULT in the current.
using MFD_MSGPROC_RESULT =
    decltype(std::declval<MFDMODESPECEX&>().msgproc(0u, 0u, WPARAM{}, LPARAM{}));
#else

#include <windows.h>

// The plug-in imports these names from the host executable; a host stand-in defines them.
#if defined(KST_HOST_DEFINES_API)
#define KST_HOST_API __declspec(dllexport)
#else
#define KST_HOST_API __declspec(dllimport)
#endif

typedef void* OBJHANDLE;
typedef void* NAVHANDLE;
typedef void* FILEHANDLE;
typedef void* THRUSTER_HANDLE;
typedef void* PROPELLANT_HANDLE;

// A union in the host's declarations: the mangled names say `T` (union), not `U` (struct).
union VECTOR3 {
    double data[3];
    struct {
        double x, y, z;
    };
};

enum ENGINETYPE { ENGINE_MAIN, ENGINE_RETRO, ENGINE_HOVER, ENGINE_ATTITUDE };
enum THGROUP_TYPE { THGROUP_MAIN, THGROUP_RETRO, THGROUP_HOVER };
// The ground mode reads the height above the terrain; the mean-radius mode the height above
// the planet's mean radius.
enum AltitudeMode { ALTMODE_MEANRAD, ALTMODE_GROUND };
enum AIRCTRL_TYPE { AIRCTRL_ELEVATOR, AIRCTRL_RUDDER, AIRCTRL_AILERON, AIRCTRL_FLAP,
                    AIRCTRL_ELEVATORTRIM, AIRCTRL_RUDDERTRIM };

// Packed to 1 byte in the host's declarations: no padding after `selchar`, so an array's
// entries lie 2 pointers + 1 byte apart.
#pragma pack(push, 1)
struct MFDBUTTONMENU {
    const char* line1;
    const char* line2;
    char selchar;
};
#pragma pack(pop)
static_assert(sizeof(MFDBUTTONMENU) == 2 * sizeof(const char*) + 1, "the host's packed layout");

// The host's vessel interface. Only non-virtual members are called, by their exported names;
// the object itself belongs to the host.
class KST_HOST_API VESSEL {
public:
    double GetAltitude(AltitudeMode mode, int* reslvl = 0);  // not const in the host
    double GetAirspeed() const;
    bool GetHorizonAirspeedVector(VECTOR3& v) const;
    double GetPitch() const;
    double GetBank() const;
    double GetAOA() const;
    double GetSlipAngle() const;
    void GetAngularVel(VECTOR3& avel) const;
    void GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const;
    OBJHANDLE GetApDist(double& apdist) const;
    OBJHANDLE GetPeDist(double& pedist) const;
    double GetTotalPropellantMass() const;
    double GetMaxFuelMass() const;
    double GetTotalPropellantFlowrate() const;
    bool GroundContact() const;
    bool GetNavmodeState(int mode);
    bool ActivateNavmode(int mode);
    bool DeactivateNavmode(int mode);
    void SetHoverHoldAltitude(double alt, bool terrainalt);  // not in the 2010 host
    DWORD GetNavRecv(DWORD n) const;
    bool SetNavRecv(DWORD n, DWORD ch) const;
    float GetNavRecvFreq(DWORD n) const;
    void SetEngineLevel(ENGINETYPE eng, double level) const;
    void IncEngineLevel(ENGINETYPE eng, double dlevel) const;
    double GetEngineLevel(ENGINETYPE eng) const;
    double GetThrusterGroupLevel(THGROUP_TYPE thgt) const;
    void SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const;
    void IncThrusterGroupLevel(THGROUP_TYPE thgt, double dlevel) const;
    double GetControlSurfaceLevel(AIRCTRL_TYPE type) const;
    void SetControlSurfaceLevel(AIRCTRL_TYPE type, double level) const;
    void SetAttitudeRotLevel(int axis, double level) const;
    void SetAttitudeLinLevel(int axis, double level) const;
    double GetMass() const;
    bool GetWeightVector(VECTOR3& G) const;
    double GetAtmPressure() const;
    DWORD GetGroupThrusterCount(THGROUP_TYPE thgt) const;
    THRUSTER_HANDLE GetGroupThruster(THGROUP_TYPE thgt, DWORD idx) const;
    double GetThrusterMax(THRUSTER_HANDLE th, double p_ref) const;  // at that ambient pressure
    void GetThrusterDir(THRUSTER_HANDLE th, VECTOR3& dir) const;
    PROPELLANT_HANDLE GetThrusterResource(THRUSTER_HANDLE th) const;
    double GetPropellantMass(PROPELLANT_HANDLE ph) const;
    void GetTouchdownPoints(VECTOR3& pt1, VECTOR3& pt2, VECTOR3& pt3) const;

private:
    VESSEL() = delete;  // only the host makes vessels
};

class Instrument_User;
class MfdHostAccess;  // a host stand-in's access to what the host writes

// The host's MFD base class. The virtual functions are in the host's table order: the host
// calls them by slot. The host writes `cw`, `ch` and `instr` after construction.
class KST_HOST_API MFD {
public:
    MFD(DWORD w, DWORD h, VESSEL* vessel);
    virtual ~MFD();
    virtual void Update(HDC hDC) = 0;
    virtual bool ConsumeKeyBuffered(DWORD key);
    virtual bool ConsumeKeyImmediate(char* kstate);
    virtual bool ConsumeButton(int bt, int event);
    virtual char* ButtonLabel(int bt);
    virtual int ButtonMenu(const MFDBUTTONMENU** menu) const;
    virtual void WriteStatus(FILEHANDLE scn) const;
    virtual void ReadStatus(FILEHANDLE scn);
    virtual void StoreStatus() const;
    virtual void RecallStatus();

protected:
    DWORD W, H;
    DWORD cw, ch;
    VESSEL* pV;

private:
    Instrument_User* instr;
    friend class MfdHostAccess;
};

// The message procedure returns the new MFD*; pointer-sized on x64, as the current host has it.
#if defined(_WIN64)
typedef LRESULT MFD_MSGPROC_RESULT;
#else
typedef int MFD_MSGPROC_RESULT;
#endif
typedef MFD_MSGPROC_RESULT (*MFD_MSGPROC)(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam);

struct MFDMODESPECEX {
    char* name;
    DWORD key;
    void* context;  // before the procedure, unlike the older record
    MFD_MSGPROC msgproc;
};

// Message 4's wparam.
struct MFDMODEOPENSPEC {
    int w, h;
    MFDMODESPECEX* spec;
};

#define OAPI_MSG_MFD_OPENED 1
#define OAPI_MSG_MFD_CLOSED 2
#define OAPI_MSG_MFD_OPENEDEX 4

KST_HOST_API OBJHANDLE oapiGetObjectByName(char* name);
KST_HOST_API DWORD oapiGetBaseCount(OBJHANDLE hPlanet);
KST_HOST_API OBJHANDLE oapiGetBaseByIndex(OBJHANDLE hPlanet, int index);
KST_HOST_API void oapiGetObjectName(OBJHANDLE hObj, char* name, int n);
KST_HOST_API DWORD oapiGetBasePadCount(OBJHANDLE hBase);
KST_HOST_API bool oapiGetBasePadEquPos(OBJHANDLE hBase, DWORD pad, double* lng, double* lat,
                                       double* rad = 0);
KST_HOST_API bool oapiGetBasePadStatus(OBJHANDLE hBase, DWORD pad, int* status);
KST_HOST_API NAVHANDLE oapiGetBasePadNav(OBJHANDLE hBase, DWORD pad);
KST_HOST_API float oapiGetNavFreq(NAVHANDLE hNav);
KST_HOST_API DWORD oapiGetNavChannel(NAVHANDLE hNav);
KST_HOST_API double oapiGetSimTime();
KST_HOST_API double oapiGetTimeAcceleration();
KST_HOST_API void oapiSetTimeAcceleration(double warp);
KST_HOST_API VESSEL* oapiGetFocusInterface();
KST_HOST_API OBJHANDLE oapiGetFocusObject();
KST_HOST_API BOOL oapiGetHeading(OBJHANDLE hObj, double* heading);
KST_HOST_API BOOL oapiGetFocusEquPos(double* lng, double* lat, double* rad);
KST_HOST_API int oapiRegisterMFDMode(MFDMODESPECEX& spec);
KST_HOST_API bool oapiUnregisterMFDMode(int mode);

// Scenario files: a line written as it is; the next line read (false at the end of the file),
// `line` pointing into the host's buffer; a line into the host's log.
KST_HOST_API void oapiWriteLine(FILEHANDLE scn, char* line);
KST_HOST_API bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line);
KST_HOST_API void oapiWriteLog(char* line);

// Called from the plug-in's DllMain; calls the plug-in's opcDLLInit back.
KST_HOST_API void InitLib(HINSTANCE hModule);

#endif  // KST_ORBITER_SDK
