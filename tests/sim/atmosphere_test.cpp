/*
 * Checks the atmosphere model against tabulated values up to 80 km, then its behaviour around and
 * beyond 86 km. Temperature is compared by difference, density and pressure by ratio, because
 * those two fall by several powers of ten over the table.
 */
#include "sim/atmosphere.h"

#include <gtest/gtest.h>

namespace kst::sim {
namespace {

struct StandardRow {
    double altitude_km;
    double temperature_K;
    double density_kgpm3;
    double pressure_Pa;
};

// The host's evaluation of the 1976 standard at mean-radius altitude.
constexpr StandardRow kTable[] = {
    {0, 288.15, 1.2247, 101330}, {1, 281.65, 1.1114, 89880}, {5, 255.68, 0.7363, 54050},
    {10, 223.25, 0.4134, 26500}, {20, 216.65, 0.0889, 5529}, {30, 226.51, 0.0184, 1197},
    {50, 270.65, 1.03e-3, 79.8}, {70, 219.58, 8.28e-5, 5.22}, {80, 198.63, 1.84e-5, 1.05},
};

TEST(Atmosphere, MatchesTheStandardTable) {
    for (const StandardRow& row : kTable) {
        SCOPED_TRACE(row.altitude_km);
        const AtmosphereOutput air = atmosphere({row.altitude_km * 1000.0});
        EXPECT_NEAR(air.temperature_K, row.temperature_K, 0.01);
        // The table gives three to five significant figures.
        EXPECT_NEAR(air.density_kgpm3 / row.density_kgpm3, 1.0, 5e-3);
        // The 0.5 % tolerance leaves room for the table's rounding: 1.05 Pa may be off by 0.005,
        // which is 0.48 %.
        EXPECT_NEAR(air.pressure_Pa / row.pressure_Pa, 1.0, 5e-3);
    }
}

TEST(Atmosphere, SpeedOfSoundAndTailAboveTheStandard) {
    EXPECT_NEAR(atmosphere({0}).speedOfSound_mps, 340.21, 0.01);  // √(1.4 · 286.91 · 288.15)
    const AtmosphereOutput top = atmosphere({86000});
    const AtmosphereOutput above = atmosphere({100000});
    EXPECT_NEAR(above.temperature_K, top.temperature_K, 1e-9);
    // Temperature holds above 86 km while density keeps falling, to under a tenth within 14 km,
    // without reaching zero.
    EXPECT_LT(above.density_kgpm3, top.density_kgpm3 * 0.1);
    EXPECT_GT(above.density_kgpm3, 0.0);
    // Continuous across the top of the standard.
    EXPECT_NEAR(atmosphere({86001}).pressure_Pa / top.pressure_Pa, 1.0, 1e-3);
}

}  // namespace
}  // namespace kst::sim
