// Hover height control: the vertical law that ends every frame of modes 6 to 9. Without
// landing clearance it brakes the sink and leaves height keeping to hold altitude below
// 200 m; with clearance it lets the vessel sink through fixed bands onto the pad.
#include "guidance/hover_height.h"

#include "guidance/commands.h"
#include "guidance/driver.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

// Hover hold: above 1000 m the hover group acts only against a sink beyond 49 m/s, between
// 220 m and 1000 m against a sink beyond 9 m/s; below 200 m hold altitude keeps the height
// above the ground; from 200 m to 220 m nothing is commanded.
constexpr double kHoldHighBand_m = 1000.0;
constexpr double kHoldMidBand_m = 220.0;
constexpr double kHoldAltitudeBelow_m = 200.0;
constexpr double kHighSinkCap_mps = 49.0;
constexpr double kMidSinkCap_mps = 9.0;

// Cleared descent: band floors and the gain on the sink rate in each band.
constexpr double kChimeBand_m = 190.0;      // gain 1 above; final chime here
constexpr double kSlowdownBand_m = 180.0;   // gain 1/3 down to here
constexpr double kSinkBand_m = 20.0;        // gain 1/5 down to here; last announcement
constexpr double kFlareBand_m = 10.0;       // gain 1/3 down to here
constexpr double kPadFlareFloor_m = 4.0;    // pad landing: gain 1 down to here, then 2

void hoverHold(host::Vessel& vessel, double vsi) {
    const double altitude = vessel.heightAboveGround();
    if (altitude > kHoldHighBand_m) {
        vessel.deactivateNavmode(kHoldAltitude);
        cmd::setThrusterGroupLevel(vessel, kHoverGroup, -kHighSinkCap_mps - vsi);
    } else if (altitude > kHoldMidBand_m) {
        if (!vessel.navmodeActive(kHoldAltitude)) {
            cmd::setThrusterGroupLevel(vessel, kHoverGroup, -kMidSinkCap_mps - vsi);
        }
    } else if (altitude < kHoldAltitudeBelow_m) {
        if (!vessel.navmodeActive(kHoldAltitude)) holdHeightAboveGround(vessel);
    }
}

void clearedDescent(host::Vessel& vessel, double vsi, HoverVariant variant) {
    const bool padLanding = variant == HoverVariant::PadLanding;
    const double altitude = vessel.heightAboveGround();
    double level;
    if (altitude > kChimeBand_m) {
        if (padLanding) announceFinalChime();
        level = -vsi;
    } else if (altitude > kSlowdownBand_m) {
        level = -vsi / 3;
    } else if (altitude > kSinkBand_m) {
        if (padLanding) announceAfterLanding();
        if (vessel.navmodeActive(kHoldAltitude)) vessel.deactivateNavmode(kHoldAltitude);
        level = -vsi / 5;
    } else if (altitude > kFlareBand_m) {
        level = -vsi / 3;
    } else if (!padLanding || altitude >= kPadFlareFloor_m) {
        level = -vsi;
    } else {
        level = -2 * vsi;
    }
    cmd::setThrusterGroupLevel(vessel, kHoverGroup, level);
    touchdownCheck(vessel, padLanding ? kTouchdown : kDisengage);
}

}  // namespace

void hoverHeightControl(host::Vessel& vessel, double vsi, HoverVariant variant) {
    if (autopilot.landingclearance == 1) {
        clearedDescent(vessel, vsi, variant);
    } else {
        hoverHold(vessel, vsi);
    }
}

}  // namespace kst
