// The host's MFD around the module's own: the host creates, draws, keys and destroys a
// HostMfd, which hands each call on to the module's instance.
#pragma once

#include "host/host.h"
#include "host/win/orbiter_api.h"
#include "host/win/win_host.h"

namespace kst::win {

class HostMfd final : public MFD {
public:
    // Takes ownership of both: the module's instance and the vessel it was made for.
    HostMfd(VESSEL* vessel, WinVessel* moduleVessel, host::Mfd* instance);
    ~HostMfd() override;
    HostMfd(const HostMfd&) = delete;
    HostMfd& operator=(const HostMfd&) = delete;

    void Update(HDC hDC) override;
    bool ConsumeKeyBuffered(DWORD key) override;
    bool ConsumeKeyImmediate(char* kstate) override;
    bool ConsumeButton(int bt, int event) override;
    char* ButtonLabel(int bt) override;
    int ButtonMenu(const MFDBUTTONMENU** menu) const override;
    void WriteStatus(FILEHANDLE scn) const override;
    void ReadStatus(FILEHANDLE scn) override;
    void StoreStatus() const override;
    void RecallStatus() override;

private:
    WinVessel* moduleVessel_;
    host::Mfd* instance_;
};

// Registers the module's mode with the host, behind the binding's own message procedure.
int registerMode(const host::MfdModeSpec& spec);

}  // namespace kst::win
