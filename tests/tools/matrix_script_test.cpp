// scripts/matrix.sh reads the trips table of `kst fly` by its header: its band line and its
// failure table must follow the table as printed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kst_command.h"

namespace kst::testing {
namespace {

namespace fs = std::filesystem;

class MatrixScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        dir_ = fs::path(::testing::TempDir()) / ("kst_matrix_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    CommandRun run(const std::string& trips) {
        const fs::path file = dir_ / "trips.txt";
        std::ofstream(file) << trips;
        return shell("KST=" + kstBinary() + " JOBS=2 MATRIX_TRIPS=" + file.string() + " " +
                     std::string(KST_SOURCE_DIR) + "/scripts/matrix.sh 2>&1");
    }
    fs::path dir_;
};

TEST_F(MatrixScript, CountsEachRunByBandAndListsWhatDidNotLand) {
    // A hop that lands, and a trip cut short at the time limit at every frame rate.
    const CommandRun r = run("\"Cape Canaveral:0\" \"Cape Canaveral:5\"\nKourou:0 Kourou:3 --time-limit 20\n");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* expected : {
             "== 30 frames a second: kst fly --trips ",
             "== 144 frames a second: kst fly --trips ",
             "--step-jitter 0.01\nunder 100 km 1/2; 1 of 2 landed; the shortest not landed: 9.9 km\n",
             "== outcomes that differ from 60 frames a second at 30 frames a second:\n  none\n",
             "== trips that did not land at 60 frames a second:\n#   from",
         }) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
    const std::string failures = r.out.substr(r.out.rfind("m from pad"));
    EXPECT_NE(failures.find("\n2   Kourou:0"), std::string::npos) << failures;
    EXPECT_NE(failures.find("still flying at the time limit"), std::string::npos) << failures;
    EXPECT_EQ(failures.find("Cape Canaveral:5"), std::string::npos) << failures;
}

}  // namespace
}  // namespace kst::testing
