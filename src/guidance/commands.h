// Every control level the module gives the host goes through these. A level that is NaN
// (an undefined figure, such as a glide distance with neither sink nor ground speed) is
// dropped for the frame; infinite levels pass, since the host limits them.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/host.h"
#include "state/autopilot_state.h"

namespace kst::cmd {

inline void setEngineLevel(host::Vessel& v, int engine, double level) {
    if (!std::isnan(level)) v.setEngineLevel(engine, level);
}
inline void incEngineLevel(host::Vessel& v, int engine, double delta) {
    if (!std::isnan(delta)) v.incEngineLevel(engine, delta);
}
inline void setThrusterGroupLevel(host::Vessel& v, int group, double level) {
    if (!std::isnan(level)) v.setThrusterGroupLevel(group, level);
}
inline void incThrusterGroupLevel(host::Vessel& v, int group, double delta) {
    if (!std::isnan(delta)) v.incThrusterGroupLevel(group, delta);
}
// The level is kept as the host keeps it (limited to -1..1) for a save.
inline void setControlSurfaceLevel(host::Vessel& v, int surface, double level) {
    if (std::isnan(level)) return;
    v.setControlSurfaceLevel(surface, level);
    if (surface >= 0 && surface < kSurfaceTypes) {
        commandedSurfaceLevel[static_cast<std::size_t>(surface)] = std::clamp(level, -1.0, 1.0);
    }
}
inline void setAttitudeRotLevel(host::Vessel& v, int axis, double level) {
    if (!std::isnan(level)) v.setAttitudeRotLevel(axis, level);
}
inline void setAttitudeLinLevel(host::Vessel& v, int axis, double level) {
    if (!std::isnan(level)) v.setAttitudeLinLevel(axis, level);
}

}  // namespace kst::cmd
