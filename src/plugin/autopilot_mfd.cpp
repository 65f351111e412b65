#include "plugin/autopilot_mfd.h"

#include <new>

#include "display/redraw.h"
#include "plugin/keys.h"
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

host::Mfd* autopilotMessageProc(unsigned message, unsigned ignored, std::uint32_t sizeWord,
                                host::Vessel* vessel) {
    (void)ignored;
    if (message != host::kMfdMessageOpened) return nullptr;
    const int width = static_cast<int>(sizeWord & 0xFFFFu);
    const int height = static_cast<int>((sizeWord >> 16) & 0xFFFFu);
    return new (std::nothrow) AutopilotMFD(width, height, vessel);
}

}  // namespace kst
