#include "fly/scenario_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/line_reader.h"
#include "common/number_text.h"

namespace kst::tools {
namespace {

constexpr std::size_t kMaxLineBytes = 4096;
constexpr int kMaxLines = 100000;
// Julian dates of the modified Julian day's origin and of the epoch J2000.
constexpr double kMjdOrigin_jd = 2400000.5;
constexpr double kJ2000_jd = 2451545.0;
constexpr double kJulianYear_days = 365.25;

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::pair<std::string, std::string> split(const std::string& line) { return scenarioLabel(line); }

// The host's own blocks and the line that ends each; any other BEGIN_<NAME> is a plug-in's,
// ended by END.
const std::map<std::string, std::string>& hostBlocks() {
    static const std::map<std::string, std::string> blocks{
        {"DESC", "END_DESC"},   {"HYPERDESC", "END_HYPERDESC"}, {"ENVIRONMENT", "END_ENVIRONMENT"},
        {"FOCUS", "END_FOCUS"}, {"CAMERA", "END_CAMERA"},       {"HUD", "END_HUD"},
        {"PANEL", "END_PANEL"}, {"VC", "END_VC"},               {"MFD", "END_MFD"},
        {"SHIPS", "END_SHIPS"}};
    return blocks;
}

class Reader {
public:
    explicit Reader(const std::string& path) { file_.path = path; }

    ScenarioFile read(std::istream& in) {
        std::string text;
        for (int number = 1;; ++number) {
            try {
                if (!readLine(in, text, kMaxLineBytes)) break;
            } catch (const InputError& e) {
                throw scenarioError(file_, number, e.what());
            }
            if (number > kMaxLines) throw scenarioError(file_, number, "more than 100000 lines");
            if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            lines_.push_back({number, text});
        }
        while (next_ < lines_.size()) topLevel(lines_[next_++]);
        return std::move(file_);
    }

private:
    // The lines up to the one that ends the block opened at `open`, which is consumed.
    std::vector<ScenarioLine> block(const ScenarioLine& open, const std::set<std::string>& ends) {
        std::vector<ScenarioLine> inside;
        while (next_ < lines_.size()) {
            const ScenarioLine& line = lines_[next_++];
            if (ends.count(upper(trimmed(line.text))) > 0) return inside;
            inside.push_back(line);
        }
        throw scenarioError(file_, open.number, "'" + trimmed(open.text) + "' has no " + *ends.begin());
    }

    void ignore(int line, const std::string& what) {
        if (!named_.insert(what).second) return;
        file_.ignored.push_back({line, what});
    }

    void topLevel(const ScenarioLine& line) {
        const auto [word, rest] = split(line.text);
        if (word.empty()) return;
        const std::string label = upper(word);
        if (label.rfind("BEGIN_", 0) != 0) {
            ignore(line.number, word);
            return;
        }
        const std::string name = word.substr(6);
        const auto known = hostBlocks().find(upper(name));
        if (known == hostBlocks().end()) {
            file_.moduleBlocks.push_back({line.number, name, block(line, {"END", "END_" + upper(name)})});
            return;
        }
        std::vector<ScenarioLine> inside = block(line, {known->second});
        const std::string kind = known->first;
        if (kind == "DESC" || kind == "HYPERDESC") return;  // the launchpad's text
        if (kind == "ENVIRONMENT") return environment(inside);
        if (kind == "FOCUS") return focus(inside);
        if (kind == "SHIPS") return ships(inside);
        if (kind == "MFD") return mfd(line, rest, inside);
        if (kind == "PANEL") file_.panel = true;
        if (kind == "VC") file_.virtualCockpit = true;
        if (kind == "CAMERA" || kind == "HUD") ignore(line.number, word + " block");
    }

    double number(const ScenarioLine& line, const std::string& text, const std::string& what) {
        const std::optional<double> value = parseNumber(text);
        if (!value || !std::isfinite(*value)) {
            throw scenarioError(file_, line.number, what + " wants a number, got '" + text + "'");
        }
        return *value;
    }

