/*
 * Steps one shared stage number through a flight so that triggers called frame after frame sound
 * an announcement only once per stage. Some triggers set the stage outright, whatever it was; the
 * others go through advance, which plays and moves on only from its expected stage. A missed stage
 * therefore keeps the later announcements silent.
 */
#include "sound/announce.h"

#include "state/autopilot_state.h"
#include "sound/cues.h"

namespace kst {
namespace {

constexpr bool kGated = true;
constexpr bool kUngated = false;

void setStage(int stage) { autopilot.announceStage = stage; }

// Plays `slot` once and moves from `fromStage` to `toStage`; gated triggers also need the
// announcements switched on.
void advance(int fromStage, bool gated, int slot, int toStage) {
    // Leaving before the stage moves keeps the announcement pending: switched on later, it still
    // plays if the stage has not changed.
    if (gated && autopilot.stewardessOn == 0) return;
    if (autopilot.announceStage != fromStage) return;
    playWave(slot, kPlayOnce, kFullVolume, 0);
    setStage(toStage);
}

}  // namespace

void announceDisengaged() { setStage(0); }
void announceLiftoffLow() { setStage(1); }
void announceBoarding() { advance(1, kGated, kSlotBoarding, 2); }
void announceShortTrip() { setStage(6); }
void announceCruiseStart() { setStage(3); }
void announceWelcome() { advance(3, kGated, kSlotWelcome, 4); }
void announceDescentEnd() { setStage(6); }
void announceNearBase() { advance(4, kUngated, kSlotChime, 6); }
void announceCapDescent() { advance(6, kGated, kSlotCapDescent, 7); }
void announceBeforeLanding() { advance(7, kGated, kSlotBeforeLanding, 8); }
void announceFinalChime() { advance(8, kUngated, kSlotChime, 9); }
void announceAfterLanding() { advance(9, kUngated, kSlotAfterLanding, 0); }

}  // namespace kst
