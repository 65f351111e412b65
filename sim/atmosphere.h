// US Standard Atmosphere 1976 up to 86 km, an isothermal exponential tail above.
#pragma once

namespace kst::sim {

struct AtmosphereInput {
    double altitude_m;  // geometric, above the mean radius
};

struct AtmosphereOutput {
    double temperature_K;
    double pressure_Pa;
    double density_kgpm3;
    double speedOfSound_mps;
};

AtmosphereOutput atmosphere(const AtmosphereInput& in);

}  // namespace kst::sim
