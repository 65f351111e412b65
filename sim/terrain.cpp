#include "sim/terrain.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

Terrain::Terrain(const std::vector<Base>& bases) {
    double highest_m = 0.0;
    for (const Base& b : bases) highest_m = std::max(highest_m, b.elevation_m);
    flat_ = highest_m <= 0.0;
    if (flat_) return;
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

double Terrain::elevation_m(double longitude, double latitude) const {
    if (flat_) return 0.0;
    const Eigen::Vector3d here = unitVector(longitude, latitude);
    double skirts_m = 0.0;    // the highest skirt
    double cap_m = HUGE_VAL;  // the lowest slope rising from a plateau
    for (const Plateau& p : plateaus_) {
        if (here.dot(p.points.front()) < p.cosReach) continue;
        // The nearest point has the largest cosine; only its distance is worked out.
        const Eigen::Vector3d* nearest = &p.points.front();
        for (const Eigen::Vector3d& point : p.points) {
            if (here.dot(point) > here.dot(*nearest)) nearest = &point;
        }
        const double nearest_m = surfaceDistance_m(here, *nearest);
        const double beyond_m = std::max(0.0, nearest_m - kPlateauMargin_m);
        if (p.skirt_m > 0.0) skirts_m = std::max(skirts_m, p.elevation_m * fall(beyond_m / p.skirt_m));
        cap_m = std::min(cap_m, p.elevation_m + kMaxSlope * beyond_m);
    }
    return std::min(skirts_m, cap_m);
}

}  // namespace kst::sim
