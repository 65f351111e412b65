// The records of a saved trip and of the trip resumed from its save: kst replay of each prints
// the trip's effect log, the save's oapiWriteLine lines and the resume's load included.
#include <gtest/gtest.h>

#include <string>

#include "kst_command.h"
#include "scratch_dir.h"

namespace kst::testing {
namespace {

// The error output is merged in, so a failed run's message reaches the checks, and a replay that
// writes a warning no longer equals its effect log.
CommandRun kst(const std::string& args) { return shell(kstBinary() + " " + args + " 2>&1"); }

TEST(ResumeRecord, TheSaveAndTheResumedTripReplayAsRecorded) {
    if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
    ScratchDir dir;
    // The base name has a blank and goes through the shell, hence the single quotes.
    const std::string hop = "--from 'Cape Canaveral:0' --to 'Cape Canaveral:5' ";
    const std::string saved = (dir / "saved.scn").string();
    // Order matters: this run writes saved.scn, which the next one loads, so its status is
    // asserted before going on.
    const CommandRun save = kst("fly " + hop + "--save-at 120 " + saved + " --record " + (dir / "save.jsonl").string() +
                                " --effects " + (dir / "save.effects").string());
    ASSERT_EQ(save.status, 0) << save.out;
    const CommandRun resume = kst("fly --scenario " + saved + " --flight-model easy --refuel-on-pad off --record " +
                                  (dir / "resume.jsonl").string() + " --effects " + (dir / "resume.effects").string());
    ASSERT_EQ(resume.status, 0) << resume.out;
    EXPECT_NE(resume.out.find("Outcome: landed on the pad"), std::string::npos) << resume.out;
    // The names are the stems of the files written above, so one loop finds both records and their
    // logs.
    for (const char* name : {"save", "resume"}) {
        SCOPED_TRACE(name);
        const std::string record = (dir / (std::string(name) + ".jsonl")).string();
        const CommandRun replay = kst("replay " + record);
        EXPECT_EQ(replay.out, readFile(dir / (std::string(name) + ".effects")));
    }
    const std::string saveRecord = readFile(dir / "save.jsonl"), resumeRecord = readFile(dir / "resume.jsonl");
    EXPECT_NE(saveRecord.find("{\"save\":true}"), std::string::npos);
    // The recorded line keeps its two leading blanks, and the search needs them, as does the one
    // for the load.
    EXPECT_NE(readFile(dir / "save.effects").find("\"call\": \"oapiWriteLine\", \"args\": [\"  APmasterOnOff 1\"]"),
              std::string::npos);
    EXPECT_NE(resumeRecord.find("{\"load\":[\"  VERSION 1\""), std::string::npos);
}

}  // namespace
}  // namespace kst::testing
