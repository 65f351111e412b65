/*
 * Runs the module's display: it draws the page, turns input into commands and stores the page in
 * scenarios. A button press is translated to its key through kMfdButtons and then follows the same
 * path as a typed key, ending in runKeyCommand. The menu table must keep the order of kMfdButtons,
 * as both are indexed by button number.
 */
#include "plugin/autopilot_mfd.h"

#include <new>

#include "display/redraw.h"
#include "plugin/keys.h"
#include "plugin/scenario_state.h"
#include "sound/cues.h"

namespace kst {

// Every construction connects to the sound add-on again and reloads all ten slots.
AutopilotMFD::AutopilotMFD(int width, int height, host::Vessel* vessel)
    : host::Mfd(width, height, vessel) {
    loadSoundCues();
}

// Closing a display stops no sound and changes no autopilot field.
AutopilotMFD::~AutopilotMFD() = default;

void AutopilotMFD::update(host::Surface& surface) { redraw(*this, surface); }

bool AutopilotMFD::consumeKeyBuffered(unsigned key) { return runKeyCommand(vessel, key); }

// In button order; selchar is the character of the button's key.
const host::MfdButtonMenuItem kMfdButtonMenu[kMfdButtonCount] = {
    {"Engage/disengage", nullptr, ' '},
    {"Next base", "first pad", 'B'},
    {"Previous base", "first pad", 'V'},
    {"Next pad", nullptr, 'P'},
    {"Previous pad", nullptr, 'O'},
    {"Status/data page", nullptr, 'D'},
    {"Stewardess", "on/off", 'S'},
    {"Cabin sound", "on/off", 'C'},
    {"Disengage", nullptr, '0'},
};

namespace {
// Guards both lookups in kMfdButtons; with nine entries, 0 to 8 pass.
bool inTable(int button) { return button >= 0 && button < kMfdButtonCount; }
}  // namespace

bool AutopilotMFD::consumeButton(int button, int event) {
    // The event is a set of bits, so the press is tested with a mask, not by equality.
    if ((event & host::kMouseLeftDown) == 0 || !inTable(button)) return false;
    return consumeKeyBuffered(kMfdButtons[button].key);
}

const char* AutopilotMFD::buttonLabel(int button) {
    return inTable(button) ? kMfdButtons[button].label : nullptr;
}

int AutopilotMFD::buttonMenu(const host::MfdButtonMenuItem** menu) const {
    if (menu != nullptr) *menu = kMfdButtonMenu;
    return kMfdButtonCount;
}

void AutopilotMFD::writeStatus(void* scenario) const { writeMfdLines(scenario); }

void AutopilotMFD::readStatus(void* scenario) { readMfdLines(scenario); }

host::Mfd* autopilotMessageProc(unsigned message, unsigned ignored, std::uint32_t sizeWord,
                                host::Vessel* vessel) {
    (void)ignored;
    if (message != host::kMfdMessageOpened) return nullptr;
    // Width is in the low half and height in the high half: 0x00C80100 gives 256 by 200.
    const int width = static_cast<int>(sizeWord & 0xFFFFu);
    const int height = static_cast<int>((sizeWord >> 16) & 0xFFFFu);
    // Null if memory runs out; the caller then still has the vessel to free.
    return new (std::nothrow) AutopilotMFD(width, height, vessel);
}

}  // namespace kst
