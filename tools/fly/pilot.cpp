/*
 * Steps a display's selection by key or button presses and works the vessel's retro-cover and gear
 * levers. Preparation runs once through in a fixed order: covers, display, base, pad, an optional
 * mode digit, then the engage command. In flight, seePage turns a newly shown gear prompt into a
 * pending order with a due time, and act carries it out once that time is reached. Both must
 * therefore be given times from the same clock.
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
int buttonLabelled(sim::SimHost& host, int display, const char* label) {
    constexpr int kButtons = 12;
    for (int bt = 0; bt < kButtons; ++bt) {
        // A null label is passed over, since strcmp needs a real string; the match is exact, case
        // included.
        const char* shown = host.buttonLabel(display, bt);
        if (shown != nullptr && std::strcmp(shown, label) == 0) return bt;
    }
    throw std::runtime_error(std::string("the display has no button labelled ") + label);
}

void work(sim::SimHost& host, int display, const Control& control, bool byButton) {
    if (byButton) {
        host.pressButton(display, buttonLabelled(host, display, control.label));
    } else {
        host.pressKey(display, control.key);
    }
}

// From `shown` to `wanted` in a list of `count`, the shorter way round.
void workTimes(sim::SimHost& host, int display, const Control& forward, const Control& backward, int shown,
               int wanted, int count, bool byButton) {
    // The remainder of a negative difference is negative in C++, so count is added before the
    // second remainder. With 7 entries, going from 1 to 6 gives 5 steps forward, so the else
    // branch presses backward twice: 1, 0, 6. The count must be at least 1.
    const int steps = ((wanted - shown) % count + count) % count;
    if (steps <= count - steps) {
        for (int i = 0; i < steps; ++i) work(host, display, forward, byButton);
    } else {
        for (int i = 0; i < count - steps; ++i) work(host, display, backward, byButton);
    }
}

// Takes 0 to 9: the codes run from 1 upward with 0 after 9, so 3 gives 0x04 and 0 gives 0x0B.
unsigned digitKey(int digit) {
    return digit == 0 ? kKeyDigit0 : kKeyDigit1 + static_cast<unsigned>(digit - 1);
}

}  // namespace

GearPrompt gearPrompt(const sim::TextSurface& page) {
    if (page.contains("CHECK GEAR DOWN")) return GearPrompt::Down;
    if (page.contains("CHECK GEAR UP")) return GearPrompt::Up;
    return GearPrompt::None;
}

void Pilot::workCovers(sim::SimVessel& vessel) {
    // An open lever ends the matter before the habits are consulted, so no reason for closed
    // covers is recorded.
    if (vessel.retroCoverLeverOpen()) return;
    if (!habits_.opensRetroCovers) {
        coversClosed_ = CoversClosed::PilotNeverOpens;
    } else if (!habits_.coverSwitch) {
        coversClosed_ = CoversClosed::NoSwitch;
    } else {
        vessel.setRetroCoverLever(true);
    }
}

void Pilot::engage(sim::SimHost& host, sim::SimVessel& vessel, const Engagement& target) {
    workCovers(vessel);
    display_ = target.openDisplay >= 0 && host.displayOpen(target.openDisplay) ? target.openDisplay : 0;
    if (display_ != target.openDisplay && !host.openDisplay(display_, kKeyModeSelect)) {
        throw std::runtime_error("the module registered no display mode");
    }
    const bool byButton = habits_.usesButtons;
    const int shownBase = target.shownBase != nullptr ? *target.shownBase : 0;
    const int shownPad = target.shownPad != nullptr && shownBase == target.base ? *target.shownPad : 0;
    // The base goes first because changing it restarts the pad list, which would undo pad steps
    // already made.
    workTimes(host, display_, kNextBase, kPreviousBase, shownBase, target.base, target.baseCount, byButton);
    workTimes(host, display_, kNextPad, kPreviousPad, shownPad, target.pad, target.padCount, byButton);
    // The flight-mode digits have no button.
    if (target.modeDigit >= 0) host.pressKey(display_, digitKey(target.modeDigit));
    work(host, display_, kEngage, byButton);
}

void Pilot::seePage(double time_s, const sim::TextSurface& page) {
    const GearPrompt prompt = gearPrompt(page);
    // Only a change of prompt starts the clock: seen at 10.0 s with a 1.5 s reaction, it stays due
    // at 11.5 s however often the page is redrawn. A prompt that vanishes leaves its order
    // pending; a different one replaces it.
    if (prompt != lastSeen_ && prompt != GearPrompt::None) {
        pending_ = prompt;
        due_s_ = time_s + habits_.reaction_s;
    }
    lastSeen_ = prompt;
}

void Pilot::act(double time_s, sim::SimVessel& vessel) {
    if (pending_ == GearPrompt::None || time_s < due_s_) return;
    if (pending_ == GearPrompt::Down) vessel.setGearLever(true);
    // A pilot who never raises the gear still uses up the order below.
    if (pending_ == GearPrompt::Up && habits_.raisesGear) vessel.setGearLever(false);
    pending_ = GearPrompt::None;
}

}  // namespace kst::tools
