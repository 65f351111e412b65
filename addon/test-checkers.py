#!/usr/bin/env python3
"""The add-on's checkers catch what they are for: test-checkers.py

From a sound set that passes, each case spoils one thing and the checker must fail naming
it. Exits 1 naming each case that got through."""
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


def main():
    with tempfile.TemporaryDirectory() as tmp:
        missed = sound_faults(Path(tmp))
    for m in missed:
        print("missed:", m)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
