#include "sim/atmosphere.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kst::sim {
namespace {

// Layer bases in geopotential kilometres with their base temperature and lapse rate.
struct Layer {
    double base_km;
    double temperature_K;
    double lapse_Kpkm;
};
constexpr std::array<Layer, 7> kLayers{{
    {0.0, 288.15, -6.5},
    {11.0, 216.65, 0.0},
    {20.0, 216.65, 1.0},
    {32.0, 228.65, 2.8},
    {47.0, 270.65, 0.0},
    {51.0, 270.65, -2.8},
    {71.0, 214.65, -2.0},
}};
constexpr double kTopGeometric_m = 86000.0;
constexpr double kEarthRadiusForGeopotential_m = 6356766.0;
constexpr double kSeaLevelPressure_Pa = 101325.0;
constexpr double kSeaLevelTemperature_K = 288.15;
// The host's figures: density at sea level, gas constant and heat capacity ratio.
constexpr double kSeaLevelDensity_kgpm3 = 1.2247;
constexpr double kGasConstant_JpkgK = 286.91;
constexpr double kHeatCapacityRatio = 1.4;
// g0·M0/R* of the standard, per kilometre of geopotential height.
constexpr double kHydrostatic_Kpkm = 9.80665 * 0.0289644 / 8.31432 * 1000.0;

double geopotential_km(double geometric_m) {
    return kEarthRadiusForGeopotential_m * geometric_m /
           (kEarthRadiusForGeopotential_m + geometric_m) / 1000.0;
}

// The exponent of a layer's pressure ratio where its temperature changes with height (the
// same figure as when divided out at each call, but once).
constexpr double exponentOf(const Layer& layer) {
    return layer.lapse_Kpkm == 0.0 ? 0.0 : kHydrostatic_Kpkm / layer.lapse_Kpkm;
}
constexpr std::array<double, kLayers.size()> kExponents = [] {
    std::array<double, kLayers.size()> exponents{};
    for (std::size_t i = 0; i < kLayers.size(); ++i) exponents[i] = exponentOf(kLayers[i]);
    return exponents;
}();

// Pressure ratio across layer i from its base up to `top_km`.
double layerPressureRatio(std::size_t i, double top_km) {
    const Layer& layer = kLayers[i];
    const double dh = top_km - layer.base_km;
    if (layer.lapse_Kpkm == 0.0) return std::exp(-kHydrostatic_Kpkm * dh / layer.temperature_K);
    const double t = layer.temperature_K + layer.lapse_Kpkm * dh;
    return std::pow(layer.temperature_K / t, kExponents[i]);
}

struct TemperaturePressure {
    double temperature_K;
    double pressure_Pa;
};

// The pressure at each layer's base, the product of the ratios of the layers below in
// their order, worked out once.
using LayerPressures = std::array<double, kLayers.size()>;

LayerPressures layerBasePressures() {
    LayerPressures out{};
    double pressure = kSeaLevelPressure_Pa;
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
        out[i] = pressure;
        if (i + 1 < kLayers.size()) pressure *= layerPressureRatio(i, kLayers[i + 1].base_km);
    }
    return out;
}

TemperaturePressure standard(double geometric_m) {
    static const LayerPressures basePressure_Pa = layerBasePressures();
    const double h_km = geopotential_km(geometric_m);
    std::size_t i = 0;
    while (i + 1 < kLayers.size() && h_km >= kLayers[i + 1].base_km) ++i;
    const Layer& layer = kLayers[i];
    return {layer.temperature_K + layer.lapse_Kpkm * (h_km - layer.base_km),
            basePressure_Pa[i] * layerPressureRatio(i, h_km)};
}

}  // namespace

AtmosphereOutput atmosphere(const AtmosphereInput& in) {
    const double altitude_m = std::max(in.altitude_m, 0.0);
    TemperaturePressure tp;
    if (altitude_m <= kTopGeometric_m) {
        tp = standard(altitude_m);
    } else {
        // Above the standard's top the air keeps its top temperature and thins with the
        // scale height of that temperature.
        const TemperaturePressure top = standard(kTopGeometric_m);
        const double scaleHeight_m = kGasConstant_JpkgK * top.temperature_K / 9.80665;
        tp = {top.temperature_K, top.pressure_Pa * std::exp(-(altitude_m - kTopGeometric_m) / scaleHeight_m)};
    }
    // Density as the host forms it: scaled from its sea-level density.
    const double density = kSeaLevelDensity_kgpm3 * (tp.pressure_Pa / kSeaLevelPressure_Pa) *
                           (kSeaLevelTemperature_K / tp.temperature_K);
    return {tp.temperature_K, tp.pressure_Pa, density,
            std::sqrt(kHeatCapacityRatio * kGasConstant_JpkgK * tp.temperature_K)};
}

}  // namespace kst::sim
