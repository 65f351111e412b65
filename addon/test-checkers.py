#!/usr/bin/env python3
"""The add-on's checkers catch what they are for: test-checkers.py

From a sound set and a scenario set that pass, each case spoils one thing and the checker
must fail naming it. Exits 1 naming each case that got through."""
import math
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK_SOUNDS = HERE / "sounds" / "check-sounds.py"
CHECK_SCENARIOS = HERE / "scenarios" / "check-scenarios.py"
MAKE_SCENARIOS = HERE / "scenarios" / "make-scenarios.py"
RATE = 22050


def tone(seconds, rms_db, freq=441.0):
    """A sine of whole cycles (so it loops without a click) at the RMS level given."""
    amplitude = math.sqrt(2) * 10 ** (rms_db / 20)
    n = int(seconds * RATE)
    return [amplitude * math.sin(2 * math.pi * freq * i / RATE) for i in range(n)]


def write(path, x, channels=1, width=2, rate=RATE):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 1:
            w.writeframes(bytes(int(128 + 127 * s) for s in x for _ in range(channels)))
        else:
            w.writeframes(b"".join(struct.pack("<h", round(32767 * s)) * channels for s in x))


GOOD = {"ding.wav": (1.0, -20), "dingdong.wav": (1.5, -20), "horror.wav": (1.0, -20),
        "CabinAtmosphere.wav": (2.0, -32), "Boarding.wav": (3.2, -20), "Welcome.wav": (3.2, -20),
        "CapDescent.wav": (3.2, -20), "BeforeLanding.wav": (3.2, -20), "AfterLanding.wav": (3.2, -20),
        "SafetyMessage.wav": (3.2, -20)}


def with_list_chunk(path, x):
    """The wave file with a LIST chunk after its samples, as some tools write their name."""
    write(path, x)
    note = b"INFOISFT\x06\x00\x00\x00tool\x00\x00"
    data = path.read_bytes() + b"LIST" + struct.pack("<I", len(note)) + note
    path.write_bytes(data[:4] + struct.pack("<I", len(data) - 8) + data[8:])


def clicked(x):
    return x[:-1] + [0.9]  # the last sample jumps away from the first


SOUND_CASES = [  # (what is spoilt, file, how it is written, the fault named)
    ("a missing file", "Welcome.wav", None, "Welcome.wav: missing"),
    ("stereo", "ding.wav", lambda p: write(p, tone(1.0, -20), channels=2), "2 channel(s)"),
    ("8-bit", "Boarding.wav", lambda p: write(p, tone(3.2, -20), width=1), "8-bit"),
    ("another rate", "horror.wav", lambda p: write(p, tone(1.0, -20), rate=44100), "44100 Hz"),
    ("a long chime", "dingdong.wav", lambda p: write(p, tone(2.5, -20)), "not under 2.0 s"),
    ("a loop that clicks", "CabinAtmosphere.wav", lambda p: write(p, clicked(tone(2.0, -32))), "joint"),
    ("a louder announcement", "CapDescent.wav", lambda p: write(p, tone(3.2, -17)), "announcements' A-weighted levels differ"),
    ("a louder chime", "ding.wav", lambda p: write(p, tone(1.0, -17)), "alarm's RMS levels differ"),
    ("a cabin loop as loud as speech", "CabinAtmosphere.wav", lambda p: write(p, tone(2.0, -20)),
     "CabinAtmosphere.wav sits"),
    # 100 Hz at the level that an ear weighs as the good loop's 441 Hz tone: all rumble.
    ("a cabin loop small speakers cannot play", "CabinAtmosphere.wav",
     lambda p: write(p, tone(2.0, -16.0, freq=100.0)), "small speakers"),
    ("not a wave file", "AfterLanding.wav", lambda p: p.write_bytes(b"ID3" + bytes(100)), "not a RIFF WAVE"),
    ("a tool's note", "BeforeLanding.wav", lambda p: with_list_chunk(p, tone(3.2, -20)), "LIST"),
]


