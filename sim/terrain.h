// The ground under the vessel. This stands in for the host's elevation data, which ships
// with its planet textures: each base stands on a plateau at its own elevation, wide enough
// for every pad and the reference point with a margin, whose edge falls on a smooth skirt to
// the mean radius. Where bases lie a few tens of kilometres apart their skirts overlap and the
// higher ground wins; slopes rising from each plateau at the steepest gradient cap it, so that
// a lower base next to a higher one keeps its plateau flat and the ground between them runs
// continuously from one to the other. Bases whose flat ground would meet at different
// elevations are refused (checkBasesStandApart): a pad always stands on the ground a vessel
// lands on.
#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>

#include "sim/bases.h"

namespace kst::sim {

class Terrain {
public:
    // Flat ground this far beyond every pad and reference point.
    static constexpr double kPlateauMargin_m = 10000.0;
    // The steepest slope anywhere, rise over run.
    static constexpr double kMaxSlope = 0.03;

    Terrain() = default;  // the mean-radius sphere everywhere
    // Throws as checkBasesStandApart does.
    explicit Terrain(const std::vector<Base>& bases);

    // Height of the ground above the mean radius at a longitude and latitude (radians).
    double elevation_m(double longitude, double latitude) const;
    // Whether an Earth-fixed point (radius_m from the centre) lies beyond every plateau's reach
    // by more than rounding could cross: elevation_m is 0 there, and its trigonometry is spared.
    bool beyondEveryPlateau(const Eigen::Vector3d& earthFixed_m, double radius_m) const;
    bool flat() const { return flat_; }

private:
    struct Plateau {
        double elevation_m = 0.0;
        double skirt_m = 0.0;                 // width over which the ground falls to 0
        std::vector<Eigen::Vector3d> points;  // unit vectors: reference point and pads
        double cosReach = 1.0;                // beyond this angle from the reference point: no say
    };
    std::vector<Plateau> plateaus_;
    bool flat_ = true;
};

// Each base's flat ground reaches kPlateauMargin_m beyond its pads and reference point, and the
// ground between two bases climbs at most kMaxSlope: two bases at different elevations need
// twice the margin plus the climb between their nearest points, or the lower one's ground
// would cut into the higher one's and leave its pads in the air. Throws std::runtime_error
// naming `world`, both bases, their elevations, how far apart they are and how far they need
// to be.
void checkBasesStandApart(const std::vector<Base>& bases, const std::string& world);

}  // namespace kst::sim
