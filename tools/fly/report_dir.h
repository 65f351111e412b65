// The pages of a list of trips and their index, in one directory (`kst fly --trips FILE
// --report DIR`). The run holds the directory for itself: a second run on it is refused
// while the first writes. Each worker writes its trip's page under a name of this run's own
// (NAME.PID.part); commit writes the index and then gives every file its name, so that the
// directory never holds an index of this run over pages of another, nor pages without their
// index. Anything unfinished is removed on failure and on a terminating signal. Every
// failure throws OutputError naming the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "fly/trip_result.h"

namespace kst::tools {

class ReportSet {
public:
    // Refuses DIR unless it is an existing directory that no other run is writing, and a
    // page or index name that is one of `inputs`, naming both.
    ReportSet(const std::string& dir, std::size_t trips, const std::vector<std::string>& inputs);
    ~ReportSet();
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    static std::string pageName(std::size_t trip);  // trip-01.html for the first
    // Writes the trip's page whole, under its unfinished name; in the worker that flew it.
    void writePage(std::size_t trip, const std::string& html);
    void commit(const std::vector<TripResult>& results);

private:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    int lock_ = -1;  // the directory, locked for this run
    std::vector<std::unique_ptr<RemovedOnSignal>> pages_;
    std::unique_ptr<RemovedOnSignal> index_;
};

}  // namespace kst::tools
