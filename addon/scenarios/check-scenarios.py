#!/usr/bin/env python3
"""Checks KST's start scenarios against the trips file that flies them: check-scenarios.py DIR TRIPS

Each NAME.scn in DIR must start the stock vessel landed on the pad its trip line starts from
(the scenario's BASE counts pads from 1, the trip line from 0), on the trip's heading, with the
trip's propellant load, light enough to rise on the hover engines, with KST open on the left MFD
and a description that names the trip's destination and pad. Every trip line belongs to one
scenario and every scenario has one. Prints one line per scenario; exits 1 naming each fault."""
import re
import shlex
import sys
from pathlib import Path

SECTIONS = ["BEGIN_HYPERDESC", "END_HYPERDESC", "BEGIN_ENVIRONMENT", "END_ENVIRONMENT", "BEGIN_FOCUS",
            "END_FOCUS", "BEGIN_MFD Left", "END_MFD", "BEGIN_SHIPS", "END_SHIPS"]
EMPTY_MASS_KG = 11000.0
TANK_CAPACITY_KG = [12900.0, 600.0]
HOVER_LIFT_KG = 23600.0         # the stock vessel's hover thrust at sea level (easy flight model)
LIFT_MARGIN = 0.97              # the start mass stays this far under it


def trips_by_scenario(path, faults):
    """{scenario file name: trip line}, from the note above each line."""
    trips, name = {}, None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        note = re.fullmatch(r"# Scenarios/KST/(.+\.scn)", line)
        if note:
            name = note.group(1)
        elif line.strip() and not line.startswith("#"):
            if name is None:
                faults.append(f"{path.name}:{number}: a trip without a scenario above it")
            else:
                trips[name] = line
            name = None
    return trips


def place(text):
    name, _, pad = text.rpartition(":")
    return name, int(pad)


def trip_facts(line):
    words = shlex.split(line)
    options = dict(zip(words[2::2], words[3::2]))
    loads = {int(t): float(f) for t, f in (i.split(":") for i in options.get("--propellant", "").split(",") if i)}
    return place(words[0]), place(words[1]), float(options.get("--heading", "0")), loads


def ship_lines(text):
    """The lines of the one vessel in BEGIN_SHIPS ... END, as {key: value}, and its NAME:CLASS."""
    ships = text.split("BEGIN_SHIPS", 1)[1].split("END_SHIPS", 1)[0].strip().splitlines()
    head, fields = ships[0].strip(), {}
    for line in ships[1:]:
        key, _, value = line.strip().partition(" ")
        if key == "END":
            break
        fields[key] = value.strip()
    return head, fields


def check(path, trip, faults):
    name = path.name
    text = path.read_text(encoding="utf-8")
    at = [text.find(s) for s in SECTIONS]
    if -1 in at or at != sorted(at):
        faults.append(f"{name}: the sections are not all there in the host's order")
        return
    (start, start_pad), (dest, dest_pad), heading, loads = trip_facts(trip)
    head, ship = ship_lines(text)
    focus = re.search(r"BEGIN_FOCUS\s+Ship (\S+)\s+END_FOCUS", text)
    if not focus or head != f"{focus.group(1)}:DeltaGlider":
        faults.append(f"{name}: the focus is not the one stock vessel '{head}'")
    if not re.search(r"BEGIN_MFD Left\s+TYPE User\s+MODE KST\s+END_MFD", text):
        faults.append(f"{name}: the left MFD does not open KST")
    if not re.search(r"BEGIN_ENVIRONMENT\s+System Sol\s+Date MJD \d+(\.\d+)?\s+END_ENVIRONMENT", text):
        faults.append(f"{name}: no Sol system and MJD date")
    if ship.get("STATUS") != "Landed Earth":
        faults.append(f"{name}: STATUS {ship.get('STATUS')}, not Landed Earth")
    base = ship.get("BASE", "")
    if base != f"{start}:{start_pad + 1}":
        faults.append(f"{name}: BASE {base}, but its trip starts from {start} pad {start_pad} "
                      f"(pad {start_pad + 1} as the host counts)")
    if abs(float(ship.get("HEADING", "nan")) - heading) > 0.005:
        faults.append(f"{name}: HEADING {ship.get('HEADING')}, the trip's is {heading}")
    levels = {int(t): float(f) for t, f in (i.split(":") for i in ship.get("PRPLEVEL", "").split())}
    if levels.keys() != loads.keys() or any(abs(levels[t] - loads[t]) > 1e-6 for t in loads):
        faults.append(f"{name}: PRPLEVEL {ship.get('PRPLEVEL')}, the trip loads {loads}")
    mass = EMPTY_MASS_KG + sum(TANK_CAPACITY_KG[t] * f for t, f in levels.items())
    if mass > LIFT_MARGIN * HOVER_LIFT_KG:
        faults.append(f"{name}: {mass:.0f} kg at the start is too heavy to rise on the hover engines")
    desc = text.split("BEGIN_HYPERDESC", 1)[1].split("END_HYPERDESC", 1)[0]
    if f"Destination: <b>{dest}</b>, pad <b>{dest_pad + 1}</b>" not in desc:
        faults.append(f"{name}: the description does not name {dest} pad {dest_pad + 1}")
    print(f"{name:36} {start}:{start_pad} -> {dest}:{dest_pad}  {mass:7.0f} kg  BASE {base}")


def main(folder, trips_path):
    faults = []
    trips = trips_by_scenario(trips_path, faults)
    scenarios = sorted(folder.glob("*.scn"))
    if not scenarios:
        faults.append(f"{folder}: no scenarios")
    for path in scenarios:
        if path.name not in trips:
            faults.append(f"{path.name}: no trip in {trips_path.name}")
            continue
        try:
            check(path, trips.pop(path.name), faults)
        except (ValueError, IndexError, KeyError) as e:
            faults.append(f"{path.name}: unreadable ({e})")
    for name in trips:
        faults.append(f"{trips_path.name}: a trip for {name}, which is not there")
    for f in faults:
        print("fault:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check-scenarios.py DIR TRIPS")
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2])))
