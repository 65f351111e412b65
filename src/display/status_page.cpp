// The status page: an alert list between two separators under a header that tells whether
// the autopilot has command, a chime when the list grows, the emergency alarm, and a fixed
// block of switches and flight figures in rows 21 to 29.
#include "display/pages.h"
#include "display/text_grid.h"
#include "guidance/engage_check.h"
#include "guidance/gear.h"
#include "guidance/nav.h"
#include "state/autopilot_state.h"
#include "sound/cues.h"

namespace kst {
namespace {

constexpr const char* kSeparator = "-------------------------------------";
constexpr int kHeaderRow = 0;
constexpr int kUpperSeparatorRow = 2;
// The lower separator uses this step as well, so one blank row stays between neighbouring lines of
// the list.
constexpr int kAlertRowStep = 2;

constexpr double kGearCheckMaxSpeed = 100.0;             // m/s
constexpr double kEmergencyOverrideMaxSpeed = 150.0;     // m/s
constexpr double kLowFuelSeconds = 300.0;
constexpr double kLowFuelFraction = 0.2;
constexpr double kAlarmPitchDeg = -30.0;
constexpr double kFlightLevelFeet = 18000.0;
constexpr double kMinGlidedistanceKm = 1.0;
constexpr double kEtaVoidHours = 10.0;
constexpr double kKgPerTonne = 1000.0;

// The alert list's row counter: each slot taken moves it two rows down before its text.
struct AlertList {
    host::Surface& surface;
    // Starts on the separator, so the first alert lands in row 4 and the second in row 6; a value
    // still at 2 means an empty list.
    int row = kUpperSeparatorRow;

