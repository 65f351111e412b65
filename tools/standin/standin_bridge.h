/* The plain C interface between the two halves of the stand-in host.

   Orbiter.exe (built like KST.dll, in the host's MSVC ABI) exports the host's names, loads
   KST.dll as the real host does and draws into GDI memory device contexts. The scripted host
   (kst_script.dll, built with mingw-w64 g++: the same sources as `kst replay`) reads the
   script, keeps the host's state and writes the effect log. Neither side sees the other's C++
   objects: vessels, objects, modules and displays cross as opaque handles, calls as C
   functions. */
#ifndef KST_STANDIN_BRIDGE_H
#define KST_STANDIN_BRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Vessel queries and commands, by number. */
enum KstVesselScalar {
    KST_ALTITUDE, KST_AIRSPEED, KST_PITCH, KST_BANK, KST_AOA, KST_SLIP, KST_APDIST, KST_PEDIST,
    KST_PROPELLANT, KST_MAXFUEL, KST_FLOWRATE, KST_GROUNDCONTACT, KST_NAVMODE, KST_NAVRECV,
    KST_ENGINELEVEL, KST_GROUPLEVEL, KST_SURFACELEVEL,
    KST_MASS, KST_GROUP_THRUSTERS,
    /* index: the thruster as group * KST_THRUSTERS_PER_GROUP + its index in the group */
    KST_THRUSTER_MAX, KST_THRUSTER_PROPELLANT
};
#define KST_THRUSTERS_PER_GROUP 1000
/* The vector queries' index: the thruster, as above, or the touchdown point (0-2). */
enum KstVesselVector {
    KST_HORIZON_AIRSPEED, KST_ANGULAR_VEL, KST_RELATIVE_POS, KST_WEIGHT, KST_THRUSTER_DIR,
    KST_TOUCHDOWN_POINT
};
enum KstVesselCommand {
    KST_SET_ENGINE, KST_INC_ENGINE, KST_SET_GROUP, KST_INC_GROUP, KST_SET_SURFACE,
    KST_SET_ROT, KST_SET_LIN, KST_ACTIVATE_NAVMODE, KST_DEACTIVATE_NAVMODE, KST_SET_NAVRECV,
    KST_SET_HOVER_HOLD  /* index: the terrain flag (0 or 1), value: the target */
};

/* One argument of a call into the stand-in XRSound.dll, as the plug-in passed it. */
enum KstArgKind { KST_ARG_INT, KST_ARG_BOOL, KST_ARG_FLOAT, KST_ARG_TEXT };
struct KstArg {
    enum KstArgKind kind;
    int number;      /* int and bool */
    double real;     /* float */
    const char* text;
};
/* How XRSound.dll reports each call made into it (its export, or a member of an engine). */
typedef void (*KstXRSoundRecorder)(const char* call, int count, const struct KstArg* args);

/* The scripted host's answers, called by Orbiter.exe when the plug-in calls the host. */
struct KstScriptedHost {
    void* (*objectByName)(const char* name);
    int (*baseCount)(void* planet);
    void* (*baseByIndex)(void* planet, int index);
    void (*objectName)(void* object, char* buffer, int size);
    int (*basePadCount)(void* base);
    int (*basePadEquPos)(void* base, int pad, double* lng, double* lat, double* rad);
    int (*basePadStatus)(void* base, int pad, int* status);
    void* (*basePadNav)(void* base, int pad);
    float (*navFrequency)(void* nav);
    int (*navChannel)(void* nav);
    double (*simTime)(void);
    void* (*focusVessel)(void);
    void* (*focusObject)(void);
    int (*heading)(void* object, double* heading);
    int (*focusEquPos)(double* lng, double* lat, double* rad);
    int (*registerMode)(const char* name, unsigned key);
    int (*unregisterMode)(int mode);

    double (*vesselScalar)(void* vessel, enum KstVesselScalar query, int index);
    void (*vesselVector)(void* vessel, enum KstVesselVector query, void* object, int index, double out[3]);
    void (*vesselCommand)(void* vessel, enum KstVesselCommand command, int index, double value);

