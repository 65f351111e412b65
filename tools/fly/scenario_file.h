// A host scenario file as the host's reader splits it: the environment's date, the focus
// ship, the vessels, the MFD blocks, the cockpit blocks and the plug-ins' own blocks. Lines
// are kept as written (with their numbers) where a module reads them: the MFD mode's lines
// and a plug-in's block go to the module as they stand.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kst::tools {

struct ScenarioLine {
    int number = 0;
    std::string text;  // without the line end; leading blanks kept
};

struct ScenarioVessel {
    int line = 0;             // of its NAME:CLASS line
    std::string name, className;
    std::vector<ScenarioLine> lines;  // up to its END
};

// BEGIN_MFD POSITION ... END_MFD.
struct ScenarioMfd {
    int line = 0;
    std::string position;  // Left, Right, or a number
    std::string type;      // the TYPE line's word: User for a plug-in's mode
    std::string mode;      // the MODE line's name, for TYPE User
    std::vector<ScenarioLine> modeLines;  // after the MODE line: the mode's own
};

// BEGIN_<NAME> ... END of a plug-in (BEGIN_KST for this module).
struct ScenarioModuleBlock {
    int line = 0;
    std::string name;
    std::vector<ScenarioLine> lines;
};

// A line or block the simulated host does not model, named once by its label.
struct ScenarioIgnored {
    int line = 0;
    std::string what;
};

struct ScenarioFile {
    std::string path;
    std::optional<double> mjd;  // the environment's date, MJD (Date MJD, JD or JE)
    std::string focus;          // the focus ship's name; empty: the first vessel
    int focusLine = 0;
    std::vector<ScenarioVessel> vessels;
    std::vector<ScenarioMfd> mfds;
    bool panel = false;  // a BEGIN_PANEL block: the host opens the 2D panel
    bool virtualCockpit = false;  // a BEGIN_VC block: the virtual cockpit
    std::vector<ScenarioModuleBlock> moduleBlocks;
    std::vector<ScenarioIgnored> ignored;  // in file order, each label once
};

// Reads the file; throws std::runtime_error "FILE:LINE: ..." for a block left open, a
// date or focus line that does not parse, or a vessel line that is not NAME:CLASS.
ScenarioFile readScenarioFile(const std::string& path);
// The same for a file already open; `path` names it in the errors.
ScenarioFile readScenario(std::istream& in, const std::string& path);

// A line's first word and what follows it, blanks around each dropped.
std::pair<std::string, std::string> scenarioLabel(const std::string& line);
// Labels and names are matched without case, as the host matches them.
bool sameScenarioWord(const std::string& a, const std::string& b);

// The error of a line of the file, as "FILE:LINE: what".
std::runtime_error scenarioError(const ScenarioFile& file, int line, const std::string& what);

}  // namespace kst::tools
