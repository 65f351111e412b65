/*
 * Registers the `fly` subcommand, checks its options and flies either one trip in this process or
 * the trips of a file in worker processes. Parsing fills a TripArgs and an Outputs that the
 * callback shares; the callback checks them and passes both to flyOne or flyTrips. Each of these
 * prepares its setups and report first, then flies, prints the result, commits the report and
 * finishes standard output last. The status is 0 when the trips landed on the pad, 1 for another
 * outcome and 2 for an error.
 */
#include "fly/fly_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

#include "common/name_option.h"
#include "common/number_option.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "common/signal_cleanup.h"
#include "fly/html_report.h"
#include "fly/record.h"
#include "fly/report_dir.h"
#include "fly/report.h"
#include "fly/trip.h"
#include "fly/trip_args.h"
#include "fly/trips_file.h"
#include "fly/trips_runner.h"
#include "fly/trip_recording.h"

namespace kst::tools {
namespace {

// What an error says; running out of memory says so in words.
std::string reason(const std::exception& e) {
    // The pointer form of dynamic_cast gives null for another type instead of throwing, so other
    // exceptions fall through to their own text.
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what();
}

// CLI11 writes straight into these fields through the references bound in addFlyCommand. An empty
// string or vector means that the output was not asked for.
struct Outputs {
    bool json = false;
    std::string telemetry;
    // 0 means a row for every frame; checkOneTripOptions compares other values with the frame
    // step.
    double telemetryInterval_s = 0.0;
    std::string mfd;
    std::string trips;
    int jobs = 0;  // 0: every processor
    bool wallClock = true;
    std::string report;
    std::string record;
    std::string effects;
    // Either empty or exactly two strings, the time and the file, because the option is declared
    // with expected(2). saveTime and oneTripSetup index it on the strength of that.
    std::vector<std::string> saveAt;  // --save-at T FILE
};

// --save-at's time: a finite number of seconds, 0 or more.
double saveTime(const std::vector<std::string>& saveAt) {
    const std::optional<double> t = parseNumber(saveAt[0]);
    // The empty optional is tested first, since the other two tests read its value. A NaN would
    // pass the comparison with 0, so isfinite has to refuse it.
    if (!t || !std::isfinite(*t) || *t < 0.0) {
        throw std::runtime_error("--save-at wants a time of 0 s or more and a file, got '" + saveAt[0] + "'");
    }
    return *t;
}

// The one trip of the command line, with the command's outputs.
TripSetup oneTripSetup(const TripArgs& a, const Outputs& out) {
    // The shared flight options come from makeSetup; the lines below add what belongs to a single
    // trip's outputs, so flyTrips does not come through here.
    TripSetup s = makeSetup(a);
    s.telemetryPath = out.telemetry;
    s.telemetryInterval_s = out.telemetryInterval_s;
    s.mfdPath = out.mfd;
    s.recordPath = out.record;
    s.effectsPath = out.effects;
    // Without --save-at the setup keeps its own defaults for the time and the path.
    if (!out.saveAt.empty()) {
        s.saveAt_s = saveTime(out.saveAt);
        s.savePath = out.saveAt[1];
    }
    // Progress is a line rewritten in place, which makes sense on a terminal but would fill a
    // redirected log.
    s.progress = isatty(STDERR_FILENO) != 0;
    return s;
}

// With a list of trips, what applies to one trip only would silently do nothing.
void checkTripsOptions(const CLI::App& fly) {
    // count() tells whether the option was typed, not what it holds, so one typed with its default
    // value is refused as well.
    for (const char* name :
         {"--from", "--to", "--airborne", "--telemetry", "--telemetry-interval", "--mfd", "--record", "--effects", "--save-at"}) {
        if (fly.count(name) > 0) {
            throw std::runtime_error(std::string(name) + " does nothing with --trips (give trips and their options in the file)");
        }
    }
}

// Throws on the first conflict, before any output is opened; the callback turns the exception into
// status 2.
void checkOneTripOptions(const CLI::App& fly, const TripArgs& a, const Outputs& out) {
    if (!a.airborne.empty() && fly.count("--from") > 0) {
        throw std::runtime_error("--from does nothing with --airborne (the trip starts in flight)");
    }
    if (fly.count("--telemetry-interval") > 0 && out.telemetry.empty()) {
        throw std::runtime_error("--telemetry-interval does nothing without --telemetry");
    }
    // Written as a negated range so that NaN, for which each comparison is false, is refused too.
    // With a step of 0.05 s, 0 and 0.05 pass, while 0.02 and -1 are refused.
    if (!(std::isfinite(out.telemetryInterval_s) && out.telemetryInterval_s >= 0.0) ||
        (out.telemetryInterval_s > 0.0 && out.telemetryInterval_s < a.step_s)) {
        std::ostringstream message;
        message << "--telemetry-interval must be 0 (every frame) or at least the frame step (" << a.step_s
                << " s), got " << numberText(out.telemetryInterval_s);
        throw std::runtime_error(message.str());
    }
    // Outputs go in the first list, files that are read in the second. The save file is looked up
    // only when --save-at was given, as saveAt[1] does not exist otherwise.
    refuseSharedPaths({out.telemetry, out.mfd, out.report, out.record, out.effects, out.saveAt.empty() ? "" : out.saveAt[1]},
                      {a.vesselFile, a.worldFile, a.scenario});
}

// Takes the text from printSummary, so the page carries the same summary as the terminal.
std::string summaryText(const TripResult& r) {
    std::ostringstream text;
    printSummary(text, r);
    return text.str();
}

// Each worker records its trip and writes its page; the pages take their names once every
// trip has flown.
TripHooks reportHooks(ReportSet& report) {
    // One slot shared by both hooks: prepare fills it and finish reads it, so prepare must have
    // run for the same trip first. The next prepare destroys the previous recording.
    auto recording = std::make_shared<std::unique_ptr<TripRecording>>();
    TripHooks hooks;
    hooks.prepare = [recording](std::size_t, TripSetup& setup) {
        *recording = std::make_unique<TripRecording>(setup);
        // The setup gets a bare pointer; the slot owns the recording and has to hold it for as
        // long as the trip reports to it.
        setup.observer = recording->get();
    };
    // `report` is captured by reference, so the ReportSet must outlive the hooks. The double
    // dereference goes through the shared slot and then the owner inside it.
    hooks.finish = [recording, &report](std::size_t trip, const Trip& flown, const TripResult& r) {
        report.writePage(trip, tripPageHtml(flown.setup(), r, **recording, summaryText(r)));
    };
    return hooks;
}

// A failure at any stage returns 2. The list is read and the report set up before the first trip
// flies, so a bad line costs no flying time.
int flyTrips(const TripArgs& defaults, const Outputs& out) {
    std::vector<TripSetup> setups;
    std::unique_ptr<ReportSet> report;
    try {
        TripList list = readTrips(out.trips, defaults);
        setups = std::move(list.setups);
        // Trips flown at once would overwrite each other's progress line; the runner is told
        // separately whether standard error is a terminal.
        for (TripSetup& setup : setups) setup.progress = false;
        // The count comes from `setups`, since list.setups has been moved from; list.inputs is
        // untouched by that move.
        if (!out.report.empty()) report = std::make_unique<ReportSet>(out.report, setups.size(), list.inputs);
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << reason(e) << "\n";
        return 2;
    }
    // The option's range starts at 1, so 0 can only be the default and stands for one job per
    // processor.
    const int jobs = out.jobs > 0 ? out.jobs : availableProcessors();
    std::vector<TripRun> runs;
    try {
        // `setups` is given away here and must not be read afterwards. Without a report the hooks
        // stay empty.
        runs = flyTripsInWorkers(std::move(setups), jobs, isatty(STDERR_FILENO) != 0,
                                 report ? reportHooks(*report) : TripHooks{});
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << reason(e) << "\n";
        return 2;
    }
    std::vector<TripResult> results;
    bool failed = false;
    // Goes through all runs before giving up, so that one pass names each failed trip, numbered
    // from 1.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].flown) {
            std::cerr << "kst fly: trip " << i + 1 << ": " << runs[i].error << "\n";
            failed = true;
        }
        results.push_back(runs[i].result);
    }
    // Leaves before the table and before commit: one failed trip means no results printed and no
    // pages put in place.
    if (failed) return 2;
    if (out.json) {
        nlohmann::json j = nlohmann::json::array();
        for (const TripResult& r : results) j.push_back(summaryJson(r));
        std::cout << j.dump(2) << "\n";
    } else {
        printTripsTable(std::cout, results, out.wallClock);
    }
    if (report) {
        try {
            report->commit(results);
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << reason(e) << "\n";
            return 2;
        }
    }
    if (!finishStandardOutput("kst fly")) return 2;
    // One trip with another outcome is enough for status 1. all_of also holds for an empty range.
    const bool allOnPad = std::all_of(results.begin(), results.end(),
                                      [](const TripResult& r) { return r.outcome == Outcome::LandedOnPad; });
    return allOnPad ? 0 : 1;
}