    void take(host::Colour colour) {
        row += kAlertRowStep;
        selectTextColor(surface, colour);
    }
};

// The gear prompts ask for what the gear is not: "down" while it is not down, "up" while it
// is. A host that gives no touchdown points leaves them to the mode alone.
void gearAlert(AlertList& list, double groundSpeed, GearReading gear) {
    if (autopilot.APmasterOnOff != 1) return;
    const bool askDown = gear != GearReading::Down;
    const bool askUp = gear != GearReading::NotDown;
    if (autopilot.APpreset == kEmergencyLanding) {
        if (!askDown) return;
        if (groundSpeed < kGearCheckMaxSpeed) {
            list.take(kAmber);
            printAtCell(list.surface, 0, list.row, "CHECK GEAR DOWN");
        } else if (groundSpeed < kEmergencyOverrideMaxSpeed) {
            list.take(kRed);
            printAtCell(list.surface, 0, list.row, "CHECK GEAR DOWN - EMERGENCY OVERRIDE");
        }
    } else if (groundSpeed <= kGearCheckMaxSpeed) {
        const bool cruise = autopilot.APpreset == kCruise;
        if (!(cruise ? askUp : askDown)) return;
        list.take(cruise ? kRed : kAmber);
        printAtCell(list.surface, 0, list.row, cruise ? "CHECK GEAR UP" : "CHECK GEAR DOWN");
    }
}

// Before the engage: an engage the hover could not lift, while its load and selection stand,
// and a load whose range plainly falls short of the trip.
void engageAlerts(AlertList& list, host::Vessel& vessel) {
    if (autopilot.APmasterOnOff == 1) return;
    if (engageRefusalStands(vessel)) {
        list.take(kRed);
        printAtCell(list.surface, 0, list.row, "Too heavy: %.1f t, hover lifts %.1f t",
                    autopilot.refusedMass_kg / kKgPerTonne, autopilot.refusedLift_kg / kKgPerTonne);
    }
    if (!vessel.groundContact()) return;
    const RangeEstimate range = rangeEstimate(vessel, autopilot.baseticker, autopilot.padticker);
    if (range.plainlyShort) {
        list.take(kAmber);
        printAtCell(list.surface, 0, list.row, "Low range: %.0f km for %.0f km trip", range.range_km,
                    range.trip_km);
    }
}

// The alarm loops while the emergency landing dives steeper than 30 degrees.
void alarmStep(double pitchDeg) {
    // Nose down is negative: a pitch of -35 starts the loop, while -30 itself still stops it.
    if (pitchDeg < kAlarmPitchDeg) {
        playWave(kSlotAlarm, kPlayLoop, kFullVolume, 0);
    } else {
        stopWave(kSlotAlarm);
    }
}

void lowFuelTimeAlert(AlertList& list, double timeToEmpty) {
    list.take(kAmber);
    // The caller comes here only below 300 s, so minutes are the largest unit needed. 240 s prints
    // as 4 minutes, and exactly 60 s as 60 seconds.
    if (timeToEmpty > kSecondsPerMinute) {
        printAtCell(list.surface, 0, list.row, "Low fuel (less than %.0f minutes worth)",
                    timeToEmpty / kSecondsPerMinute);
    } else {
        printAtCell(list.surface, 0, list.row, "Low fuel (less than %.0f seconds worth)",
                    timeToEmpty);
    }
}

// Minutes up to an hour, hours up to 60; outside that the row stays blank.
void flightTimeAlert(AlertList& list) {
    // The slot is taken before the time is judged, so even a blank row lengthens the list and
    // counts for the header colour, the chime and the lower separator. A flight of 5400 s prints
    // as 1.5 hours.
    list.take(kGreen);
    const double seconds = autopilot.landingTime - autopilot.takeoffTime;
    const double minutes = seconds / kSecondsPerMinute;
    const double hours = minutes / kMinutesPerHour;
    if (seconds > kSecondsPerMinute && minutes < kMinutesPerHour) {
        printAtCell(list.surface, 0, list.row, "Flighttime: %.0f minutes", minutes);
    } else if (minutes > kMinutesPerHour && hours < kMinutesPerHour) {
        printAtCell(list.surface, 0, list.row, "Flighttime: %.1f hours", hours);
    }
}

// Draws the alert slots in their order; returns the row of the last one taken, or the
// separator's row when none was.
int drawAlerts(host::Surface& surface, host::Vessel& vessel, const DisplayValues& values) {
    const NavSnapshot& nav = values.nav;
    AlertList list{surface};
    engageAlerts(list, vessel);
    gearAlert(list, nav.groundSpeed, readGear(vessel));
    if (values.padStatus != 0) {
        list.take(kRed);
        printAtCell(surface, 0, list.row, "Pad not available");
    }
    if (autopilot.landingclearance == 1) {
        list.take(kAmber);
        printAtCell(surface, 0, list.row, "ILS landing-sequence active");
    }
    if (nav.periapsisDist > kPeriapsisLimit_m) {
        list.take(kGreen);
        printAtCell(surface, 0, list.row, "Periapsis limiter active");
    }
    if (nav.apoapsisDist > kApoapsisLimit_m) {
        list.take(kGreen);
        printAtCell(surface, 0, list.row, "Apoapsis limiter active");
    }
    if (autopilot.APmasterOnOff == 1 && timeAccelLimitedMode == autopilot.APpreset) {
        list.take(kGreen);
        printAtCell(surface, 0, list.row, "Time acceleration limited to %.0fx", timeAccelLimit);
    }
    if (vessel.controlSurfaceLevel(kSpeedBrake) > 0) {
        list.take(kCyan);
        printAtCell(surface, 0, list.row, "Speedbrake deployed");
    }
    if (autopilot.APpreset == kEmergencyLanding) {
        list.take(kRed);
        printAtCell(surface, 0, list.row, "!! Emergency auto-landing engaged !!");
        alarmStep(nav.pitch);
    }
    if (values.timeToEmpty < kLowFuelSeconds) lowFuelTimeAlert(list, values.timeToEmpty);
    if (values.fuelFraction < kLowFuelFraction) {
        list.take(kAmber);
        printAtCell(surface, 0, list.row, "Low fuel (%.0f percent total left)",
                    values.fuelFraction * 100);
    }
    if (values.padIlsChannel == 0) {
        list.take(kRed);
        printAtCell(surface, 0, list.row, "Pad ILS not available - No autoland");
    }
    if (autopilot.APpreset == kDisengage) flightTimeAlert(list);
    return list.row;
}

// The command header turns yellow as soon as any alert is listed.
void drawHeader(host::Surface& surface, int alertRow) {
    // Only the engaged header reacts to the alerts; with the master switch off it stays dark green
    // however long the list is.
    if (autopilot.APmasterOnOff == 1) {
        selectTextColor(surface, alertRow > kUpperSeparatorRow ? kYellow : kGreen);
        printAtCell(surface, 0, kHeaderRow, " - CMD -  Autopilot command  - CMD -");
    } else {
        selectTextColor(surface, kDarkGreen);
        printAtCell(surface, 0, kHeaderRow, "Autopilot OFF");
    }
}

// Chimes when the list reaches further down than on the last status page drawn.
void newAlertChime(int alertRow) {
    if (autopilot.alertLinesShown < alertRow) playWave(kSlotAlertChime, kPlayOnce, kFullVolume, 0);
    // Stored even when the list shrinks, so an alert that goes and comes back chimes again: rows
    // 4, 6, 4, 6 chime at both steps up to 6. Only the length is compared, so one alert replacing
    // another in the same redraw is silent.
    autopilot.alertLinesShown = alertRow;
}

void drawAltitude(host::Surface& surface, double altitude) {
    // From 18000 feet up the figure is given in hundreds of feet: 25000 feet shows as FL 250.
    const double feet = toFeet(altitude);
    if (feet < kFlightLevelFeet) {
        printAtCell(surface, 23, 22, "%.0f Alt feet", feet);
    } else {
        printAtCell(surface, 23, 22, "FL %.0f Alt", feet / 100);
    }
}

void drawEta(host::Surface& surface, double eta) {
    const double minutes = eta / kSecondsPerMinute;
    if (eta < kSecondsPerMinute) {
        printAtCell(surface, 0, 25, "ETA = %.0f seconds", eta);
    } else if (minutes < kMinutesPerHour) {
        printAtCell(surface, 0, 25, "ETA = %.0f minutes", minutes);
    } else if (minutes / kMinutesPerHour > kEtaVoidHours) {
        printAtCell(surface, 0, 25, "ETA = -void-");
    } else {
        printAtCell(surface, 0, 25, "ETA = %.0f hours", minutes / kMinutesPerHour);
    }
}

void drawGlidedistance(host::Surface& surface, double glidedistanceKm) {
    // Written as "at least" so that a NaN distance, which arises with neither sink nor ground
    // speed, fails the test and lands in the void branch. Both units share the one test and so are
    // void together.
    if (glidedistanceKm >= kMinGlidedistanceKm) {
        printAtCell(surface, 0, 27, "Glidedistance = %.0f km", glidedistanceKm);
        printAtCell(surface, 25, 27, ": %.0f NM", glidedistanceKm / kKmPerNm);
    } else {
        printAtCell(surface, 0, 27, "Glidedistance = -void- km");
        printAtCell(surface, 25, 27, ": -void- NM");
    }
}

void drawFuelTime(host::Surface& surface, double timeToEmpty) {
    const FuelTime text = fuelTimeText(timeToEmpty);
    printAtCell(surface, 0, 29, "FUEL: Time to empty = %.0f %s", text.value, text.unit);
}

// Rows 21 to 29. Where no colour is selected the one before still holds.
void drawBottomBlock(host::Surface& surface, const DisplayValues& values) {
    const NavSnapshot& nav = values.nav;
    selectTextColor(surface, kGrey);
    printAtCell(surface, 18, 21, autopilot.cabinOn == 1 ? "Cabin/ON" : "Cabin/OFF");
    selectTextColor(surface, kGrey);
    printAtCell(surface, 0, 21, autopilot.stewardessOn == 1 ? "Stewardess/ON" : "Stewardess/OFF");
    selectTextColor(surface, kGrey);
    printAtCell(surface, 0, 22, autopilot.APmasterOnOff == 1 ? "AP/ON" : "AP/OFF");
    selectTextColor(surface, kCyan);
    printAtCell(surface, 8, 22, "%.0f kts TAS", values.knots);
    selectTextColor(surface, kCyan);
    drawAltitude(surface, nav.altitude);
    selectTextColor(surface, kSilver);
    // Without a selected base the name is empty and only the label shows.
    printAtCell(surface, 0, 23, "Target basename: %s", values.baseName);
    selectTextColor(surface, kGrey);
    // The stored index counts from 0, the display from 1: index 0 shows as pad 1.
    printAtCell(surface, 0, 24, "Pad #%i :", autopilot.padticker + 1);
    selectTextColor(surface, kGrey);
    printAtCell(surface, 15, 24, "Pad ILS freq: %.2f", values.padIlsFrequency);
    // Selects no colour of its own and prints in the grey chosen for the pad frequency; a colour
    // change placed between them would carry over to the ETA.
    drawEta(surface, values.ETA);
    selectTextColor(surface, kGrey);
    printAtCell(surface, 17, 25, "Pad ILS ch: %i", values.padIlsChannel);
    selectTextColor(surface, kSilver);
    printAtCell(surface, 0, 26, "Bearing %.0f", nav.bearing);
    selectTextColor(surface, kGrey);
    // This channel was read before the redraw tuned the receiver, so after a change of pad it can
    // differ from the pad channel above until a later redraw.
    printAtCell(surface, 17, 26, " Rx ILS ch: %i", values.receiverChannel);
    // This grey holds to the end of the block: the glide distance, base distance and fuel lines
    // select none themselves.
    selectTextColor(surface, kGrey);
    drawGlidedistance(surface, values.Glidedistance);
    printAtCell(surface, 0, 28, "Dist to base  = %.0f km", nav.distToBase / 1000);
    // distToBase is in metres, while the glide distance is in kilometres, hence the different
    // divisor for nautical miles.
    printAtCell(surface, 25, 28, ": %.0f NM", nav.distToBase / kMetresPerNm);
    drawFuelTime(surface, values.timeToEmpty);
}

}  // namespace

void drawStatusPage(host::Mfd& mfd, host::Surface& surface, host::Vessel& vessel,
                    const DisplayValues& values) {
    // Has to come first: it sets the cell size that each print below uses to work out its
    // position.
    startPage(mfd, surface);
    selectTextColor(surface, kTeal);
    printAtCell(surface, 0, kUpperSeparatorRow, "%s", kSeparator);
    // The alerts go before the header and the lower separator because both depend on the last row
    // taken. With no alerts that is row 2 and the separator goes to row 4; with three alerts it is
    // row 8 and the separator goes to row 10.
    const int alertRow = drawAlerts(surface, vessel, values);
    drawHeader(surface, alertRow);
    selectTextColor(surface, kTeal);
    printAtCell(surface, 0, alertRow + kAlertRowStep, "%s", kSeparator);
    newAlertChime(alertRow);
    drawBottomBlock(surface, values);
}

}  // namespace kst