def run(*args):
    r = subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def sound_faults(tmp):
    good = tmp / "sounds"
    good.mkdir()
    for name, (seconds, level) in GOOD.items():
        write(good / name, tone(seconds, level))
    status, out = run(CHECK_SOUNDS, good)
    if status != 0:
        return [f"the good sound set fails:\n{out}"]
    missed = []
    for what, name, spoil, named in SOUND_CASES:
        case = tmp / "case"
        shutil.copytree(good, case)
        (case / name).unlink()
        if spoil:
            spoil(case / name)
        status, out = run(CHECK_SOUNDS, case)
        if status != 1 or named not in out:
            missed.append(f"sounds, {what}: status {status}, wanted a fault naming '{named}':\n{out}")
        shutil.rmtree(case)
    return missed


def replace_in(path, old, new):
    text = path.read_text(encoding="utf-8")
    assert old in text, (path, old)
    path.write_text(text.replace(old, new, 1), encoding="utf-8")


HOP = "Cape Canaveral pad hop.scn"
SCENARIO_CASES = [  # (what is spoilt, (file, old, new) edits, the fault named)
    ("the start pad counted from 0", [(HOP, "BASE Cape Canaveral:1", "BASE Cape Canaveral:0")],
     "BASE Cape Canaveral:0, but its trip starts from Cape Canaveral pad 0"),
    ("another start base", [(HOP, "BASE Cape Canaveral:1", "BASE Kourou:1")], "BASE Kourou:1"),
    ("another load", [(HOP, "PRPLEVEL 0:0.200000", "PRPLEVEL 0:0.300000")], "PRPLEVEL"),
    ("a tank left out", [(HOP, " 1:1.000000", "")], "PRPLEVEL"),
    ("another heading", [(HOP, "HEADING 0.00", "HEADING 90.00")], "HEADING 90.00"),
    ("too heavy to lift off", [(HOP, "PRPLEVEL 0:0.200000", "PRPLEVEL 0:0.980000"),
                               ("trips", "0:0.2,1:1", "0:0.98,1:1")], "too heavy"),
    ("no KST on the left MFD", [(HOP, "MODE KST", "MODE Orbit")], "left MFD"),
    ("airborne", [(HOP, "STATUS Landed Earth", "STATUS Orbiting Earth")], "not Landed Earth"),
    ("a description naming another pad", [(HOP, "pad <b>6</b>", "pad <b>5</b>")], "does not name"),
    ("a scenario without its trip", [("trips", "# Scenarios/KST/" + HOP, "# Scenarios/KST/other.scn")],
     "no trip in"),
]


def scenario_faults(tmp):
    source = HERE / "scenarios" / "scenarios.txt"
    good, good_trips = tmp / "scenarios", tmp / "trips.txt"
    status, out = run(MAKE_SCENARIOS, source, good, good_trips)
    if status != 0:
        return [f"make-scenarios fails:\n{out}"]
    status, out = run(CHECK_SCENARIOS, good, good_trips)
    if status != 0:
        return [f"the scenarios made from {source.name} fail:\n{out}"]
    missed = []
    for what, edits, named in SCENARIO_CASES:
        case, trips = tmp / "case", tmp / "case-trips.txt"
        shutil.copytree(good, case)
        shutil.copy(good_trips, trips)
        for file, old, new in edits:
            replace_in(trips if file == "trips" else case / file, old, new)
        status, out = run(CHECK_SCENARIOS, case, trips)
        if status != 1 or named not in out:
            missed.append(f"scenarios, {what}: status {status}, wanted a fault naming '{named}':\n{out}")
        shutil.rmtree(case)
    return missed


def main():
    with tempfile.TemporaryDirectory() as tmp:
        (Path(tmp) / "s").mkdir()
        (Path(tmp) / "c").mkdir()
        missed = sound_faults(Path(tmp) / "s") + scenario_faults(Path(tmp) / "c")
    for m in missed:
        print("missed:", m)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
