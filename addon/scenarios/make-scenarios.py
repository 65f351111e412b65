#!/usr/bin/env python3
"""Writes KST's start scenarios: make-scenarios.py SOURCE DIR

SOURCE is scenarios.txt; DIR gets one NAME.scn a block, as the host loads it on a default
install ("Complex flight model" and "Auto-refuel on pad" ticked): the stock vessel placed on
its start pad with POS and HEADING, so that it keeps the scenario's load (a BASE placement
reports a touchdown on the pad, and the refuel it brings fills every tank), the gear down,
the retro covers open, KST on the left MFD and its destination selected in the BEGIN_KST
block. Pads count from 1 throughout, as the MFD and the host's scenarios count them."""
import sys
from pathlib import Path

VESSEL_CLASS = "DeltaGlider"
SHIP_NAME = "KST-1"
# The stock vessel: empty mass and tank capacities (main, attitude), kg.
EMPTY_MASS_KG = 11000.0
TANK_CAPACITY_KG = [12900.0, 600.0]
# The mass the hover engines lift at sea level on each of the host's flight models.
COMPLEX_LIFT_KG = 14900.0
EASY_LIFT_KG = 23600.0
# Where the stock vessel's centre rests above a pad on its gear, m.
GEAR_HEIGHT_M = 2.57
# The start pads, as the host's base files place them (longitude, latitude, degrees),
# pads from 1.
PADS = {
    ("Cape Canaveral", 1): (-80.67590, 28.52276),
    ("Edwards", 1): (-117.89871, 34.91034),
    ("Kourou", 1): (-52.77513, 5.23227),
    ("Mojave Spaceport", 1): (-118.15600, 35.06081),
    ("Palmdale AF Plant 42", 1): (-118.07889, 34.64217),
    ("White Sands", 1): (-106.46558, 32.87966),
}
# Of the module's block, the version of its format.
KST_BLOCK_VERSION = 1
OPTIONS = "Options &#9656; Vessel settings"


class Scenario:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.fields = {}
        self.text = []

    def field(self, key):
        if key not in self.fields:
            raise ValueError(f"{self.where}: [{self.name}] wants a '{key}' line")
        return self.fields[key]


def read_source(path):
    scenarios = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        key, _, value = line.partition(" ")
        if line.startswith("#"):
            continue
        if line.startswith("[") and line.rstrip().endswith("]"):
            scenarios.append(Scenario(line.strip()[1:-1], where))
        elif not scenarios:
            if line.strip():
                raise ValueError(f"{where}: text before the first [NAME]")
        elif key in ("start", "to", "load", "heading", "date"):
            if key in scenarios[-1].fields:
                raise ValueError(f"{where}: a second '{key}' line")
            scenarios[-1].fields[key] = value.strip()
        else:
            scenarios[-1].text.append(line)
    for s in scenarios:
        while s.text and not s.text[-1].strip():
            s.text.pop()
    if not scenarios:
        raise ValueError(f"{path}: no scenarios")
    return scenarios


def place(s, key):
    """BASE and PAD of 'BASE:PAD', PAD counted from 1."""
    name, _, pad = s.field(key).rpartition(":")
    if not name or not pad.isdigit() or int(pad) < 1:
        raise ValueError(f"{s.where}: [{s.name}] {key} '{s.field(key)}' is not BASE:PAD with PAD from 1")
    return name, int(pad)


def loads(s):
    levels = {}
    for item in s.field("load").split(","):
        tank, _, level = item.partition(":")
        if not tank.isdigit() or int(tank) >= len(TANK_CAPACITY_KG) or not 0 <= float(level) <= 1:
            raise ValueError(f"{s.where}: [{s.name}] load item '{item}' is not TANK:LEVEL")
        levels[int(tank)] = float(level)
    return levels


def start_mass_kg(levels):
    # Tanks a scenario leaves out start full, as the host creates them.
    return EMPTY_MASS_KG + sum(c * levels.get(t, 1.0) for t, c in enumerate(TANK_CAPACITY_KG))


def load_words(levels):
    names = {0: "main tank", 1: "attitude tank"}
    return ", ".join(f"{names[t]} {round(100 * f)} % ({TANK_CAPACITY_KG[t] * f:.0f} kg)"
                     for t, f in sorted(levels.items()))


