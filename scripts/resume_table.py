"""The resume table of scripts/resume-table.sh (which sets its environment)."""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

KST = os.environ["KST_BIN"]
TRIPS = os.environ["RESUME_TRIPS"]
FRACTIONS = [float(f) for f in os.environ["RESUME_AT"].split()]
JOBS = int(os.environ["JOBS"])
EXTRA = sys.argv[1:]
# What a resumed trip must keep of the uninterrupted one.
MAX_TOUCHDOWN_M = 1.0
MAX_SINK_MPS = 0.1
MAX_FLIGHT_S = 1.0
# Options that place or load the vessel at its start: a saved scenario says all of them.
START_OPTIONS = {"--from", "--to", "--airborne", "--heading", "--propellant", "--mode"}


def trips():
    """(row in the trips file, name, arguments) of each trip that starts from a place."""
    base = os.path.dirname(os.path.abspath(TRIPS))
    row = 0
    for line in open(TRIPS):
        words = shlex.split(line, comments=True)
        if not words:
            continue
        row += 1
        if words[0].startswith("--"):
            continue  # a trip of --scenario starts from a scenario already: the bench's are never engaged
        start, to, options = words[0], words[1], words[2:]
        name = f"{start} -> {to}" + (" " + " ".join(options) if options else "")  # paths as the file writes them
        for i, w in enumerate(options):
            if w in ("--vessel", "--world") and i + 1 < len(options):
                options[i + 1] = os.path.normpath(os.path.join(base, options[i + 1]))
        args = ([] if start == "airborne" else ["--from", start]) + ["--to", to] + options
        yield row, name, args


def fly(args):
    run = subprocess.run([KST, "fly", "--json", *args], capture_output=True, text=True)
    if run.returncode > 1:
        raise RuntimeError(f"kst fly {' '.join(args)}: {run.stderr.strip()}")
    return json.loads(run.stdout)


def resume_options(args):
    """The trip's options a resumed run keeps: the vessel, the host, the world, the pilot."""
    kept, i = [], 0
    while i < len(args):
        w = args[i]
        takes_value = i + 1 < len(args) and not args[i + 1].startswith("--")
        if w in START_OPTIONS:
            i += 2 if takes_value else 1
            continue
        kept.append(w)
        if takes_value and w != "--flat":
            kept.append(args[i + 1])
            i += 1
        i += 1
    # kst fly's own trips fly the easy model and refuel nowhere; a scenario's default is the
    # complex model with the refuel on.
    if "--vessel" not in kept and "--flight-model" not in kept:
        kept += ["--flight-model", "easy"]
    return kept + ["--refuel-on-pad", "off"]


def touchdown(r):
    t = r.get("touchdown")
    return (t["distance_from_pad_m"], t["sink_rate_mps"], t["time_s"]) if t else None


def save_and_resume(args, at_s, liftoff_s, folder, key):
    path = os.path.join(folder, f"{key}.scn")
    fly(args + ["--save-at", f"{at_s:.4f}", path])
    text = open(path).read()
    saved_s = float(re.search(r"^\s*simTime (\S+)", text, re.M).group(1))
    master = re.search(r"^\s*APmasterOnOff (\S+)", text, re.M)
    mode = int(re.search(r"^\s*APpreset (\S+)", text, re.M).group(1)) if master and master.group(1) == "1" else -1
    r = fly(["--scenario", path] + resume_options(args))
    td = touchdown(r)
    # On the uninterrupted trip's clock: the resumed simulation starts again at 0.
    flight = saved_s + (td[2] if td else r["sim_time_s"]) - liftoff_s
    return saved_s, mode, r["outcome"], td, flight


def main():
    rows = []
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        listed = list(trips())
        whole = list(pool.map(lambda t: fly(t[2] + EXTRA), listed))
        jobs = []
        for (n, name, args), w in zip(listed, whole):
            liftoff = (w["touchdown"]["time_s"] if w.get("touchdown") else w["sim_time_s"]) - w["flight_time_s"]
            for f in FRACTIONS:
                at = liftoff + f * w["flight_time_s"]
                jobs.append((n, name, w, f, pool.submit(save_and_resume, args + EXTRA, at, liftoff, folder, f"{n}-{f}")))
        for n, name, w, f, job in jobs:
            rows.append((n, name, w, f, job.result()))
    print("#   trip                                          save at  mode  outcome (resumed / whole)"
          "                      touchdown m        sink m/s       flight s            holds")
    held = same_count = landed = 0
    within = [0, 0, 0]
    worst = [0.0, 0.0, 0.0]
    for n, name, w, f, (saved, mode, outcome, td, flight) in rows:
        wtd = touchdown(w)
        same = outcome == w["outcome"]
        d = [abs(td[0] - wtd[0]), abs(td[1] - wtd[1])] if td and wtd else [0.0, 0.0] if not td and not wtd else [float("inf")] * 2
        d.append(abs(flight - w["flight_time_s"]))
        limits = (MAX_TOUCHDOWN_M, MAX_SINK_MPS, MAX_FLIGHT_S)
        ok = same and all(x <= m for x, m in zip(d, limits))
        held += ok
        same_count += same
        if same and outcome == "landed on the pad":
            landed += 1
            within = [c + (x <= m) for c, x, m in zip(within, d, limits)]
            worst = [max(a, b) for a, b in zip(worst, d)]
        why = [] if ok else [what for what, bad in (("outcome", not same), ("touchdown", d[0] > MAX_TOUCHDOWN_M),
                                                     ("sink", d[1] > MAX_SINK_MPS), ("flight time", d[2] > MAX_FLIGHT_S)) if bad]
        td_cell = lambda t, i: f"{t[i]:.2f}" if t else "-"
        print(f"{n:<3} {name[:45]:<45} {saved:7.1f} {mode:>5}  {outcome[:20]:<20} / {w['outcome'][:20]:<20}"
              f"  {td_cell(td, 0):>6} / {td_cell(wtd, 0):<6}  {td_cell(td, 1):>5} / {td_cell(wtd, 1):<5}"
              f"  {flight:7.1f} / {w['flight_time_s']:<7.1f}  {'yes' if ok else 'no: ' + ', '.join(why)}")
    print(f"{held} of {len(rows)} resumed trips hold (same outcome, touchdown within {MAX_TOUCHDOWN_M:g} m and "
          f"{MAX_SINK_MPS:g} m/s, flight time within {MAX_FLIGHT_S:g} s); {same_count} of {len(rows)} have the same outcome.")
    print(f"Of the {landed} that land on the pad both times: touchdown within {MAX_TOUCHDOWN_M:g} m {within[0]}, sink rate "
          f"within {MAX_SINK_MPS:g} m/s {within[1]}, flight time within {MAX_FLIGHT_S:g} s {within[2]}; largest differences "
          f"{worst[0]:.2f} m, {worst[1]:.3f} m/s, {worst[2]:.1f} s.")


main()
