// The module's state in the host's scenario files: its own block, written at a save and read
// at a load, and the MFD's lines, which name the page shown. A block that cannot be trusted
// leaves the autopilot off, with one line in the host's log saying why.
#pragma once

namespace kst {

void saveModuleState(void* scenario);
void loadModuleState(void* scenario);

// The MFD's own lines: `PAGE STATUS` or `PAGE DATA`. Reading goes up to and with END_MFD.
void writeMfdLines(void* scenario);
void readMfdLines(void* scenario);

}  // namespace kst
