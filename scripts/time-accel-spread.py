#!/usr/bin/env python3
"""How far the default trip's figures spread under time acceleration when the start changes by
a hair: the trip flown from start headings within half a degree of north (the real host's
flights start at heading 0), at 1x, at 10x for the whole trip and at 10x in the cruise only, on
the mean-radius ground and the 2016 host generation, as the real host's flights in
../shared/real-host-flights/ were flown. Prints, per setting, the least, the median and the
greatest touchdown time (after the key), propellant used, descent (from its start to the base
heading capture) and distance at rest.

    scripts/time-accel-spread.py [kst fly options]

KST names the binary (default build/release/tools/kst).
"""
import json
import os
import statistics
import subprocess
import sys

HEADINGS = ["0", "0.0001", "0.0003", "0.001", "0.002", "0.003", "0.005", "0.01", "0.02", "0.03",
            "0.05", "0.1", "0.2", "0.3", "0.5", "-0.001", "-0.01", "-0.1", "359.99", "359.9"]
SETTINGS = [("1x", "1"), ("10x whole trip", "10"), ("10x in the cruise", "10@cruise,1@descent")]


def first_start(modes, number):
    return next((m["start_s"] for m in modes if m["mode"] == number), float("nan"))


def fly(kst, accel, heading, extra):
    out = subprocess.run([kst, "fly", "--flat", "--host", "2016", "--time-accel", accel, "--heading", heading,
                          "--json", *extra], capture_output=True, text=True)
    if out.returncode > 1:
        sys.exit(f"time-accel-spread.py: kst fly failed: {out.stderr.strip()}")
    d = json.loads(out.stdout)
    landed = d["outcome"] == "landed on the pad"
    touchdown = (d.get("touchdown") or {}).get("time_s", float("nan"))
    descent = first_start(d["modes"], 6) - first_start(d["modes"], 4)
    rest = d.get("rest_distance_from_pad_m")
    return landed, touchdown, d["propellant_used_kg"], descent, float("nan") if rest is None else rest


def spread(values, digits=1):
    return " ".join(f"{v:7.{digits}f}" for v in (min(values), statistics.median(values), max(values)))


def main():
    kst = os.environ.get("KST", "build/release/tools/kst")
    extra = sys.argv[1:]
    print(f"{len(HEADINGS)} start headings from -0.1 to 0.5 degrees; least, median, greatest")
    print(f"{'':18} {'landed':>6}  {'touchdown s':^23}  {'propellant kg':^23}  {'descent s':^23}  {'at rest m':^23}")
    for name, accel in SETTINGS:
        runs = [fly(kst, accel, h, extra) for h in HEADINGS]
        columns = list(zip(*runs))
        print(f"{name:18} {sum(columns[0]):3}/{len(runs):<2}  " + "  ".join(spread(c) for c in columns[1:4]) +
              "  " + spread(columns[4], 2))


if __name__ == "__main__":
    main()