    /* Modules loaded in the scripted process (the sound add-on), for the plug-in's lookups. */
    void* (*findModule)(const char* name);
    void* (*entryPoint)(void* module, const char* name);

    /* The drawing calls of the display being redrawn. moveTo reports the position the
       scripted surface had; textOut reports where the scripted surface drew. */
    void (*setTextAlign)(void);
    void (*moveTo)(int x, int y, int* wasX, int* wasY);
    void (*setBkMode)(void);
    void (*setTextColour)(unsigned colour);
    void (*textOut)(const char* text, int length, int* atX, int* atY);
    /* The device context's own position differed from the scripted surface's. */
    void (*positionDiffers)(const char* call, int gdiX, int gdiY, int scriptX, int scriptY);
    /* A call into XRSound.dll, for the log. */
    KstXRSoundRecorder xrsoundCall;

    /* Scenario files, by the scripted host's handle: a line written, the next line read (0 at
       the end), a line into the host's log. */
    void (*writeLine)(void* scenario, const char* line);
    const char* (*readLine)(void* scenario);
    void (*writeLog)(const char* line);

    /* The host's time acceleration: the figure it answers, and the module's change to it. */
    double (*timeAcceleration)(void);
    void (*setTimeAcceleration)(double factor);
};


/* One entry of a display's button menu, as Orbiter.exe read it from the plug-in's packed
   array (here in the ordinary layout). */
struct KstMenuEntry {
    const char* line1;
    const char* line2;
    char selchar;
};

/* Orbiter.exe's side, called by the scripted host where `kst replay` calls the module. */
struct KstStandinHost {
    int (*loadPlugin)(const char* path);  /* LoadLibrary: DllMain -> InitLib -> opcDLLInit */
    void (*unloadPlugin)(void);           /* FreeLibrary: DllMain -> opcDLLExit */
    void (*preStep)(double simt, double simdt, double mjd);
    /* Message 1 is sent as the host opens a display: 4 (with the open record), then 1 when 4
       gave nothing. Returns the MFD or 0. */
    void* (*sendMessage)(unsigned message, int width, int height, void* vessel);
    void (*recallStatus)(void* mfd);
    void (*storeStatus)(void* mfd);
    void (*closeDisplay)(void* mfd);       /* message 2, then delete */
    int (*keyBuffered)(void* mfd, unsigned key);
    /* The MFD's button slots: ConsumeButton, ButtonLabel, and ButtonMenu with its entries
       copied into `entries` (at most `room`); the menu's count is returned. */
    int (*consumeButton)(void* mfd, int button, int event);
    const char* (*buttonLabel)(void* mfd, int button);
    int (*buttonMenu)(void* mfd, struct KstMenuEntry* entries, int room);
    void (*redraw)(void* mfd);
    void (*readRecord)(void* state, int* speedHoldLatch, int* nearBaseLatch);
    /* The simulation starts (the plug-in's opcOpenRenderViewport) or ends (XRSound.dll
       destroys its engines, then the plug-in's opcCloseRenderViewport). */
    void (*simulationStart)(void);
    void (*simulationEnd)(void);
    /* Scenario files, with the scripted host's handle of the file: the plug-in's
       opcSaveState and opcLoadState, and an MFD's WriteStatus and ReadStatus. */
    void (*saveState)(void* scenario);
    void (*loadState)(void* scenario);
    void (*writeStatus)(void* mfd, void* scenario);
    void (*readStatus)(void* mfd, void* scenario);
    /* The pilot changed the time acceleration: the plug-in's opcTimeAccChanged. */
    void (*timeAccChanged)(double newWarp, double oldWarp);
};

/* kst_script.dll's one export: runs the command line, returns the exit status. */
typedef int (*KstScriptMain)(int argc, char** argv, const struct KstStandinHost* standin,
                             struct KstScriptedHost* answers);

#ifdef __cplusplus
}
#endif
#endif
