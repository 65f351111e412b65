// Navigation figures: where the selected base and pad lie, how the vessel moves, and the
// glide and timing figures built from these; plus the unit conversions and the three control
// laws several modes share. Figures are taken afresh every frame and every redraw.
#pragma once

#include <optional>

#include "host/host.h"

namespace kst {

constexpr double kPi = 3.14159265358979;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kKnotsFactor = 0.539956803;  // km/h to knots
constexpr double kKmPerNm = 1.85318;
constexpr double kMetresPerNm = 1853.18;
constexpr double kEarthRadiusForApoapsisAlt = 6371000.0;

// Orbit limiters: cruise and descent cut the main engine beyond these distances from the
// planet's centre, and the status page reports them as active.
constexpr double kPeriapsisLimit_m = 4000000.0;
constexpr double kApoapsisLimit_m = 6451000.0;

// Below one per cent of the tank the cruise and the descent hand over to the emergency landing.
constexpr double kEmergencyFuelFraction = 0.01;

struct NavSnapshot {
    bool baseFound = false;    // the host has a base at `baseticker`
    bool padFound = false;     // ... and that base has a pad at `padticker`
    double distToBase = 0.0;   // m, straight line to the base's reference point
    double groundSpeed = 0.0;  // m/s, horizontal part of the horizon airspeed
    double vsi = 0.0;          // m/s, positive up
    double sidewaysSpeed = 0.0;  // m/s, x of the horizon airspeed
    double forwardSpeed = 0.0;   // m/s, z of the horizon airspeed
    double heading = 0.0;      // degrees, of the focus object
    double padLng = 0.0;       // radians
    double padLat = 0.0;
    double vesselLng = 0.0;    // radians, of the focus object
    double vesselLat = 0.0;
    double pitch = 0.0;        // degrees
    double bank = 0.0;         // degrees
    double altitude = 0.0;     // m
    host::Vec3 ang_vel;        // rad/s: x pitch rate, y yaw rate
    double apoapsisDist = 0.0;   // m from the planet's centre
    double periapsisDist = 0.0;
    double bearing = 0.0;      // degrees 0..360, course to the pad
};

// Vessel queries go to `vessel`; heading and equatorial position come from the focus object.
NavSnapshot takeNavSnapshot(host::Vessel& vessel, int baseticker, int padticker);

// The course from (vesselLng, vesselLat) to (padLng, padLat), degrees clockwise from north.
double bearingToPad(double vesselLng, double vesselLat, double padLng, double padLat);

// std::cos(latitude), taken from the cosines the last bearing kept when the latitude is the
// vessel's or the pad's of that bearing (the same figure: the descent's distance to the pad
// asks for both every frame, right after the snapshot).
double latitudeCosine(double latitude);

// Derived figures, each formed in its own order of operations.
double Gliderate(const NavSnapshot& nav);      // altitude / distToBase
double Glidedistance(const NavSnapshot& nav);  // km
double distKm(const NavSnapshot& nav);
double chaseGS(const NavSnapshot& nav);
double cutoffTime(const NavSnapshot& nav);     // minutes, less a speed term
double ETA(const NavSnapshot& nav);            // s
double longitudeOffset(const NavSnapshot& nav);  // padLng - vesselLng in (-pi, pi], radians
double latitudeOffset(const NavSnapshot& nav);   // padLat - vesselLat, radians
double speedcheck(const NavSnapshot& nav);     // micro-radians
double apoapsisALT(const NavSnapshot& nav);    // km
double fuelFraction(const host::Vessel& vessel);
double timeToEmpty(const host::Vessel& vessel);  // s
double knots(const host::Vessel& vessel);        // true airspeed
double YawSlipAngle(const host::Vessel& vessel); // degrees

double toKnots(double metresPerSecond);
double toFeet(double metres);
double toFeetPerMinute(double metresPerSecond);

// An angle taken into (-180, 180] degrees, or (-pi, pi] radians: the short way round.
double wrapDegrees(double angle_deg);
double wrapRadians(double angle_rad);

// Shared laws. bearingTurn commands yaw towards `bearing`; with a capture band it reports
// capture (and commands nothing) when the heading lies within the band.
bool bearingTurn(host::Vessel& vessel, const NavSnapshot& nav, std::optional<double> band);
void headingErrorYaw(host::Vessel& vessel, const NavSnapshot& nav);
void aileronLaw(host::Vessel& vessel, const NavSnapshot& nav, double gain);

}  // namespace kst
