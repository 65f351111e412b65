// The data page: the autopilot's switches, the selected base and pad and the raw flight
// figures, one labelled value per line in rows 0 to 29. It plays nothing and leaves the
// status page's alert count alone.
#include "display/pages.h"
#include "display/text_grid.h"
#include "guidance/nav.h"
#include "state/autopilot_state.h"

namespace kst {
namespace {

constexpr double kGearLineMaxAltitude = 1000.0;  // m
// About 49 knots.
constexpr double kGearUpMinSpeed = 25.0;         // m/s
constexpr double kSlipSideDeg = 5.0;

// Knows no mode and no master switch, unlike the status page's gear alert.
void drawGearLine(host::Surface& surface, const NavSnapshot& nav) {
    // Looks only at altitude and ground speed, never at the gear itself, so the reminder stays
    // even when the gear is already right. At 300 m, 60 m/s gives the red text and 10 m/s the
    // amber one. Exactly 1000 m still shows a reminder.
    if (nav.altitude > kGearLineMaxAltitude) {
        selectTextColor(surface, kGreen);
        printAtCell(surface, 13, 1, "%s", "");
    } else if (nav.groundSpeed > kGearUpMinSpeed) {
        selectTextColor(surface, kRed);
        printAtCell(surface, 13, 1, "!!!! CHECK GEAR UP !!!!");
    } else {
        selectTextColor(surface, kAmber);
        printAtCell(surface, 13, 1, "!!! CHECK GEAR DOWN !!!");
    }
}

// The angle keeps its sign beside the word, so a slip of -7.2 reads "left -7.200 deg". Exactly 5
// degrees either way still counts as center. The three labels are padded to one width so the
// number does not shift between them.
void drawSlipLine(host::Surface& surface, double slipDeg) {
    if (slipDeg > kSlipSideDeg) {
        selectTextColor(surface, kDarkGreen);
        printAtCell(surface, 0, 26, "YawSlipAngle =  right %.3f deg", slipDeg);
    } else if (slipDeg < -kSlipSideDeg) {
        selectTextColor(surface, kDarkGreen);
        printAtCell(surface, 0, 26, "YawSlipAngle =   left %.3f deg", slipDeg);
    } else {
        selectTextColor(surface, kGreen);
        printAtCell(surface, 0, 26, "YawSlipAngle = center %.3f deg", slipDeg);
    }
}

// Any ETA of an hour or more is shown in hours.
void drawEta(host::Surface& surface, double eta) {
    // The unit is chosen before rounding to whole numbers, so 59.7 s reads "60 seconds" and 5400
    // s, which is 90 minutes, reads "2 hours". A negative time falls in the seconds branch.
    const double minutes = eta / kSecondsPerMinute;
    if (eta < kSecondsPerMinute) {
        printAtCell(surface, 0, 20, "ETA = %.0f seconds", eta);
    } else if (minutes < kMinutesPerHour) {
        printAtCell(surface, 0, 20, "ETA = %.0f minutes", minutes);
    } else {
        printAtCell(surface, 0, 20, "ETA = %.0f hours", minutes / kMinutesPerHour);
    }
}

void drawFuelTime(host::Surface& surface, double timeToEmpty) {
    // Value and unit come from one call and belong together; the number means nothing with another
    // unit.
    const FuelTime text = fuelTimeText(timeToEmpty);
    printAtCell(surface, 0, 29, "Time to empty = %.0f %s", text.value, text.unit);
}

// Rows 0 to 11: switches, speeds, base and pad. Lines drawn without selecting a colour keep
// the one before.
void drawSelections(host::Surface& surface, const DisplayValues& values) {
    const NavSnapshot& nav = values.nav;
    selectTextColor(surface, autopilot.APmasterOnOff == 1 ? kDarkRed : kGreen);
    printAtCell(surface, 0, 0, "APmasterOnOff %i", autopilot.APmasterOnOff);
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 1, "%.0f kts TAS", values.knots);
    drawGearLine(surface, nav);
    // drawGearLine leaves its own colour selected, which may be red or amber, so green has to be
    // chosen again.
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 2, "%.0f Alt feet", toFeet(nav.altitude));
    selectTextColor(surface, kCyan);
    printAtCell(surface, 0, 3, "%.0f kts TAS sideways", toKnots(nav.sidewaysSpeed));
    printAtCell(surface, 0, 4, "%.0f kts TAS for- and backwards", toKnots(nav.forwardSpeed));
    selectTextColor(surface, kAmber);
    printAtCell(surface, 0, 5, "APpreset %i", autopilot.APpreset);
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 6, "basecount %2i  :", values.baseCount);
    // The ticker counts from 0 and is shown from 1, so the last base reads the same as the count
    // in the row above. The pad ticker below is shown the same way.
    printAtCell(surface, 0, 7, "baseticker %2i :", autopilot.baseticker + 1);
    selectTextColor(surface, kGrey);
    printAtCell(surface, 0, 8, "basename %s", values.baseName);
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 9, "basepadcount %i", values.padCount);
    printAtCell(surface, 0, 10, "padticker %i :", autopilot.padticker + 1);
    selectTextColor(surface, kGrey);
    printAtCell(surface, 15, 10, "padILSfreq %.2f", values.padIlsFrequency);
    // One test colours both channel lines: when the pad has no channel, channel2 turns red too,
    // whatever the receiver is tuned to.
    selectTextColor(surface, values.padIlsChannel != 0 ? kGrey : kRed);
    printAtCell(surface, 16, 6, "channel1 %i", values.padIlsChannel);
    printAtCell(surface, 16, 7, "channel2 %i", values.receiverChannel);
    selectTextColor(surface, values.padStatus != 0 ? kRed : kGreen);
    printAtCell(surface, 0, 11, "padstatus %i", values.padStatus);
}

