#include "fly/pilot.h"

#include <stdexcept>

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

void pressTimes(sim::SimHost& host, unsigned forward, unsigned backward, int steps, int count) {
    // The shorter way round the list.
    if (steps <= count - steps) {
        for (int i = 0; i < steps; ++i) host.pressKey(0, forward);
    } else {
        for (int i = 0; i < count - steps; ++i) host.pressKey(0, backward);
    }
}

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
    pressTimes(host, kKeyNextBase, kKeyPreviousBase, target.base, target.baseCount);
    pressTimes(host, kKeyNextPad, kKeyPreviousPad, target.pad, target.padCount);
    if (target.modeDigit >= 0) host.pressKey(0, digitKey(target.modeDigit));
    host.pressKey(0, kKeySpace);
}

void Pilot::seePage(double time_s, const sim::TextSurface& page) {
    const GearPrompt prompt = gearPrompt(page);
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
    pending_ = GearPrompt::None;
}

}  // namespace kst::tools
