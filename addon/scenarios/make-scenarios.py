#!/usr/bin/env python3
"""Writes KST's start scenarios and the trips file that flies them: make-scenarios.py SOURCE DIR TRIPS

SOURCE is scenarios.txt; DIR gets one NAME.scn a block, TRIPS the block's trip line under a
note that names its scenario, so `kst fly --trips TRIPS` flies each scenario as the host
would start it. Pads count from 0 on the trip line and from 1 on the scenario's BASE line."""
import shlex
import sys
from pathlib import Path

VESSEL_CLASS = "DeltaGlider"
SHIP_NAME = "KST-1"
# The stock vessel: empty mass and tank capacities (main, attitude), kg.
EMPTY_MASS_KG = 11000.0
TANK_CAPACITY_KG = [12900.0, 600.0]
# Hover thrust that lifts the vessel on each of the host's flight models, as a mass at sea level.
HOVER_LIFT_KG = {"easy": 23600.0, "realistic": 14900.0}


class Scenario:
    def __init__(self, name):
        self.name = name
        self.trip = None
        self.mjd = None
        self.text = []

    def trip_fields(self):
        """FROM, TO, heading and {tank: fraction} from the trip line, as kst fly reads it."""
        words = shlex.split(self.trip)
        if len(words) < 2:
            raise ValueError(f"[{self.name}]: the trip wants FROM and TO")
        options = dict(zip(words[2::2], words[3::2]))
        if len(words[2:]) % 2 or set(options) - {"--heading", "--propellant"}:
            raise ValueError(f"[{self.name}]: a trip takes only --heading DEG and --propellant LOADS")
        if "--propellant" not in options:
            raise ValueError(f"[{self.name}]: the trip wants --propellant, the scenario's load")
        loads = {}
        for item in options["--propellant"].split(","):
            tank, fraction = item.split(":")
            loads[int(tank)] = float(fraction)
        return words[0], words[1], float(options.get("--heading", "0")), loads


def read_source(path):
    scenarios = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        if line.startswith("#"):
            continue
        if line.startswith("[") and line.rstrip().endswith("]"):
            scenarios.append(Scenario(line.strip()[1:-1]))
        elif not scenarios:
            if line.strip():
                raise ValueError(f"{where}: text before the first [NAME]")
        elif line.startswith("trip "):
            scenarios[-1].trip = line[len("trip "):].strip()
        elif line.startswith("date "):
            scenarios[-1].mjd = float(line[len("date "):])
        else:
            scenarios[-1].text.append(line)
    for s in scenarios:
        while s.text and not s.text[-1].strip():
            s.text.pop()
        if s.trip is None or s.mjd is None:
            raise ValueError(f"{path}: [{s.name}] wants a trip and a date line")
    if not scenarios:
        raise ValueError(f"{path}: no scenarios")
    return scenarios


def place(text):
    """NAME and PAD of 'NAME:PAD', PAD counted from 0 as kst fly counts it."""
    name, _, pad = text.rpartition(":")
    if not name or not pad.isdigit():
        raise ValueError(f"'{text}' is not NAME:PAD")
    return name, int(pad)


def start_mass_kg(loads):
    return EMPTY_MASS_KG + sum(TANK_CAPACITY_KG[t] * f for t, f in loads.items())


def load_words(loads):
    names = {0: "main tank", 1: "attitude tank"}
    return ", ".join(f"{names[t]} {round(100 * f)} % ({TANK_CAPACITY_KG[t] * f:.0f} kg)"
                     for t, f in sorted(loads.items()))


def description(s, start, start_pad, dest, dest_pad, loads):
    mass = start_mass_kg(loads)
    if mass > HOVER_LIFT_KG["easy"]:
        raise ValueError(f"[{s.name}]: {mass:.0f} kg at the start is more than the hover engines lift")
    model = ("on either flight model" if mass < HOVER_LIFT_KG["realistic"] else
             "with the host's flight model set to easy (on the realistic one, the default, the hover "
             f"engines lift at most {HOVER_LIFT_KG['realistic'] / 1000:.1f} t at sea level)")
    return "\n".join([
        f"<h1>KST: {s.name}</h1>",
        *s.text,
        f"<p>Start: <b>{start}</b>, pad <b>{start_pad + 1}</b>. "
        f"Destination: <b>{dest}</b>, pad <b>{dest_pad + 1}</b>.</p>",
        f"<p>Propellant: {load_words(loads)}; {mass / 1000:.1f} t at the start, light enough to "
        f"rise on the hover engines {model}.</p>",
        "<p>The left MFD shows KST (keys go to it while the left Shift key is held; the buttons "
        "beside it work with the mouse):</p>",
        "<ol>",
        "<li>Open the retro covers: the descent brakes with the retro engines.</li>",
        f"<li>Press B or V (buttons BS+ and BS-) until the page names {dest}, then P or O "
        f"(PD+ and PD-) until it shows Pad #{dest_pad + 1}.</li>",
        "<li>Press the space bar (button ENG). KST lifts off and flies the trip.</li>",
        "<li>Raise the gear when the page asks CHECK GEAR UP, lower it at CHECK GEAR DOWN.</li>",
        "</ol>",
        "<p>D (button PG) switches to the data page, S (STW) the announcements, C (CAB) the cabin "
        "sound; 0 (OFF) hands the vessel back to you. Keep the time acceleration at or below "
        "100&times; with XRSound.</p>",
    ])


def scenario_text(s):
    start, dest, heading, loads = s.trip_fields()
    start_name, start_pad = place(start)
    dest_name, dest_pad = place(dest)
    levels = " ".join(f"{t}:{f:.6f}" for t, f in sorted(loads.items()))
    return "\n".join([
        "BEGIN_HYPERDESC",
        description(s, start_name, start_pad, dest_name, dest_pad, loads),
        "END_HYPERDESC",
        "",
        "BEGIN_ENVIRONMENT",
        "  System Sol",
        f"  Date MJD {s.mjd:.4f}",
        "END_ENVIRONMENT",
        "",
        "BEGIN_FOCUS",
        f"  Ship {SHIP_NAME}",
        "END_FOCUS",
        "",
        "BEGIN_MFD Left",
        "  TYPE User",
        "  MODE KST",
        "END_MFD",
        "",
        "BEGIN_SHIPS",
        f"{SHIP_NAME}:{VESSEL_CLASS}",
        "  STATUS Landed Earth",
        f"  BASE {start_name}:{start_pad + 1}",
        f"  HEADING {heading:.2f}",
        f"  PRPLEVEL {levels}",
        "END",
        "END_SHIPS",
        "",
    ])


def main(source, folder, trips):
    scenarios = read_source(source)
    folder.mkdir(parents=True, exist_ok=True)
    lines = [f"# The trips of KST's start scenarios, made from {source.name}: each line flies the",
             "# scenario named above it as the host starts it (pads from 0 here, from 1 in BASE)."]
    for s in scenarios:
        (folder / f"{s.name}.scn").write_text(scenario_text(s), encoding="utf-8", newline="\r\n")
        lines += [f"# Scenarios/KST/{s.name}.scn", s.trip]
    trips.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make-scenarios.py SOURCE DIR TRIPS")
    try:
        sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])))
    except (ValueError, OSError) as e:
        sys.exit(f"make-scenarios: {e}")
