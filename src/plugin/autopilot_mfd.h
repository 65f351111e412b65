// The MFD mode "KST": one instance per open display. It holds nothing of its own; every
// instance shows and changes the module-wide autopilot record.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "plugin/keys.h"

namespace kst {

constexpr const char* kModeName = "KST";
constexpr unsigned kModeSelectKey = key::G;

class AutopilotMFD final : public host::Mfd {
public:
    AutopilotMFD(int width, int height, host::Vessel* vessel);
    ~AutopilotMFD() override;

    void update(host::Surface& surface) override;
    bool consumeKeyBuffered(unsigned key) override;
};

// The mode's message procedure: a new instance for message 1, nothing for any other.
host::Mfd* autopilotMessageProc(unsigned message, unsigned ignored, std::uint32_t sizeWord,
                                host::Vessel* vessel);

}  // namespace kst
