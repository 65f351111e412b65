// Loading, stepping, keying and drawing the plug-in as the real host does.
#include <cstdint>

#include "standin.h"
#include "state/autopilot_state.h"

// What the host writes into an MFD after its construction.
class MfdHostAccess {
public:
    static void setCharSize(MFD& mfd, DWORD cw, DWORD ch) {
        mfd.cw = cw;
        mfd.ch = ch;
    }
};

namespace standin {
namespace {

// The font of every redraw: fixed pitch, each character 9 pixels on from the last (the
// scripted host's surface lays text out the same way).
constexpr int kCharWidthPx = 9;
constexpr int kCharHeightPx = 11;

HMODULE plugin = nullptr;
MFDMODESPECEX mode{};
bool modeRegistered = false;

using StepFn = void (*)(double, double, double);
using RecordFn = void (*)(kst::AutopilotState*, int*, int*);
using ViewportOpenFn = void (*)(HWND, DWORD, DWORD, BOOL);
using ViewportCloseFn = void (*)();
using ScenarioFn = void (*)(FILEHANDLE);
using TimeAccFn = void (*)(double, double);
StepFn preStep = nullptr;
TimeAccFn timeAccChanged = nullptr;
ScenarioFn saveState = nullptr;
ScenarioFn loadState = nullptr;
RecordFn readRecord = nullptr;
ViewportOpenFn simulationStarts = nullptr;
ViewportCloseFn simulationEnds = nullptr;

MFD* mfdOf(void* handle) { return static_cast<MFD*>(handle); }

}  // namespace

// Copies the struct, so the caller's spec may go away afterwards, but msgproc still points at
// plug-in code. One mode is held: a second registration replaces the first, and after forgetMode
// send answers null.
void rememberMode(const MFDMODESPECEX& spec) {
    mode = spec;
    modeRegistered = true;
}
void forgetMode() { modeRegistered = false; }

namespace {

template <typename Fn>
Fn entry(HMODULE module, const char* name) {
    // A missing export stays null through both casts, so callers test the pointer before calling
    // it. The step through void* avoids compiler warnings about casts between unlike function
    // types.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int loadPlugin(const char* path) {
    plugin = LoadLibraryA(path);  // DllMain -> InitLib -> opcDLLInit
    if (plugin == nullptr) return 0;
    preStep = entry<StepFn>(plugin, "opcPreStep");
    readRecord = entry<RecordFn>(plugin, "kstReadAutopilotRecord");
    simulationStarts = entry<ViewportOpenFn>(plugin, "opcOpenRenderViewport");
    simulationEnds = entry<ViewportCloseFn>(plugin, "opcCloseRenderViewport");
    saveState = entry<ScenarioFn>(plugin, "opcSaveState");
    loadState = entry<ScenarioFn>(plugin, "opcLoadState");
    timeAccChanged = entry<TimeAccFn>(plugin, "opcTimeAccChanged");
    // The imports can be patched once the DLL is mapped, and by then its start-up code has already
    // run with the system's own functions. The result is 1 when seven slots were patched, the
    // number of entries in kRedirects; on 0 the DLL stays loaded and plugin stays set.
    return redirectImports(plugin) ? 1 : 0;
}

void unloadPlugin() {
    if (plugin == nullptr) return;
    FreeLibrary(plugin);  // DllMain -> opcDLLExit
    plugin = nullptr;
    // step, changeTimeAcceleration and record test their own pointer and not plugin, so clearing
    // these is what keeps them from calling into unmapped code.
    preStep = nullptr;
    readRecord = nullptr;
    saveState = nullptr;
    loadState = nullptr;
    timeAccChanged = nullptr;
}

void changeTimeAcceleration(double newWarp, double oldWarp) {
    if (timeAccChanged) timeAccChanged(newWarp, oldWarp);
}

void step(double simt, double simdt, double mjd) {
    if (preStep) preStep(simt, simdt, mjd);
}

MFD* send(UINT message, WPARAM wparam, void* vessel) {
    if (!modeRegistered || mode.msgproc == nullptr) return nullptr;
    const MFD_MSGPROC_RESULT result = mode.msgproc(message, 0, wparam, reinterpret_cast<LPARAM>(vessel));
    return reinterpret_cast<MFD*>(result);
}

void* sendMessage(unsigned message, int width, int height, void* vessel) {
    // Width goes into the low 16 bits and height into the high 16: 256 by 200 gives 0x00C80100. A
    // size above 65535 loses its upper bits.
    const WPARAM sizeWord = (static_cast<std::uint32_t>(width) & 0xFFFFu) |
                            ((static_cast<std::uint32_t>(height) & 0xFFFFu) << 16);
    MFD* mfd = nullptr;
    if (message == OAPI_MSG_MFD_OPENED) {
        MFDMODEOPENSPEC open{width, height, &mode};
        // The extended message is tried first and the plain one follows when the answer is null,
        // so a mode may handle either. The spec lives on this stack frame: the plug-in may read it
        // during the call but must not keep its address.
        mfd = send(OAPI_MSG_MFD_OPENEDEX, reinterpret_cast<WPARAM>(&open), vessel);
        if (mfd == nullptr) mfd = send(OAPI_MSG_MFD_OPENED, sizeWord, vessel);
        if (mfd != nullptr) MfdHostAccess::setCharSize(*mfd, kCharWidthPx, kCharHeightPx);
    } else if (message == OAPI_MSG_MFD_OPENEDEX) {
        MFDMODEOPENSPEC open{width, height, &mode};
        mfd = send(message, reinterpret_cast<WPARAM>(&open), vessel);
    } else {
        mfd = send(message, sizeWord, vessel);
    }
    return mfd;
}

// After the plug-in is gone its MFDs are only forgotten: their code went with it.
void recallStatus(void* mfd) {
    if (plugin) mfdOf(mfd)->RecallStatus();
}
void storeStatus(void* mfd) {
    if (plugin) mfdOf(mfd)->StoreStatus();
}
void closeDisplay(void* mfd) {
    if (!plugin) return;
    // The message goes out while the MFD still exists. The delete then ends the ownership that
    // sendMessage handed over with its result, so the handle must not be used again.
    send(OAPI_MSG_MFD_CLOSED, 0, nullptr);
    delete mfdOf(mfd);
}
int keyBuffered(void* mfd, unsigned key) {
    return plugin && mfdOf(mfd)->ConsumeKeyBuffered(key) ? 1 : 0;
}

int consumeButton(void* mfd, int button, int event) {
    return plugin && mfdOf(mfd)->ConsumeButton(button, event) ? 1 : 0;
}
const char* buttonLabel(void* mfd, int button) {
    return plugin ? mfdOf(mfd)->ButtonLabel(button) : nullptr;
}
int buttonMenu(void* mfd, KstMenuEntry* entries, int room) {
    if (!plugin) return 0;
    const MFDBUTTONMENU* menu = nullptr;
    const int count = mfdOf(mfd)->ButtonMenu(&menu);
    // Copies at most room entries, whose line pointers remain the plug-in's strings. The return
    // value is the full count, so 40 items with room for 32 fill 32 entries and return 40; the
    // caller has to clamp it, as StandinMfd::buttonMenu does.
    for (int i = 0; menu != nullptr && i < count && i < room; ++i) {
        entries[i] = {menu[i].line1, menu[i].line2, menu[i].selchar};
    }
    return menu != nullptr ? count : 0;
}

// A fresh memory device context per redraw, current position (0, 0).
void redraw(void* handle) {
    if (!plugin) return;
    constexpr int kSurfacePx = 256;
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory context holds a one-pixel monochrome bitmap, so a bitmap compatible with it is
    // monochrome too. That is enough here, as the pixels are thrown away unread and the drawing
    // calls themselves are what gets reported.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kSurfacePx, kSurfacePx);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontA(kCharHeightPx, kCharWidthPx, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ oldFont = SelectObject(dc, font);
    // This call comes from the host, whose own imports are not patched, so it reaches GDI without
    // being reported to the scripted host.
    MoveToEx(dc, 0, 0, nullptr);
    mfdOf(handle)->Update(dc);
    // GDI objects must not be deleted while they are selected into a context, so the old ones go
    // back in before the font and the bitmap are freed.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The render window of a headless host: none, at the display size the host has no use for.
void simulationStart() {
    if (plugin && simulationStarts) simulationStarts(nullptr, 0, 0, FALSE);
}

void simulationEnd() {
    if (!plugin) return;
    endXRSoundSimulation();
    if (simulationEnds) simulationEnds();
}

// As the host calls them: the plug-in's exports when it has them, the MFD's slots.
void saveScenario(void* scenario) {
    if (plugin && saveState) saveState(scenario);
}
void loadScenario(void* scenario) {
    if (plugin && loadState) loadState(scenario);
}
void writeStatus(void* mfd, void* scenario) {
    if (plugin) mfdOf(mfd)->WriteStatus(scenario);
}
void readStatus(void* mfd, void* scenario) {
    if (plugin) mfdOf(mfd)->ReadStatus(scenario);
}

// The plug-in fills the caller's AutopilotState through the pointer, so both sides must be built
// with the same layout of that struct. Without the export the caller's copy is left as it was.
void record(void* state, int* speedHoldLatch, int* nearBaseLatch) {
    if (readRecord) readRecord(static_cast<kst::AutopilotState*>(state), speedHoldLatch, nearBaseLatch);
}

}  // namespace

KstStandinHost pluginSide() {
    KstStandinHost side{};
    side.loadPlugin = &loadPlugin;
    side.unloadPlugin = &unloadPlugin;
    side.preStep = &step;
    side.sendMessage = &sendMessage;
    side.recallStatus = &recallStatus;
    side.storeStatus = &storeStatus;
    side.closeDisplay = &closeDisplay;
    side.keyBuffered = &keyBuffered;
    side.consumeButton = &consumeButton;
    side.buttonLabel = &buttonLabel;
    side.buttonMenu = &buttonMenu;
    side.redraw = &redraw;
    side.readRecord = &record;
    side.simulationStart = &simulationStart;
    side.simulationEnd = &simulationEnd;
    side.saveState = &saveScenario;
    side.loadState = &loadScenario;
    side.writeStatus = &writeStatus;
    side.readStatus = &readStatus;
    side.timeAccChanged = &changeTimeAcceleration;
    return side;
}

}  // namespace standin

namespace standin {
namespace {

HMODULE xrsound = nullptr;

// Forwards to the scripted host's answer, which is in place once the script runs.
void reportXRSoundCall(const char* call, int count, const KstArg* args) {
    if (answers()->xrsoundCall) answers()->xrsoundCall(call, count, args);
}

}  // namespace

// Has to run before the plug-in looks for XRSound, because getModuleHandle then returns the
// system's handle, which is null for a DLL that is not loaded. A DLL without kstXRSoundConnect
// also gives false, though it stays loaded.
bool loadXRSound() {
    xrsound = LoadLibraryA("Modules\\Plugin\\XRSound.dll");
    if (xrsound == nullptr) return false;
    using ConnectFn = void (*)(KstXRSoundRecorder);
    auto connect = entry<ConnectFn>(xrsound, "kstXRSoundConnect");
    if (connect) connect(&reportXRSoundCall);
    return connect != nullptr;
}

void endXRSoundSimulation() {
    using EndFn = void (*)();
    if (auto end = xrsound ? entry<EndFn>(xrsound, "kstXRSoundEndSimulation") : nullptr) end();
}

}  // namespace standin
