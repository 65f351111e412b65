// XRSound as the scripted host offers it: the export that hands a module its engine, and
// engines that record every call made into them. An engine lasts one simulation, as
// XRSound's own do; a call into the engine of a simulation that has ended (on the real host,
// a call into freed memory) is recorded as "EndedEngineCalled" with the member's name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kst::xrsound {
class Engine;
}

namespace kst::replay {

class ScriptHost;

class ScriptXRSound {
public:
    explicit ScriptXRSound(ScriptHost& host);
    ~ScriptXRSound();
    ScriptXRSound(const ScriptXRSound&) = delete;
    ScriptXRSound& operator=(const ScriptXRSound&) = delete;

    // The add-on's export by name; null for a name it does not export.
    void* exportNamed(const char* name);
    // What the export answers: the module's engine in this simulation (the call recorded).
    xrsound::Engine* engineFor(const char* moduleName);
    void endSimulation();  // every engine handed out so far is destroyed

private:
    class Engine;

    ScriptHost& host_;
    std::vector<std::unique_ptr<Engine>> engines_;  // ended ones stay, to catch late calls
    std::map<std::string, Engine*> current_;
};

}  // namespace kst::replay
