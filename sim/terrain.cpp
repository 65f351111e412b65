#include "sim/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "sim/earth.h"

namespace kst::sim {
namespace {

Eigen::Vector3d unitVector(double longitude, double latitude) { return surfacePoint(longitude, latitude, 1.0); }

double surfaceDistance_m(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
    return kEarthRadius_m * std::atan2(a.cross(b).norm(), a.dot(b));
}

// 1 at 0, 0 at 1, level at both ends: a smoothstep, whose steepest slope is 1.5 over its width.
double fall(double x) {
    const double y = 1.0 - std::clamp(x, 0.0, 1.0);
    return y * y * (3.0 - 2.0 * y);
}
constexpr double kFallSteepest = 1.5;

// The most a world may ask of a base's elevation, for a first cheap look at a pair.
constexpr double kHighestBase_m = 9000.0;

struct BaseExtent {
    std::vector<Eigen::Vector3d> points;  // reference point and pads, unit vectors
    double radius_m = 0.0;                // of the farthest pad from the reference point
};

BaseExtent extentOf(const Base& b) {
    BaseExtent e;
    e.points.push_back(unitVector(b.longitude, b.latitude));
    for (const Pad& pad : b.pads) {
        e.points.push_back(unitVector(pad.longitude, pad.latitude));
        e.radius_m = std::max(e.radius_m, surfaceDistance_m(e.points.front(), e.points.back()));
    }
    return e;
}

double nearest_m(const BaseExtent& a, const BaseExtent& b) {
    double nearest = HUGE_VAL;
    for (const Eigen::Vector3d& p : a.points) {
        for (const Eigen::Vector3d& q : b.points) nearest = std::min(nearest, surfaceDistance_m(p, q));
    }
    return nearest;
}

double neededApart_m(double elevationDifference_m) {
    return 2.0 * Terrain::kPlateauMargin_m + elevationDifference_m / Terrain::kMaxSlope;
}

std::string km(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km", metres / 1000.0);
    return text;
}

std::string metres(double value) {
    std::ostringstream text;
    text << value << " m";
    return text.str();
}

}  // namespace

void checkBasesStandApart(const std::vector<Base>& bases, const std::string& world) {
    std::vector<BaseExtent> extents;
    extents.reserve(bases.size());
    for (const Base& b : bases) extents.push_back(extentOf(b));
    for (std::size_t i = 0; i < bases.size(); ++i) {
        for (std::size_t j = i + 1; j < bases.size(); ++j) {
            const double difference_m = std::fabs(bases[i].elevation_m - bases[j].elevation_m);
            if (difference_m == 0.0) continue;
            // Far enough apart whatever their elevations: one dot product decides most pairs.
            const double bound = (neededApart_m(kHighestBase_m) + extents[i].radius_m + extents[j].radius_m) /
                                 kEarthRadius_m;
            if (bound < kPi && extents[i].points.front().dot(extents[j].points.front()) < std::cos(bound)) continue;
            const double apart_m = nearest_m(extents[i], extents[j]);
            const double needed_m = neededApart_m(difference_m);
            if (apart_m >= needed_m) continue;
            throw std::runtime_error(world + ": bases '" + bases[i].name + "' (" + metres(bases[i].elevation_m) +
                                     ") and '" + bases[j].name + "' (" + metres(bases[j].elevation_m) + ") are " +
                                     km(apart_m) + " apart; bases " + metres(difference_m) +
                                     " apart in elevation need " + km(needed_m) +
                                     " between their pads (each stands on flat ground " +
                                     km(Terrain::kPlateauMargin_m) + " around, and the ground between climbs at most " +
                                     metres(Terrain::kMaxSlope * 1000.0) + " a kilometre)");
        }
    }
}

Terrain::Terrain(const std::vector<Base>& bases) {
    double highest_m = 0.0;
    for (const Base& b : bases) highest_m = std::max(highest_m, b.elevation_m);
    flat_ = highest_m <= 0.0;
    if (flat_) return;
    checkBasesStandApart(bases, "the world");
    for (const Base& b : bases) {
        Plateau p;
        p.elevation_m = b.elevation_m;
        p.skirt_m = kFallSteepest * b.elevation_m / kMaxSlope;
        p.points.push_back(unitVector(b.longitude, b.latitude));
        double farthest_m = 0.0;
        for (const Pad& pad : b.pads) {
            p.points.push_back(unitVector(pad.longitude, pad.latitude));
            farthest_m = std::max(farthest_m, surfaceDistance_m(p.points.front(), p.points.back()));
        }
        // Farther out neither its skirt nor its slope cap can be below the highest ground.
        const double reach_m = farthest_m + kPlateauMargin_m + std::max(p.skirt_m, highest_m / kMaxSlope);
        p.cosReach = reach_m / kEarthRadius_m < kPi ? std::cos(reach_m / kEarthRadius_m) : -1.0;
        plateaus_.push_back(std::move(p));
    }
}

// The cosine of the angle to a plateau from a position's own unit vector and from the one its
// longitude and latitude give differ by some 1e-15.
constexpr double kReachCosineMargin = 1e-9;

bool Terrain::beyondEveryPlateau(const Eigen::Vector3d& earthFixed_m, double radius_m) const {
    for (const Plateau& p : plateaus_) {
        if (earthFixed_m.dot(p.points.front()) >= (p.cosReach - kReachCosineMargin) * radius_m) return false;
    }
    return true;
}

double Terrain::elevation_m(double longitude, double latitude) const {
    if (flat_) return 0.0;
    const Eigen::Vector3d here = unitVector(longitude, latitude);
    double skirts_m = 0.0;    // the highest skirt
    double cap_m = HUGE_VAL;  // the lowest slope rising from a plateau
    for (const Plateau& p : plateaus_) {
        if (here.dot(p.points.front()) < p.cosReach) continue;
        // The nearest point has the largest cosine; only its distance is worked out.
        const Eigen::Vector3d* nearest = &p.points.front();
        double nearestCosine = here.dot(*nearest);
        for (const Eigen::Vector3d& point : p.points) {
            const double cosine = here.dot(point);
            if (cosine > nearestCosine) {
                nearest = &point;
                nearestCosine = cosine;
            }
        }
        const double nearest_m = surfaceDistance_m(here, *nearest);
        const double beyond_m = std::max(0.0, nearest_m - kPlateauMargin_m);
        if (p.skirt_m > 0.0) skirts_m = std::max(skirts_m, p.elevation_m * fall(beyond_m / p.skirt_m));
        cap_m = std::min(cap_m, p.elevation_m + kMaxSlope * beyond_m);
    }
    return std::min(skirts_m, cap_m);
}

}  // namespace kst::sim
