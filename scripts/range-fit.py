#!/usr/bin/env python3
"""The range warning against the trips it is meant for: flies every trip that starts on a pad
in bench/trips.txt and bench/pairs.txt (kst fly --json, one process a trip), then prints

1. the least share of the vessel's mass that the landed trips of each length had burnt
   (propellant used over the mass at the engage): at each length, the least any landed trip
   of that length or longer burnt, so that the table (with its margin, to put in the module:
   src/guidance/engage_check.cpp, kShareNeeded) never rises above a trip that landed;
2. how the module's warning (as it stands in the build) did: trips warned that landed anyway,
   trips warned that did not land, and trips not warned that did not land, per file;
3. the same for lighter loads than the tables fly, which the fit has not seen: four trips with
   the main tank 15 % to 60 % full.

Usage: scripts/range-fit.py [kst binary]   (default build/release/tools/kst; JOBS processes)"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KST = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/tools/kst")
FILES = ["bench/trips.txt", "bench/pairs.txt"]
LOAD_TRIPS = [("Edwards:0", "Vandenberg:0"), ("Cape Canaveral:0", "Habana:0"),
              ("Cape Canaveral:0", "Wallops Island:0"), ("Cape Canaveral:0", "Kourou:0")]
LOADS = ["0.15", "0.2", "0.25", "0.3", "0.4", "0.5", "0.6"]
# The table sits this far below the least share a landed trip burnt: a load under it is
# plainly short.
MARGIN = 0.95
CLOSE_SHARE = 0.01


def trips(path):
    """(line, arguments) of each trip in the file that starts on a pad."""
    for line in open(os.path.join(ROOT, path), encoding="utf-8"):
        words = shlex.split(line, comments=True)
        if len(words) < 2 or words[0] == "airborne" or "--airborne" in words:
            continue
        if words[0].startswith("--"):  # a scenario's trip names no FROM and TO
            yield line.strip(), words
            continue
        yield line.strip(), ["--from", words[0], "--to", words[1]] + words[2:]


def fly(path, args):
    # Vessel and world files are named relative to the trips file.
    out = subprocess.run([KST, "fly", "--json"] + args, cwd=os.path.join(ROOT, os.path.dirname(path)),
                         capture_output=True, text=True)
    if out.returncode > 1:
        raise SystemExit("kst fly %s failed: %s" % (" ".join(args), out.stderr.strip()))
    return json.loads(out.stdout)


def main():
    jobs = int(os.environ.get("JOBS", os.cpu_count() or 1))
    runs = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path in FILES:
            for line, args in trips(path):
                runs.append((path, line, pool.submit(fly, path, args)))
        loads = [(a, b, load, pool.submit(fly, "bench/trips.txt", ["--from", a, "--to", b, "--propellant", "0:" + load]))
                 for a, b in LOAD_TRIPS for load in LOADS]
    results = [(path, line, f.result()) for path, line, f in runs]

    landed = [r for _, _, r in results if r["outcome"] == "landed on the pad"]
    needs = sorted((r["trip_distance_m"] / 1000, r["propellant_used_kg"] / r["engage"]["mass_kg"]) for r in landed)
    # The lower envelope: at each landed trip's length, the least share any landed trip of
    # that length or longer burnt. Its corners, joined by straight lines, lie at or below it.
    corners = []
    least = float("inf")
    for km, share in reversed(needs):
        if share < least - 0.002:
            corners.append((km, share))
            least = share
    corners.reverse()
    # Of corners at one length, the lower: a line from it passes below the higher one's step.
    corners = [c for k, c in enumerate(corners) if k == 0 or c[0] != corners[k - 1][0]]
    # Fewer corners: a straight line from one kept corner to the next that passes at or below
    # every corner between, and within CLOSE_SHARE of it, stays below the envelope and near it.
    kept = [corners[0]]
    i = 0
    while i < len(corners) - 1:
        j = len(corners) - 1
        while j > i + 1:
            (d0, s0), (d1, s1) = corners[i], corners[j]
            line = [s0 if d1 == d0 else s0 + (d - d0) / (d1 - d0) * (s1 - s0) for d, _ in corners[i + 1:j]]
            gaps = [s - at for (_, s), at in zip(corners[i + 1:j], line)]
            if all(-1e-12 <= gap <= CLOSE_SHARE for gap in gaps):
                break
            j -= 1
        kept.append(corners[j])
        i = j
    corners = kept
    print("1. The least share of the vessel's mass that landed trips of at least these lengths burnt")
    print("   (%d landed of %d trips flown from a pad), and the table with a margin of %.0f %%:"
          % (len(landed), len(results), (1 - MARGIN) * 100))
    for km, share in corners:
        print("   %8.1f km  %.4f  -> {%.1f, %.3f}," % (km, share, km, share * MARGIN))
    print("\n2. The module's range warning (before the engage) against the outcome")
    for path in FILES:
        mine = [(line, r) for p, line, r in results if p == path and r["outcome"] != "not engaged"]
        warned = [(l, r) for l, r in mine if "range_warning" in r]
        warned_landed = [(l, r) for l, r in warned if r["outcome"] == "landed on the pad"]
        missed = [(l, r) for l, r in mine if "range_warning" not in r and r["outcome"] != "landed on the pad"]
        refused = sum(1 for p, _, r in results if p == path and r["outcome"] == "not engaged")
        print("   %s: %d trips engaged on a pad (%d not engaged); warned %d, of them landed %d; "
              "not warned and not landed %d" % (path, len(mine), refused, len(warned), len(warned_landed), len(missed)))
        for label, rows in (("warned but landed", warned_landed), ("missed (not warned, did not land)", missed)):
            for line, r in rows:
                w = r.get("range_warning")
                print("     %s: %s (%.0f km%s): %s" % (label, line, r["trip_distance_m"] / 1000,
                      ", range %.0f km" % w["range_km"] if w else "", r.get("why", r["outcome"])))

    print("\n3. Lighter loads (main tank 15-60 % full): trip, load, share, warning, outcome")
    counts = {"warned landed": 0, "warned not landed": 0, "missed": 0, "landed": 0}
    for a, b, load, f in loads:
        r = f.result()
        w = r.get("range_warning")
        landed_here = r["outcome"] == "landed on the pad"
        key = ("warned landed" if landed_here else "warned not landed") if w else ("landed" if landed_here else "missed")
        counts[key] += 1
        print("   %-18s -> %-18s %5.0f km  main %-4s  share %.3f  %-22s %s" % (
            a, b, r["trip_distance_m"] / 1000, load, r["engage"]["hover_propellant_kg"] / r["engage"]["mass_kg"],
            "warned: %.0f km" % w["range_km"] if w else "not warned", r["outcome"]))
    print("   %d trips: warned %d, of them landed %d; not warned and not landed %d" % (
        len(loads), counts["warned landed"] + counts["warned not landed"], counts["warned landed"], counts["missed"]))


if __name__ == "__main__":
    main()
