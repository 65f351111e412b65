// The checks at the engage on the ground: whether the hover can lift the vessel where it
// stands, and whether the propellant aboard plainly falls short of the trip.
#pragma once

#include "host/host.h"

namespace kst {

struct HoverLift {
    double mass_kg = 0.0;
    double lift_kg = 0.0;  // the mass the hover group holds up at full thrust, here
    bool lifts = true;     // with the margin lift-off needs
};

// The hover group's full thrust in the air around the vessel, along the vertical, against the
// vessel's weight. A vessel that weighs nothing, or whose host gives no figures, lifts.
HoverLift hoverLift(const host::Vessel& vessel);

struct RangeEstimate {
    double range_km = 0.0;  // infinite: beyond what the estimate knows
    double trip_km = 0.0;   // along the surface, from the vessel to the selected pad
    bool plainlyShort = false;
};

// The trip to the selected pad against the range the propellant in the hover group's tank
// allows: the share of the vessel's mass it is, against the share trips of that length have
// needed.
RangeEstimate rangeEstimate(host::Vessel& vessel, int baseticker, int padticker);

// The trip length (km) a share of the vessel's mass in propellant plainly reaches; infinite
// beyond what the estimate knows.
double rangeOfShare_km(double propellantShare);

// The lift check alone: false, with the refusal recorded for the status page, when the hover
// cannot lift the vessel where it stands.
bool hoverLiftsForEngage(host::Vessel& vessel);

// The engage on the ground, with its checks: engages (APpreset 1, the take-off time,
// `stewardessOn`, the range at the engage, master switch on) and returns true, or records the
// refusal and returns false, leaving the rest as it was. The space bar calls it; a saved
// lift-off that resumes on the ground meets the lift check alone.
bool engageOnGround(host::Vessel& vessel, int stewardessOn);

// The refusal the status page shows: the last refused engage while its load and selection
// stand and the autopilot is off.
bool engageRefusalStands(const host::Vessel& vessel);

}  // namespace kst
