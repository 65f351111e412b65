// The plug-in draws with GDI and finds the sound add-ons with GetModuleHandleA and
// GetProcAddress, all imported from the system. The stand-in points those imports at its
// own functions: the drawing calls go to the real GDI and are reported to the scripted host,
// which logs them; the module lookups are answered by the scripted host, which decides
// whether a sound add-on is loaded and which of OrbiterSound's entry points it has.
#include <cstring>

#include "standin.h"

namespace standin {
namespace {

// The handles the scripted host gave out for its modules.
constexpr int kMaxModules = 8;
void* scriptedModules[kMaxModules] = {};

bool isScriptedModule(HMODULE module) {
    for (void* known : scriptedModules) {
        if (known != nullptr && known == module) return true;
    }
    return false;
}

void rememberModule(void* module) {
    for (void*& slot : scriptedModules) {
        if (slot == module) return;
        if (slot == nullptr) {
            slot = module;
            return;
        }
    }
}

// XRSound is a real DLL in this process: where the scripted host says it is loaded, the
// plug-in gets its real handle, and its exports from the system's own GetProcAddress.
HMODULE WINAPI getModuleHandle(LPCSTR name) {
    void* module = answers()->findModule(name);
    if (module == nullptr) return nullptr;
    if (lstrcmpiA(name, "XRSound.dll") == 0) return GetModuleHandleA(name);
    rememberModule(module);
    return static_cast<HMODULE>(module);
}

FARPROC WINAPI getProcAddress(HMODULE module, LPCSTR name) {
    if (!isScriptedModule(module)) return GetProcAddress(module, name);
    return reinterpret_cast<FARPROC>(answers()->entryPoint(module, name));
}

UINT WINAPI setTextAlign(HDC dc, UINT align) {
    answers()->setTextAlign();
    return SetTextAlign(dc, align);
}

int WINAPI setBkMode(HDC dc, int mode) {
    answers()->setBkMode();
    return SetBkMode(dc, mode);
}

COLORREF WINAPI setTextColor(HDC dc, COLORREF colour) {
    answers()->setTextColour(colour);
    return SetTextColor(dc, colour);
}

// The module reads the current position back through MoveToEx: it gets the device
// context's, and a difference from the scripted surface's goes into the log.
BOOL WINAPI moveToEx(HDC dc, int x, int y, LPPOINT was) {
    POINT gdi{0, 0};
    const BOOL moved = MoveToEx(dc, x, y, &gdi);
    int scriptX = 0;
    int scriptY = 0;
    answers()->moveTo(x, y, &scriptX, &scriptY);
    if (gdi.x != scriptX || gdi.y != scriptY) answers()->positionDiffers("MoveToEx", gdi.x, gdi.y, scriptX, scriptY);
    if (was) *was = gdi;
    return moved;
}

BOOL WINAPI textOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    POINT gdi{0, 0};
    GetCurrentPositionEx(dc, &gdi);
    const BOOL drawn = TextOutA(dc, x, y, text, length);
    int scriptX = 0;
    int scriptY = 0;
    answers()->textOut(text, length, &scriptX, &scriptY);
    if (gdi.x != scriptX || gdi.y != scriptY) answers()->positionDiffers("TextOutA", gdi.x, gdi.y, scriptX, scriptY);
    return drawn;
}

struct Redirect {
    const char* name;
    void* to;
};
const Redirect kRedirects[] = {
    {"GetModuleHandleA", reinterpret_cast<void*>(&getModuleHandle)},
    {"GetProcAddress", reinterpret_cast<void*>(&getProcAddress)},
    {"SetTextAlign", reinterpret_cast<void*>(&setTextAlign)},
    {"SetBkMode", reinterpret_cast<void*>(&setBkMode)},
    {"SetTextColor", reinterpret_cast<void*>(&setTextColor)},
    {"MoveToEx", reinterpret_cast<void*>(&moveToEx)},
    {"TextOutA", reinterpret_cast<void*>(&textOutA)},
};

void* redirectFor(const char* name) {
    for (const Redirect& r : kRedirects) {
        if (std::strcmp(r.name, name) == 0) return r.to;
    }
    return nullptr;
}

template <typename T>
T* at(HMODULE module, DWORD offset) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

void patch(void** slot, void* to) {
    DWORD was = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
    *slot = to;
    VirtualProtect(slot, sizeof *slot, was, &was);
}

}  // namespace

bool redirectImports(HMODULE plugin) {
    const auto* dos = at<IMAGE_DOS_HEADER>(plugin, 0);
    const auto* nt = at<IMAGE_NT_HEADERS>(plugin, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return false;
    int redirected = 0;
    for (auto* desc = at<IMAGE_IMPORT_DESCRIPTOR>(plugin, dir.VirtualAddress); desc->Name != 0; ++desc) {
        auto* names = at<IMAGE_THUNK_DATA>(plugin, desc->OriginalFirstThunk);
        auto* slots = at<IMAGE_THUNK_DATA>(plugin, desc->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = at<IMAGE_IMPORT_BY_NAME>(plugin, static_cast<DWORD>(names->u1.AddressOfData));
            void* to = redirectFor(reinterpret_cast<const char*>(byName->Name));
            if (to == nullptr) continue;
            patch(reinterpret_cast<void**>(&slots->u1.Function), to);
            ++redirected;
        }
    }
    return redirected == static_cast<int>(sizeof kRedirects / sizeof kRedirects[0]);
}

}  // namespace standin
