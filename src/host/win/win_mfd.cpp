#include "host/win/win_mfd.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kst::win {
namespace {

// An MFD has six buttons a side.
constexpr int kMaxMenuEntries = 12;

// The mode registered last: the module's procedure, and the name the host keeps a char* to.
host::MfdMessageProc moduleProc = nullptr;
char modeName[32] = {};

std::uint32_t sizeWord(UINT msg, WPARAM wparam) {
    if (msg == OAPI_MSG_MFD_OPENEDEX && wparam != 0) {
        const auto* open = reinterpret_cast<const MFDMODEOPENSPEC*>(wparam);
        return (static_cast<std::uint32_t>(open->w) & 0xFFFFu) |
               ((static_cast<std::uint32_t>(open->h) & 0xFFFFu) << 16);
    }
    return static_cast<std::uint32_t>(wparam);
}

// The host sends message 4 first and falls back to message 1 when that gives no instance;
// the module's procedure answers message 1 only, so message 4 passes through as it is.
MFD_MSGPROC_RESULT hostMessageProc(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam) {
    if (moduleProc == nullptr) return 0;
    VESSEL* vessel = reinterpret_cast<VESSEL*>(lparam);
    WinVessel* moduleVessel = nullptr;
    if (vessel != nullptr) {
        moduleVessel = new (std::nothrow) WinVessel(vessel);
        if (moduleVessel == nullptr) return 0;
    }
    host::Mfd* instance = moduleProc(msg, mfd, sizeWord(msg, wparam), moduleVessel);
    if (instance == nullptr) {
        delete moduleVessel;
        return 0;
    }
    HostMfd* display = new (std::nothrow) HostMfd(vessel, moduleVessel, instance);
    if (display == nullptr) {
        delete instance;
        delete moduleVessel;
        return 0;
    }
    return reinterpret_cast<MFD_MSGPROC_RESULT>(static_cast<MFD*>(display));
}

}  // namespace

int registerMode(const host::MfdModeSpec& spec) {
    moduleProc = spec.messageProc;
    std::strncpy(modeName, spec.name ? spec.name : "", sizeof modeName - 1);
    MFDMODESPECEX record{};
    record.name = modeName;
    record.key = spec.selectKey;
    record.context = nullptr;
    record.msgproc = hostMessageProc;
    return oapiRegisterMFDMode(record);
}

HostMfd::HostMfd(VESSEL* vessel, WinVessel* moduleVessel, host::Mfd* instance)
    : MFD(static_cast<DWORD>(instance->width), static_cast<DWORD>(instance->height), vessel),
      moduleVessel_(moduleVessel),
      instance_(instance) {}

HostMfd::~HostMfd() {
    delete instance_;
    delete moduleVessel_;
}

void HostMfd::Update(HDC hDC) {
    instance_->cellWidth = static_cast<int>(cw);
    instance_->cellHeight = static_cast<int>(ch);
    GdiSurface surface(hDC);
    instance_->update(surface);
}

bool HostMfd::ConsumeKeyBuffered(DWORD key) {
    return instance_->consumeKeyBuffered(static_cast<unsigned>(key));
}
bool HostMfd::ConsumeKeyImmediate(char* kstate) { return instance_->consumeKeyImmediate(kstate); }
bool HostMfd::ConsumeButton(int bt, int event) { return instance_->consumeButton(bt, event); }
char* HostMfd::ButtonLabel(int bt) {
    // The host only reads the label.
    return const_cast<char*>(instance_->buttonLabel(bt));
}
// The host reads the menu in its own packed layout and keeps the pointer: the module's
// entries are copied into a static array of that layout, the texts still the module's.
int HostMfd::ButtonMenu(const MFDBUTTONMENU** menu) const {
    static MFDBUTTONMENU hostMenu[kMaxMenuEntries];
    const host::MfdButtonMenuItem* items = nullptr;
    int count = instance_->buttonMenu(&items);
    if (items == nullptr || count < 0) count = 0;
    if (count > kMaxMenuEntries) count = kMaxMenuEntries;
    for (int i = 0; i < count; ++i) hostMenu[i] = {items[i].line1, items[i].line2, items[i].selchar};
    if (menu != nullptr) *menu = hostMenu;
    return count;
}
void HostMfd::WriteStatus(FILEHANDLE scn) const { instance_->writeStatus(scn); }
void HostMfd::ReadStatus(FILEHANDLE scn) { instance_->readStatus(scn); }
void HostMfd::StoreStatus() const { instance_->storeStatus(); }
void HostMfd::RecallStatus() { instance_->recallStatus(); }

}  // namespace kst::win