// Answers of the simulated host that the script host cannot be made to give: the record's
// replay may then part from the trip.
void warnUnrecordable(const ScriptRecorder* recording) {
    // A null recorder means there is nothing to warn about. The warning leaves the exit status as
    // it is.
    if (recording == nullptr || recording->unrecordable() == 0) return;
    std::cerr << "kst fly: warning: the record cannot carry " << recording->unrecordable()
              << " answers of the simulated host; the first: " << recording->firstUnrecordable() << "\n";
}

int flyOne(const TripArgs& a, const Outputs& out) {
    // The order of these three matters: locals are destroyed in reverse, so the trip goes before
    // the recording that its setup points to as observer.
    std::unique_ptr<TripRecording> recording;
    std::unique_ptr<OutputFile> report;
    std::unique_ptr<Trip> trip;
    try {
        TripSetup setup = oneTripSetup(a, out);
        if (!out.report.empty()) {
            report = std::make_unique<OutputFile>(out.report);
            // Built, and set as the observer, while `setup` is still whole; the move into the trip
            // comes after. It exists just when `report` does, which is why the later dereference
            // sits under the test of `report`.
            recording = std::make_unique<TripRecording>(setup);
            setup.observer = recording.get();
        }
        trip = std::make_unique<Trip>(std::move(setup));
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << reason(e) << "\n";
        return 2;
    }
    TripResult r;
    // Catches OutputError alone. A bad_alloc passes on to the callback, and the unwinding destroys
    // the trip on the way.
    try {
        r = trip->run();
        // Written before any output takes its name: whatever fails here leaves none.
        if (report) report->write(tripPageHtml(trip->setup(), r, *recording, summaryText(r)));
    } catch (const OutputError& e) {
        trip.reset();  // removes what the other outputs had written
        // On a terminal the cursor may still be on the progress line, so the message starts on a
        // new one.
        std::cerr << (isatty(STDERR_FILENO) != 0 ? "\n" : "") << "kst fly: " << reason(e) << "\n";
        return 2;
    }
    std::string error;
    // Comes before the summary is printed, so a recording that cannot be finished leaves standard
    // output without a result.
    if (!trip->finishRecording(error)) {
        std::cerr << "kst fly: " << error << "\n";
        return 2;
    }
    warnUnrecordable(trip->recording());
    if (out.json) {
        std::cout << summaryJson(r).dump(2) << "\n";
    } else {
        printSummary(std::cout, r);
    }
    if (report) {
        try {
            // The page was written right after the flight; this last step can still fail, and then
            // the status is 2 although the summary is already out.
            report->commit();
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << reason(e) << "\n";
            return 2;
        }
    }
    if (!finishStandardOutput("kst fly")) return 2;
    return r.outcome == Outcome::LandedOnPad ? 0 : 1;
}

}  // namespace

