// The module's host interface over the real host's binary interface: a vessel, a GDI drawing
// surface and the host's global functions, each a thin translation onto orbiter_api.h.
#pragma once

#include "host/host.h"
#include "host/win/orbiter_api.h"

namespace kst::win {

// A view of one host vessel that holds nothing but a pointer to it. Each method calls the host at
// once, so the wrapper is usable only while that vessel exists. It is used in two ways: WinHost
// keeps one and re-aims it, while each HostMfd owns one made for its display.
class WinVessel final : public host::Vessel {
public:
    // Null is accepted, as WinHost's focus_ starts that way, but a real vessel must be bound
    // before any other method is called.
    explicit WinVessel(VESSEL* vessel) : v_(vessel) {}
    // Changes the target in place: pointers to this wrapper stay valid but speak for the new
    // vessel from then on.
    void bind(VESSEL* vessel) { v_ = vessel; }

    double heightAboveGround() const override;
    double airspeed() const override;
    host::Vec3 horizonAirspeed() const override;
    host::Vec3 angularVelocity() const override;
    double pitch() const override;
    double bank() const override;
    double angleOfAttack() const override;
    double slipAngle() const override;
    host::Vec3 relativePosition(host::ObjectHandle object) const override;
    double apoapsisDistance() const override;
    double periapsisDistance() const override;
    // The total for the vessel, whereas groupThrusterPropellant looks at the single tank behind
    // one thruster.
    double propellantMass() const override;
    double maxFuelMass() const override;
    double propellantFlowRate() const override;
    bool groundContact() const override;
    bool navmodeActive(int mode) const override;
    int navReceiverChannel(int receiver) const override;
    double engineLevel(int engine) const override;
    double thrusterGroupLevel(int group) const override;
    double controlSurfaceLevel(int surface) const override;
    double mass() const override;
    host::Vec3 weight() const override;
    // In the three queries below, index runs from 0 to this count less one. Any other index gives
    // zero thrust, a zero direction or zero propellant, not an error.
    int groupThrusterCount(int group) const override;
    double groupThrusterMaxThrust(int group, int index) const override;
    host::Vec3 groupThrusterDirection(int group, int index) const override;
    double groupThrusterPropellant(int group, int index) const override;
    void touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const override;

    // The set calls replace a level and the inc calls add to it: from 0.4, setting 0.1 gives 0.1,
    // while incrementing by 0.1 gives 0.5.
    void setEngineLevel(int engine, double level) override;
    void incEngineLevel(int engine, double delta) override;
    void setThrusterGroupLevel(int group, double level) override;
    void incThrusterGroupLevel(int group, double delta) override;
    void setControlSurfaceLevel(int surface, double level) override;
    void setAttitudeRotLevel(int axis, double level) override;
    void setAttitudeLinLevel(int axis, double level) override;
    void activateNavmode(int mode) override;
    void deactivateNavmode(int mode) override;
    void setHoverHoldAltitude(double target_m, bool aboveGround) override;
    void setNavReceiver(int receiver, int channel) override;

private:
    // The group queries that take an index get their handle here, so the range check stands in one
    // place.
    THRUSTER_HANDLE groupThruster(int group, int index) const;  // null for an index it lacks

    // Borrowed from the host and never deleted here.
    VESSEL* v_;
};

// The device context the host hands to MFD::Update.
class GdiSurface final : public host::Surface {
public:
    // The context is borrowed and not released. HostMfd::Update builds a surface on its stack for
    // each drawing, so no reference to one may be kept after the drawing ends.
    explicit GdiSurface(HDC dc) : dc_(dc) {}
    void setTextAlign(host::TextAlign align) override;
    host::Point moveTo(int x, int y) override;
    void setBackgroundMode(host::BackgroundMode mode) override;
    void setTextColour(host::Colour colour) override;
    void textOut(int x, int y, const char* text, int length) override;
    int textLength(const char* text) const override;

private:
    HDC dc_;
};

// Forwards to the host's global functions and keeps no state of its own but focus_.
class WinHost final : public host::Host {
public:
    host::ObjectHandle objectByName(const char* name) override;
    int baseCount(host::ObjectHandle planet) override;
    host::ObjectHandle baseByIndex(host::ObjectHandle planet, int index) override;
    void objectName(host::ObjectHandle object, char* buffer, int size) override;
    int basePadCount(host::ObjectHandle base) override;
    bool basePadEquPos(host::ObjectHandle base, int pad, double* longitude, double* latitude,
                       double* radius) override;
    bool basePadStatus(host::ObjectHandle base, int pad, int* status) override;
    host::NavHandle basePadNav(host::ObjectHandle base, int pad) override;
    float navFrequency(host::NavHandle nav) override;
    int navChannel(host::NavHandle nav) override;
    double simTime() override;
    double timeAcceleration() override;
    void setTimeAcceleration(double factor) override;
    // The wrapper returned belongs to this object: callers must not delete it, and should ask
    // again rather than keep it, since the focus can move.
    host::Vessel* focusVessel() override;
    host::ObjectHandle focusObject() override;
    bool heading(host::ObjectHandle object, double* heading) override;
    bool focusEquPos(double* longitude, double* latitude, double* radius) override;
    int registerMfdMode(const host::MfdModeSpec& spec) override;
    bool unregisterMfdMode(int modeId) override;
    void writeScenarioLine(void* scenario, const char* line) override;
    // Call it repeatedly to walk through a scenario block, until it returns null.
    const char* readScenarioLine(void* scenario) override;
    void writeLog(const char* line) override;

private:
    WinVessel focus_{nullptr};  // re-pointed at the host's focus vessel on every query
};

}  // namespace kst::win
