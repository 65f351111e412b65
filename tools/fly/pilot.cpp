/*
 * Selects and engages a destination with presses on display 0, then answers the gear prompts on
 * its pages with the lever. engage() does the first part in one go. In flight seePage() turns a
 * newly shown prompt into a pending move with a due time, and act() carries it out once that time
 * has come.
 */
#include "fly/pilot.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kst::tools {
namespace {

// Keys of the module's display, in the host's key codes.
constexpr unsigned kKeyModeSelect = 0x22;    // G, the mode's selection key
constexpr unsigned kKeyNextBase = 0x30;      // B
constexpr unsigned kKeyPreviousBase = 0x2F;  // V
constexpr unsigned kKeyNextPad = 0x19;       // P
constexpr unsigned kKeyPreviousPad = 0x18;   // O
constexpr unsigned kKeySpace = 0x39;
constexpr unsigned kKeyDigit1 = 0x02;
constexpr unsigned kKeyDigit0 = 0x0B;

// One command of the display, as a key and as the label of its button.
struct Control {
    unsigned key;
    const char* label;
};
constexpr Control kNextBase{kKeyNextBase, "BS+"};
constexpr Control kPreviousBase{kKeyPreviousBase, "BS-"};
constexpr Control kNextPad{kKeyNextPad, "PD+"};
constexpr Control kPreviousPad{kKeyPreviousPad, "PD-"};
constexpr Control kEngage{kKeySpace, "ENG"};

// The button the pilot finds by its label, among the MFD's twelve.
int buttonLabelled(sim::SimHost& host, const char* label) {
    constexpr int kButtons = 12;
    // Labels are read afresh for each press, so the button is found wherever the display shows it
    // then. strcmp must not get a null label.
    for (int bt = 0; bt < kButtons; ++bt) {
        const char* shown = host.buttonLabel(0, bt);
        if (shown != nullptr && std::strcmp(shown, label) == 0) return bt;
    }
    throw std::runtime_error(std::string("the display has no button labelled ") + label);
}

void work(sim::SimHost& host, const Control& control, bool byButton) {
    if (byButton) {
        host.pressButton(0, buttonLabelled(host, control.label));
    } else {
        host.pressKey(0, control.key);
    }
}

// Needs steps from 0 to count and a list that wraps round. For step 7 of 10, 7 <= 3 fails, so 3
// backward presses reach the entry; a tie goes forward.
void workTimes(sim::SimHost& host, const Control& forward, const Control& backward, int steps,
               int count, bool byButton) {
    // The shorter way round the list.
    if (steps <= count - steps) {
        for (int i = 0; i < steps; ++i) work(host, forward, byButton);
    } else {
        for (int i = 0; i < count - steps; ++i) work(host, backward, byButton);
    }
}

// Takes 0 to 9. The key for 0 follows the one for 9: 9 gives 0x02 + 8 = 0x0A, 0 gives 0x0B.
unsigned digitKey(int digit) {
    return digit == 0 ? kKeyDigit0 : kKeyDigit1 + static_cast<unsigned>(digit - 1);
}

}  // namespace

GearPrompt gearPrompt(const sim::TextSurface& page) {
    if (page.contains("CHECK GEAR DOWN")) return GearPrompt::Down;
    if (page.contains("CHECK GEAR UP")) return GearPrompt::Up;
    return GearPrompt::None;
}

void Pilot::engage(sim::SimHost& host, sim::SimVessel& vessel, const Engagement& target) {
    if (habits_.opensRetroCovers) vessel.setRetroCoverLever(true);
    if (!host.openDisplay(0, kKeyModeSelect)) throw std::runtime_error("the module registered no display mode");
    const bool byButton = habits_.usesButtons;
    workTimes(host, kNextBase, kPreviousBase, target.base, target.baseCount, byButton);
    workTimes(host, kNextPad, kPreviousPad, target.pad, target.padCount, byButton);
    // The flight-mode digits have no button.
    if (target.modeDigit >= 0) host.pressKey(0, digitKey(target.modeDigit));
    work(host, kEngage, byButton);
}

void Pilot::seePage(double time_s, const sim::TextSurface& page) {
    const GearPrompt prompt = gearPrompt(page);
    // Redraws of the same prompt leave its due time alone: first seen at 10.0 s with a reaction of
    // 1.5 s, it stays due at 11.5 s. A page without a prompt cancels nothing, but lets the same
    // prompt count again.
    if (prompt != lastSeen_ && prompt != GearPrompt::None) {
        pending_ = prompt;
        due_s_ = time_s + habits_.reaction_s;
    }
    lastSeen_ = prompt;
}

void Pilot::act(double time_s, sim::SimVessel& vessel) {
    if (pending_ == GearPrompt::None || time_s < due_s_) return;
    if (pending_ == GearPrompt::Down) vessel.setGearLever(true);
    if (pending_ == GearPrompt::Up && habits_.raisesGear) vessel.setGearLever(false);
    // Cleared even when the habits kept the lever still, so an ignored Up prompt is used up.
    pending_ = GearPrompt::None;
}

}  // namespace kst::tools