// `status` is captured by reference and written when the command line is parsed, after this
// function has returned, so it must live at least as long as `app` is used.
void addFlyCommand(CLI::App& app, int& status) {
    CLI::App* fly = app.add_subcommand("fly", "Fly a whole trip on the simulated host");
    fly->footer(kNumberSyntaxHelp);
    // Lets CLI11 collect unknown arguments instead of failing on them; the callback hands them to
    // refuseExtras for its own message.
    fly->allow_extras();
    // Shared pointers, because the options keep references to the fields and the callback runs
    // later: the callback's copies keep both objects alive.
    auto args = std::make_shared<TripArgs>();
    auto out = std::make_shared<Outputs>();
    fly->add_option("--from", args->from,
                    "Start base and pad, NAME[:PAD], pads from 0 (the MFD's pad 1 is 0; default \"Cape Canaveral:0\")");
    fly->add_option("--to", args->to,
                    "Destination base and pad, NAME[:PAD], pads from 0 (default Habana:0; with --scenario, in place "
                    "of the destination it selects)");
    const FlightOptions flight = addFlightOptions(*fly, *args);
    // CLI11 would otherwise accept a value on the flag, as in --json=false.
    fly->add_flag("--json", out->json, "Print the summary as JSON")->disable_flag_override();
    fly->add_option("--telemetry", out->telemetry, "Write one CSV row per frame (or per --telemetry-interval)");
    numberOption(fly->add_option(
        "--telemetry-interval", out->telemetryInterval_s,
        "Seconds of simulated time between rows: 0 (every frame, the default) or at least the frame step"));
    fly->add_option("--mfd", out->mfd, "Keep every redrawn display page, as text, in this file");
    CLI::Option* trips = fly->add_option(
        "--trips", out->trips,
        "Fly every trip of this file (FROM TO [options] per line; at most 1000 trips, 100000 lines of at most "
        "4096 bytes); print a table");
    // needs(trips) makes CLI11 refuse --jobs without --trips, so checkOneTripOptions need not look
    // at it.
    wholeNumberOption(fly->add_option("--jobs", out->jobs,
                                      "With --trips: trips flown at once, each in a process of its own "
                                      "(default: one for each processor)"))
        ->check(CLI::Range(1, 1024))
        ->needs(trips);
    // The leading ! makes the flag store false, so giving it clears wallClock.
    fly->add_flag("!--no-wall-clock", out->wallClock,
                  "With --trips: leave out the table's wall-clock speed column, so that runs compare byte for byte")
        ->needs(trips);
    fly->add_option("--record", out->record, "Write the trip as a host script for kst replay (JSON lines)");
    fly->add_option("--effects", out->effects,
                    "Write what the module did to the host, as kst replay logs it (JSON lines)");
    fly->add_option("--report", out->report,
                    "Write the trip as a self-contained HTML page to this file; with --trips, one page per trip "
                    "and index.html into this existing directory");
    fly->add_option("--save-at", out->saveAt,
                    "At this simulated time (s) write the trip as the host saves a scenario (a quicksave) to FILE, "
                    "then fly on; kst fly --scenario FILE resumes it")
        ->expected(2)
        ->type_name("T FILE");
    // get_option throws for a name that is not registered, so these loops must stay below the
    // add_option calls.
    for (const char* place : {"--from", "--to"}) nameOption(fly->get_option(place), "a base needs a name");
    for (const char* output : {"--telemetry", "--mfd", "--record", "--effects", "--report"}) {
        nameOption(fly->get_option(output), "an output file needs a name");
    }
    nameOption(trips, "a trips file needs a name");
    fly->callback([&status, fly, flight, args, out] {
        // Both handlers are installed before any file is opened or worker started, so nothing can
        // be left behind in between.
        cleanUpOnSignal();
        exitOnUncaughtOutOfMemory("kst fly: out of memory\n");
        try {
            refuseExtras(fly->remaining());
            noteGiven(flight, *args);
            // Records whether the places were typed: a default destination must not displace the
            // one a scenario selects, while a typed one does.
            args->fromGiven = fly->count("--from") > 0;
            args->toGiven = fly->count("--to") > 0;
            if (out->trips.empty()) {
                checkOneTripOptions(*fly, *args, *out);
            } else {
                checkTripsOptions(*fly);
            }
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << reason(e) << "\n";
            status = 2;
            return;
        }
        try {
            // Both functions report ordinary errors by their return value; running out of memory
            // during a single flight is what arrives here as an exception.
            status = out->trips.empty() ? flyOne(*args, *out) : flyTrips(*args, *out);
        } catch (const std::bad_alloc&) {
            // By now the trip and its unfinished files are gone, and with them most of the memory.
            std::cerr << (isatty(STDERR_FILENO) != 0 ? "\n" : "") << "kst fly: out of memory\n";
            status = 2;
        }
    });
}

}  // namespace kst::tools