def flight_model_words(s, mass):
    tonnes = f"{mass / 1000:.1f} t"
    if mass > EASY_LIFT_KG:
        raise ValueError(f"[{s.name}]: {tonnes} at the start is more than the hover engines lift")
    if mass <= COMPLEX_LIFT_KG:
        return (f"<p>{tonnes} at the start: on the host's default, \"Complex flight model\" ticked on "
                f"{OPTIONS}, the hover engines lift at most {COMPLEX_LIFT_KG / 1000:.1f} t at sea level, so "
                "this trip flies on a default install.</p>")
    return (f"<p><b>Untick \"Complex flight model\"</b> on the launchpad's {OPTIONS} before you launch "
            f"(the box is greyed out while a simulation runs). The vessel weighs {tonnes} at the start, and "
            f"with the box ticked, the host's default, its hover engines lift at most "
            f"{COMPLEX_LIFT_KG / 1000:.1f} t at sea level: KST does not engage, and its page says \"Too heavy\". "
            f"Unticked they lift {EASY_LIFT_KG / 1000:.1f} t.</p>")


def description(s, start, dest, levels):
    mass = start_mass_kg(levels)
    return "\n".join([
        f"<h1>KST: {s.name}</h1>",
        *s.text,
        f"<p>Start: <b>{start[0]}</b>, pad <b>{start[1]}</b>. "
        f"Destination: <b>{dest[0]}</b>, pad <b>{dest[1]}</b>.</p>",
        f"<p>Propellant: {load_words(levels)}.</p>",
        flight_model_words(s, mass),
        "<p>The scenario places the vessel on its pad by position, so it keeps this load whether or "
        f"not \"Auto-refuel on pad\" ({OPTIONS}) is ticked; ticked, the tanks fill up again once KST "
        "has landed on the destination's pad.</p>",
        "<p>The vessel stands with its gear down and its retro covers open (the descent brakes with "
        "the retro engines; their switch is on the main 2D instrument panel and in the virtual "
        "cockpit, there is none in the glass cockpit and no key). The left MFD shows KST with "
        f"{dest[0]} and Pad #{dest[1]} selected (keys go to it while the left Shift key is held; the "
        "buttons beside it work with the mouse):</p>",
        "<ol>",
        "<li>Press the space bar (button ENG). KST lifts off and flies the trip.</li>",
        "<li>Raise the gear when the page asks CHECK GEAR UP (G), lower it at CHECK GEAR DOWN.</li>",
        "</ol>",
        "<p>B and V (buttons BS+ and BS-) choose another base, P and O (PD+ and PD-) another pad. "
        "D (button PG) switches to the data page, S (STW) the announcements, C (CAB) the cabin "
        "sound; 0 (OFF) hands the vessel back to you.</p>",
        "<p>With XRSound, keep the time acceleration at or below 100&times;: above its "
        "DisableAutopilotsTimeAccThreshold (in [SYSTEM] of XRSound\\XRSound.cfg; 0 turns it off) "
        "XRSound switches off the host's navigation modes that KST flies with.</p>",
    ])


def scenario_text(s):
    start, dest, levels = place(s, "start"), place(s, "to"), loads(s)
    if start not in PADS:
        raise ValueError(f"{s.where}: [{s.name}] starts from {start[0]} pad {start[1]}, whose position "
                         "make-scenarios.py does not carry")
    lng, lat = PADS[start]
    heading = float(s.fields.get("heading", "0"))
    mjd = float(s.field("date"))
    return "\n".join([
        "BEGIN_HYPERDESC",
        description(s, start, dest, levels),
        "END_HYPERDESC",
        "",
        "BEGIN_ENVIRONMENT",
        "  System Sol",
        f"  Date MJD {mjd:.4f}",
        "END_ENVIRONMENT",
        "",
        "BEGIN_FOCUS",
        f"  Ship {SHIP_NAME}",
        "END_FOCUS",
        "",
        "BEGIN_MFD Left",
        "  TYPE User",
        "  MODE KST",
        "  PAGE STATUS",
        "END_MFD",
        "",
        "BEGIN_SHIPS",
        f"{SHIP_NAME}:{VESSEL_CLASS}",
        "  STATUS Landed Earth",
        f"  POS {lng:.7f} {lat:.7f}",
        f"  HEADING {heading:.2f}",
        f"  ALT {GEAR_HEIGHT_M:.3f}",
        "  PRPLEVEL " + " ".join(f"{t}:{f:.6f}" for t, f in sorted(levels.items())),
        "  GEAR 1.0000 0.0000",
        "  RCOVER 1.0000 0.0000",
        "END",
        "END_SHIPS",
        "",
        "BEGIN_KST",
        f"  VERSION {KST_BLOCK_VERSION}",
        f"  baseName {dest[0]}",
        f"  pad {dest[1]}",
        "END",
        "",
    ])


def main(source, folder):
    scenarios = read_source(source)
    texts = {s.name: scenario_text(s) for s in scenarios}
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in texts.items():
        (folder / f"{name}.scn").write_text(text, encoding="utf-8", newline="\r\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make-scenarios.py SOURCE DIR")
    try:
        sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2])))
    except (ValueError, OSError) as e:
        sys.exit(f"make-scenarios: {e}")
