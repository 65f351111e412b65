// Cabin announcement sequence. Its whole state is `autopilot.announceStage`; the flight modes
// call these triggers at fixed points of their frames, after testing the flight condition
// named beside each. A trigger tests the stage (and, where marked, `stewardessOn`), plays its
// slot once at full volume and moves the stage on.
#pragma once

namespace kst {

void announceDisengaged();      // mode 0, every frame: stage 0
void announceLiftoffLow();      // mode 1, below 20 m: stage 1
void announceBoarding();        // mode 1, 20 m and up: stage 1 -> 2 with slot 3 (gated)
void announceShortTrip();       // mode 2, base nearer than 20 km: stage 6
void announceCruiseStart();     // mode 2, heading captured: stage 3
void announceWelcome();         // mode 3, at or below 3000 ft: stage 3 -> 4 with slot 4 (gated)
void announceDescentEnd();      // mode 4, ground speed below 10 m/s: stage 6
void announceNearBase();        // mode 4, within 20 km: stage 4 -> 6 with slot 9
void announceCapDescent();      // mode 6, every frame: stage 6 -> 7 with slot 5 (gated)
void announceBeforeLanding();   // mode 9, early in the frame: stage 7 -> 8 with slot 6 (gated)
void announceFinalChime();      // mode 9, cleared above 190 m: stage 8 -> 9 with slot 9
void announceAfterLanding();    // mode 9, cleared 20 m to 180 m: stage 9 -> 0 with slot 7

}  // namespace kst
