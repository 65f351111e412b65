// Output files: written under a .part and renamed only when whole; special files and links
// written through; one file never serves as two outputs or as an output and an input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/output_file.h"
#include "scratch_dir.h"

namespace kst::tools {
namespace {

namespace fs = std::filesystem;

// Drives output files through real paths in a scratch directory and looks at what the file system
// holds before the commit, after it, and when the object dies without one. Failures are checked
// through the text of the exception, and FIFOs, devices and links through what stays in their
// place. The tests that open a device for writing first require the FIFO check to pass. The last
// test covers the check that compares the paths of outputs and inputs before anything is opened.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
    fs::path scratch(const std::string& name) const { return scratch_ / name; }

    // Whether a FIFO of the test's own is written in place, not renamed over. Tests check this
    // before they hand a device of the machine's to an output, so that a fault cannot replace it.
    bool fifoWrittenInPlace() const {
        const fs::path fifo = scratch("out.fifo");
        // mkfifo fails on a name that exists, so a leftover from an earlier call has to go first.
        fs::remove(fifo);
        if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
        std::string read;
        // Opening a FIFO for writing blocks until someone opens it for reading, so the reader
        // needs its own thread. It returns once the last writer has closed.
        std::thread reader([&] {
            std::ifstream in(fifo);
            read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        try {
            OutputFile out(fifo.string());
            out.write("through");
            out.commit();
        } catch (const OutputError&) {
        }
        // If the output threw before it opened the FIFO, the reader is still blocked in its own
        // open and join would hang. Opening the write end and closing it again lets the reader
        // through to an end of file. With no reader left, the non-blocking open fails at once and
        // there is nothing to close.
        if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        reader.join();
        // `read` belongs to the reader thread until the join, so it is compared only here.
        return fs::is_fifo(fifo) && !fs::exists(fifo.string() + ".part") && read == "through";
    }

private:
    kst::testing::ScratchDir scratch_;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(OutputFiles, TakesItsNameOnlyWhenCommitted) {
    const fs::path path = scratch("out.txt");
    std::ofstream(path) << "old";
    {
        OutputFile out(path.string());
        out.write("new");
        EXPECT_EQ(contents(path), "old") << "the old file stands until the new one is whole";
        EXPECT_TRUE(fs::exists(path.string() + ".part"));
        out.commit();
    }
    EXPECT_EQ(contents(path), "new");
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    {
        // No commit before the scope ends: the destructor alone has to drop the .part and leave
        // "new" in place.
        OutputFile out(path.string());
        out.write("cut short");
    }
    EXPECT_EQ(contents(path), "new") << "an abandoned output leaves the old file";
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
}

TEST_F(OutputFiles, FailuresNameTheFileAndTheReason) {
    struct Case {
        std::string path;
        const char* reason;
    };
    // Joining an empty name gives the scratch directory itself with a trailing slash, a path that
    // exists but cannot be opened as a file.
    const Case cases[] = {
        {scratch("").string(), "Is a directory"},
        {scratch("missing/out.txt").string(), "No such file or directory"},
        {"", "needs a name"},
    };
    for (const Case& c : cases) {
        try {
            OutputFile out(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const OutputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // An empty path leaves nothing to quote, so only the reason is checked for it.
            if (!c.path.empty()) {
                EXPECT_NE(std::string(e.what()).find("'" + c.path + "'"), std::string::npos) << e.what();
            }
        }
    }
    ASSERT_TRUE(fifoWrittenInPlace());
    OutputFile full("/dev/full");
    try {
        full.write("x");  // sits in the buffer: the failure shows at the commit
        full.commit();
        ADD_FAILURE() << "a write to /dev/full was taken";
    } catch (const OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '/dev/full': No space left on device");
    }
}

TEST_F(OutputFiles, SpecialFilesAndLinksAreWrittenThrough) {
    ASSERT_TRUE(fifoWrittenInPlace());
    {
        OutputFile out("/dev/null");
        out.write("gone");
        out.commit();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists("/dev/null.part"));

    const fs::path target = scratch("target.txt"), link = scratch("link.txt"), dangling = scratch("dangling.txt");
    std::ofstream(target) << "old";
    fs::remove(link);
    fs::create_symlink(target, link);
    fs::remove(dangling);
    // The link's target does not exist yet: writing through the link has to create created.txt and
    // leave the link a link.
    fs::create_symlink(scratch("created.txt"), dangling);
    for (const fs::path& name : {link, dangling}) {
        OutputFile out(name.string());
        out.write("through");
        out.commit();
        EXPECT_TRUE(fs::is_symlink(name)) << name;
        EXPECT_EQ(contents(name), "through") << name;
    }
}

TEST_F(OutputFiles, SharedPathsAreRefused) {
    const fs::path a = scratch("a.txt"), b = scratch("b.txt"), input = scratch("in.json"), link = scratch("in-link");
    std::ofstream(input) << "{}";
    fs::remove(link);
    fs::create_symlink(input, link);
    // With a.txt absent there is no inode to compare, so the cases that spell it two ways can be
    // refused only by comparing the paths themselves.
    fs::remove(a);
    const std::string sameA = (a.parent_path() / "." / "a.txt").string();
    struct Case {
        std::vector<std::string> outputs, inputs;
        bool refused;
    };
    // Empty strings stand for outputs or inputs that were not asked for. The second case has one
    // on each side, and they must not count as a shared path.
    const Case cases[] = {
        {{a.string(), b.string()}, {input.string()}, false},
        {{a.string(), "", b.string()}, {"", input.string()}, false},
        {{a.string(), a.string()}, {}, true},
        {{a.string(), sameA}, {}, true},                 // a name not yet taken, spelt two ways
        {{a.string()}, {sameA}, true},
        {{input.string()}, {input.string()}, true},
        {{link.string()}, {input.string()}, true},       // the same file by device and inode
        {{"/dev/null", "/dev/null"}, {}, false},         // nothing to interleave
    };
    for (const Case& c : cases) {
        bool refused = false;
        try {
            refuseSharedPaths(c.outputs, c.inputs);
        } catch (const OutputError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.outputs.front() << " / " << c.outputs.size() << " outputs";
    }
}

}  // namespace
}  // namespace kst::tools
