// The MFD mode "KST": one instance per open display. It holds nothing of its own; every
// instance shows and changes the module-wide autopilot record.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "plugin/keys.h"

namespace kst {

constexpr const char* kModeName = "KST";
constexpr unsigned kModeSelectKey = key::G;

class AutopilotMFD final : public host::Mfd {
public:
    AutopilotMFD(int width, int height, host::Vessel* vessel);
    ~AutopilotMFD() override;

    void update(host::Surface& surface) override;
    bool consumeKeyBuffered(unsigned key) override;
    // A left press on a button runs its key's command; other events and buttons beyond the
    // table are not taken.
    bool consumeButton(int button, int event) override;
    const char* buttonLabel(int button) override;
    int buttonMenu(const host::MfdButtonMenuItem** menu) const override;
    // The mode's lines in a scenario's MFD block name the page shown.
    void writeStatus(void* scenario) const override;
    void readStatus(void* scenario) override;
};

// The display's buttons, left column first (0-5), then the right (6-8): each stands for one
// key, and its menu entry says what that key does. The flight-mode digits have no button.
struct MfdButton {
    const char* label;  // at most 3 characters
    unsigned key;
};
constexpr MfdButton kMfdButtons[] = {
    {"ENG", key::Space}, {"BS+", key::B}, {"BS-", key::V}, {"PD+", key::P},
    {"PD-", key::O},     {"PG", key::D},  {"STW", key::S}, {"CAB", key::C},
    {"OFF", key::k0},
};
constexpr int kMfdButtonCount = static_cast<int>(sizeof kMfdButtons / sizeof kMfdButtons[0]);
extern const host::MfdButtonMenuItem kMfdButtonMenu[kMfdButtonCount];

// The mode's message procedure: a new instance for message 1, nothing for any other.
host::Mfd* autopilotMessageProc(unsigned message, unsigned ignored, std::uint32_t sizeWord,
                                host::Vessel* vessel);

}  // namespace kst
