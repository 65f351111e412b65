#include "guidance/gear.h"

#include <algorithm>
#include <cmath>

namespace kst {
namespace {

// A vessel stands level on its wheels: their points lie this close to one height. The hull
// points a vessel rests on with its gear up are not level (on the stock vessel they lie
// 0.7 m apart in height, its wheels' three at one).
constexpr double kLevelStance_m = 0.05;
// Three points that span less than this (m²) span no triangle.
constexpr double kLeastSpan_m2 = 0.01;

double spanArea_m2(const host::Vec3& a, const host::Vec3& b, const host::Vec3& c) {
    const host::Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const host::Vec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    const host::Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

}  // namespace

GearReading readGear(const host::Vessel& vessel) {
    host::Vec3 a, b, c;
    vessel.touchdownPoints(a, b, c);
    if (!(spanArea_m2(a, b, c) >= kLeastSpan_m2)) return GearReading::Unknown;
    const double spread_m = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
    return spread_m <= kLevelStance_m ? GearReading::Down : GearReading::NotDown;
}

}  // namespace kst
