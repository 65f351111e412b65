/*
 * Writes a run's trip pages and index so that they take their final names together. The
 * constructor checks the names and locks the directory, writePage fills a page under its
 * unfinished name, and commit writes the index, removes the old one and renames the pages, the
 * index last. The RemovedOnSignal objects hold the unfinished paths until keep is called after a
 * rename. Pages must have been written before commit, which renames one for each trip given to the
 * constructor.
 */
#include "fly/report_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fly/html_report.h"

namespace kst::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIndexName = "index.html";

// The name a file of this run is written under until commit.
std::string unfinishedName(const std::string& path) { return path + "." + std::to_string(::getpid()) + ".part"; }

// Writes `text` to `unfinished` and makes sure it is on the disk; messages name `shown`.
void writeWhole(const std::string& unfinished, const std::string& text, const std::string& shown) {
    // O_NOFOLLOW makes the open fail if the name is a symbolic link.
    const int fd = ::open(unfinished.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw OutputError(cannotWrite(shown, errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported for it.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw OutputError(cannotWrite(shown, error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        // Kept before close, which may set errno again.
        const int error = errno;
        ::close(fd);
        throw OutputError(cannotWrite(shown, error));
    }
    if (::close(fd) != 0) throw OutputError(cannotWrite(shown, errno));
}

void rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) throw OutputError(cannotWrite(to, errno));
}

}  // namespace

ReportSet::ReportSet(const std::string& dir, std::size_t trips, const std::vector<std::string>& inputs) : dir_(dir) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        throw OutputError("--report with --trips wants an existing directory, '" + dir + "' is not one");
    }
    std::vector<std::string> names{path(kIndexName)};
    for (std::size_t i = 0; i < trips; ++i) names.push_back(path(pageName(i)));
    refuseSharedPaths(names, inputs);

    // The lock goes with the open directory: whoever ends the run, however, ends it too.
    lock_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) throw OutputError(cannotWrite(dir, errno));
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(lock_);
        if (reason == EWOULDBLOCK) {
            throw OutputError("report directory '" + dir +
                              "' is being written by another kst fly run; wait for it or choose another directory");
        }
        throw OutputError(cannotWrite(dir, reason));
    }
    index_ = std::make_unique<RemovedOnSignal>(unfinishedName(names.front()));
    for (std::size_t i = 0; i < trips; ++i) {
        // names holds the index first, so page i is at i + 1.
        pages_.push_back(std::make_unique<RemovedOnSignal>(unfinishedName(names[i + 1])));
    }
}

ReportSet::~ReportSet() {
    pages_.clear();  // removes what was not given its name
    // The lock is released only after this, so another run cannot enter while files are being
    // removed.
    index_.reset();
    ::close(lock_);
}

std::string ReportSet::pageName(std::size_t trip) {
    char name[32];
    // Trip 0 gives trip-01.html; the hundredth trip widens to trip-100.html.
    std::snprintf(name, sizeof name, "trip-%02zu.html", trip + 1);
    return name;
}

void ReportSet::writePage(std::size_t trip, const std::string& html) {
    writeWhole(pages_.at(trip)->path(), html, path(pageName(trip)));
}

void ReportSet::commit(const std::vector<TripResult>& results) {
    std::vector<IndexEntry> entries;
    // results must be in trip order, because the position alone picks the page to link.
    for (std::size_t i = 0; i < results.size(); ++i) entries.push_back({results[i], pageName(i)});
    const std::string index = path(kIndexName);
    // Written before the old index goes, so a failure here leaves that one in place.
    writeWhole(index_->path(), indexPageHtml(entries), index);
    // An index left from an earlier run would list this run's pages as its own.
    if (std::remove(index.c_str()) != 0 && errno != ENOENT) throw OutputError(cannotWrite(index, errno));
    std::size_t named = 0;
    try {
        for (; named < pages_.size(); ++named) {
            rename(pages_[named]->path(), path(pageName(named)));
            pages_[named]->keep();
        }
        // Last, so the index appears only once every page has its name.
        rename(index_->path(), index);
        index_->keep();
    } catch (const OutputError&) {
        // No set of pages without its index.
        for (std::size_t i = 0; i < named; ++i) std::remove(path(pageName(i)).c_str());
        throw;
    }
}

}  // namespace kst::tools