    void environment(const std::vector<ScenarioLine>& inside) {
        for (const ScenarioLine& line : inside) {
            const auto [word, rest] = split(line.text);
            const std::string label = upper(word);
            if (label.empty()) continue;
            if (label == "SYSTEM") {
                if (rest != "Sol") throw scenarioError(file_, line.number, "the simulated host has only the Sol system");
            } else if (label == "DATE") {
                date(line, rest);
            } else {
                ignore(line.number, word);
            }
        }
    }

    void date(const ScenarioLine& line, const std::string& rest) {
        const auto [scale, value] = split(rest);
        const std::string s = upper(scale);
        const double v = number(line, value, "Date " + scale);
        if (s == "MJD") {
            file_.mjd = v;
        } else if (s == "JD") {
            file_.mjd = v - kMjdOrigin_jd;
        } else if (s == "JE") {
            file_.mjd = kJ2000_jd + (v - 2000.0) * kJulianYear_days - kMjdOrigin_jd;
        } else {
            throw scenarioError(file_, line.number, "Date wants MJD, JD or JE, got '" + rest + "'");
        }
    }

    void focus(const std::vector<ScenarioLine>& inside) {
        for (const ScenarioLine& line : inside) {
            const auto [word, rest] = split(line.text);
            if (word.empty()) continue;
            if (upper(word) == "SHIP") {
                if (rest.empty()) throw scenarioError(file_, line.number, "Ship wants a vessel's name");
                file_.focus = rest;
                file_.focusLine = line.number;
            } else {
                ignore(line.number, word);
            }
        }
    }

    void ships(const std::vector<ScenarioLine>& inside) {
        for (std::size_t i = 0; i < inside.size(); ++i) {
            const ScenarioLine& head = inside[i];
            const std::string t = trimmed(head.text);
            if (t.empty()) continue;
            const std::size_t colon = t.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == t.size()) {
                throw scenarioError(file_, head.number, "a vessel starts with NAME:CLASS, got '" + t + "'");
            }
            ScenarioVessel v{head.number, t.substr(0, colon), t.substr(colon + 1), {}};
            for (++i;; ++i) {
                if (i == inside.size()) throw scenarioError(file_, head.number, "vessel '" + v.name + "' has no END");
                if (upper(trimmed(inside[i].text)) == "END") break;
                v.lines.push_back(inside[i]);
            }
            file_.vessels.push_back(std::move(v));
        }
    }

    // TYPE on the first line, then for a user mode MODE on the very next one, then the
    // mode's own lines.
    void mfd(const ScenarioLine& open, const std::string& position, const std::vector<ScenarioLine>& inside) {
        ScenarioMfd m{open.number, position, "", "", {}};
        std::size_t i = 0;
        while (i < inside.size() && trimmed(inside[i].text).empty()) ++i;
        if (i < inside.size() && upper(split(inside[i].text).first) == "TYPE") m.type = split(inside[i++].text).second;
        if (upper(m.type) == "USER" && i < inside.size() && upper(split(inside[i].text).first) == "MODE") {
            m.mode = split(inside[i++].text).second;
        }
        m.modeLines.assign(inside.begin() + static_cast<std::ptrdiff_t>(i), inside.end());
        file_.mfds.push_back(std::move(m));
    }

    ScenarioFile file_;
    std::vector<ScenarioLine> lines_;
    std::size_t next_ = 0;
    std::set<std::string> named_;
};

}  // namespace

std::pair<std::string, std::string> scenarioLabel(const std::string& line) {
    const std::string t = trimmed(line);
    const std::size_t blank = t.find_first_of(" \t");
    if (blank == std::string::npos) return {t, ""};
    return {t.substr(0, blank), trimmed(t.substr(blank))};
}

bool sameScenarioWord(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

std::runtime_error scenarioError(const ScenarioFile& file, int line, const std::string& what) {
    return std::runtime_error(file.path + ":" + std::to_string(line) + ": " + what);
}

ScenarioFile readScenario(std::istream& in, const std::string& path) { return Reader(path).read(in); }

ScenarioFile readScenarioFile(const std::string& path) {
    std::ifstream in;
    openInput(in, path, "scenario file");
    return readScenario(in, path);
}

}  // namespace kst::tools
