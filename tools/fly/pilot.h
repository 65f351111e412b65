// The pilot of `kst fly`: opens the retro covers where the cockpit has their switch, opens
// the module's display unless it shows already, selects the destination base and pad from
// what the display shows and engages, with the display's keys or with its buttons; in flight
// works the gear as the display's prompts tell a pilot to, a moment after a prompt appears,
// moving the lever only where the gear is not already as asked.
#pragma once

#include "fly/trip_result.h"
#include "sim/sim_host.h"
#include "sim/sim_vessel.h"
#include "sim/text_surface.h"

namespace kst::tools {

struct PilotHabits {
    bool opensRetroCovers = true;  // --retro-covers closed: never
    // The cockpit has the retro-cover switch: a 2D panel or the virtual cockpit. The glass
    // cockpit a scenario without either opens has none, and the stock vessel no key for it.
    bool coverSwitch = true;
    bool raisesGear = true;        // --gear down: the gear is never raised
    double reaction_s = 1.5;       // from a prompt appearing to the lever
    bool usesButtons = false;      // --pilot buttons: the display's buttons in place of its keys
};

// What to select, as the pilot's key presses reach it.
struct Engagement {
    int base = 0;
    int baseCount = 1;
    int pad = 0;
    int padCount = 1;
    int modeDigit = -1;  // in flight: the mode's digit pressed before the space bar; -1 none
    // Where the display already shows the module's mode (a scenario's MFD block), -1: the
    // pilot opens it on the left display.
    int openDisplay = -1;
    // What the display shows selected before the pilot starts: the selection is stepped from
    // there (the pad list starts again from the first pad when the base changes). Null: the
    // module's own start, the first base and pad.
    const int* shownBase = nullptr;
    const int* shownPad = nullptr;
};


enum class GearPrompt { None, Up, Down };

// Which gear prompt a page shows; a page showing both asks for the gear down.
GearPrompt gearPrompt(const sim::TextSurface& page);

class Pilot {
public:
    explicit Pilot(PilotHabits habits = {}) : habits_(habits) {}

    // Throws std::runtime_error when the module registered no display mode.
    void engage(sim::SimHost& host, sim::SimVessel& vessel, const Engagement& target);
    // A redrawn page, as the pilot reads it.
    void seePage(double time_s, const sim::TextSurface& page);
    // Each frame, before the host's step: the lever the last prompt asked for, once the
    // reaction time has passed.
    void act(double time_s, sim::SimVessel& vessel);
    CoversClosed coversClosed() const { return coversClosed_; }

private:
    void workCovers(sim::SimVessel& vessel);

    PilotHabits habits_;
    CoversClosed coversClosed_ = CoversClosed::No;
    int display_ = 0;
    GearPrompt lastSeen_ = GearPrompt::None;
    GearPrompt pending_ = GearPrompt::None;
    double due_s_ = 0.0;
};

}  // namespace kst::tools