// Rows 12 to 29: glide, distance, vertical speed, timing, orbit and fuel figures.
void drawFigures(host::Surface& surface, host::Vessel& vessel, const DisplayValues& values) {
    const NavSnapshot& nav = values.nav;
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 12, "Gliderate %.4f m/s", values.Gliderate);
    printAtCell(surface, 0, 13, "chaseGS %.4f flightdirector", values.chaseGS);
    selectTextColor(surface, kSilver);
    printAtCell(surface, 0, 14, "Glidedistance = %.0f km", values.Glidedistance);
    printAtCell(surface, 25, 14, ": %.0f NM", values.Glidedistance / kKmPerNm);
    // This distance is held in metres, while Glidedistance above is already in kilometres, hence
    // the different divisors. 185200 here and 185.2 there both read 100 NM.
    printAtCell(surface, 0, 15, "Dist to base  = %.0f km", nav.distToBase / 1000);
    printAtCell(surface, 25, 15, ": %.0f NM", nav.distToBase / kMetresPerNm);
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 16, "vsi = %.0f m/s", nav.vsi);
    printAtCell(surface, 0, 17, "vsi = %.0f fpm", toFeetPerMinute(nav.vsi));
    printAtCell(surface, 0, 18, "cutoff time = %.2f minutes", values.cutoffTime);
    selectTextColor(surface, autopilot.landingclearance == 1 ? kRed : kGreen);
    printAtCell(surface, 0, 19, "landingclearance = %i", autopilot.landingclearance);
    selectTextColor(surface, kGreen);
    drawEta(surface, values.ETA);
    // The two orbit heights are printed as they come, each in the unit its label names, so they
    // cannot be compared digit by digit.
    printAtCell(surface, 0, 21, "apoapsisALT %.4f KM AGL", values.apoapsisALT);
    printAtCell(surface, 0, 22, "periapsisALT %.4f meters", nav.periapsisDist);
    printAtCell(surface, 0, 23, "speedcheck %.2f", values.speedcheck);
    selectTextColor(surface, kGreen);
    // Shown without decimals, so a partly extended brake reads as the nearest whole level: 0.4
    // shows 0 and 0.6 shows 1. It is read from the vessel at drawing time, not from the snapshot.
    printAtCell(surface, 0, 24, "Speedbrake %.0f", vessel.controlSurfaceLevel(kSpeedBrake));
    printAtCell(surface, 0, 25, "ang_vel.y %.4f", nav.ang_vel.y);
    drawSlipLine(surface, YawSlipAngle(vessel));
    // drawSlipLine may leave dark green or green behind, so the bearing line picks its own colour.
    selectTextColor(surface, kSilver);
    printAtCell(surface, 0, 27, "bearing %.4f", nav.bearing);
    selectTextColor(surface, kGreen);
    printAtCell(surface, 0, 28, "Totalfuelflowrate = %.4f", vessel.propellantFlowRate());
    drawFuelTime(surface, values.timeToEmpty);
}

}  // namespace

// startPage comes before any text. The two halves then run in row order, and each selects a colour
// before its first line, so neither depends on what was drawn earlier.
void drawDataPage(host::Mfd& mfd, host::Surface& surface, host::Vessel& vessel,
                  const DisplayValues& values) {
    startPage(mfd, surface);
    drawSelections(surface, values);
    drawFigures(surface, vessel, values);
}

}  // namespace kst
