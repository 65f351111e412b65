#!/usr/bin/env python3
"""Checks KST's ten wave files in a folder: check-sounds.py DIR

Each must be 16-bit PCM mono at 22050 Hz with no chunks but its format and its samples; the
chimes shorter than 2 s; the two loops seamless (the joint from the last sample back to the
first no rougher than the sound itself); every sound but the cabin loop at one level, the loop
well below it; nothing near full scale. Prints one line per file (name, duration, RMS and peak
level) and exits 1 naming each fault."""
import math
import struct
import sys
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import loudness  # noqa: E402  (beside this file)

RATE_HZ = 22050
CHIMES = ["ding.wav", "dingdong.wav"]
LOOPS = ["horror.wav", "CabinAtmosphere.wav"]
ANNOUNCEMENTS = ["Boarding.wav", "Welcome.wav", "CapDescent.wav", "BeforeLanding.wav",
                 "AfterLanding.wav", "SafetyMessage.wav"]
ALL = CHIMES + LOOPS + ANNOUNCEMENTS
CHIME_MAX_S = 2.0
ANNOUNCEMENT_MIN_S = 3.0
LEVEL_TOLERANCE_DB = 0.5        # between the sounds that share one level
CABIN_BELOW_SPEECH_DBA = 12.0   # the cabin loop under the announcements, A-weighted...
CABIN_BELOW_TOLERANCE_DB = 1.0  # ...within this
SMALL_SPEAKER_HZ = 300          # a laptop's speakers play little below this...
CABIN_SHARE_ABOVE = 0.5         # ...and the loop keeps at least this share of its power above it
PEAK_LIMIT_DB = -1.0
JOINT_WINDOW_S = 0.05           # the loudness on both sides of a loop's joint...
JOINT_LOUDNESS_DB = 3.0         # ...differs by no more than this
JOINT_STEP_PERCENTILE = 99.9    # the joint's step is no bigger than this share of the steps


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def chunk_ids(path):
    """The ids of the RIFF chunks after the WAVE tag, in file order."""
    data = path.read_bytes()
    ids, at = [], 12
    while at + 8 <= len(data):
        size = struct.unpack_from("<I", data, at + 4)[0]
        ids.append(data[at:at + 4])
        at += 8 + size + (size & 1)
    return ids


def read(path, faults):
    """The samples scaled to -1..1, or None when the file is not the format KST ships."""
    with open(path, "rb") as f:
        head = f.read(12)
    if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
        faults.append(f"{path.name}: not a RIFF WAVE file")
        return None
    extra = [c for c in chunk_ids(path) if c not in (b"fmt ", b"data")]
    if extra:  # e.g. a LIST chunk with the tool's name or a date, which differs between builds
        faults.append(f"{path.name}: chunks other than fmt and data: {b', '.join(extra).decode('latin-1')}")
    try:
        with wave.open(str(path)) as w:
            form = (w.getnchannels(), w.getsampwidth(), w.getframerate())
            raw = w.readframes(w.getnframes())
    except wave.Error as e:  # e.g. a compressed format
        faults.append(f"{path.name}: {e}")
        return None
    if form != (1, 2, RATE_HZ):
        faults.append(f"{path.name}: {form[0]} channel(s), {8 * form[1]}-bit, {form[2]} Hz; "
                      f"wanted mono 16-bit PCM at {RATE_HZ} Hz")
        return None
    if not raw:
        faults.append(f"{path.name}: no samples")
        return None
    return [s / 32768 for s in struct.unpack(f"<{len(raw) // 2}h", raw)]


def joint_faults(name, x):
    """A loop played again from its start: the samples across the joint must look like the rest."""
    n = int(JOINT_WINDOW_S * RATE_HZ)
    before, after = rms(x[-n:]), rms(x[:n])
    faults = []
    if abs(db(before) - db(after)) > JOINT_LOUDNESS_DB:
        faults.append(f"{name}: the loop's end ({db(before):.1f} dB) and start ({db(after):.1f} dB) "
                      f"differ by more than {JOINT_LOUDNESS_DB} dB")
    steps = sorted(abs(b - a) for a, b in zip(x, x[1:]))
    limit = steps[min(len(steps) - 1, int(len(steps) * JOINT_STEP_PERCENTILE / 100))]
    joint = abs(x[0] - x[-1])
    if joint > limit:
        faults.append(f"{name}: the joint from the last sample to the first jumps by {joint:.4f}, "
                      f"more than {JOINT_STEP_PERCENTILE} % of the steps inside ({limit:.4f})")
    return faults


def cabin_faults(folder, weighted):
    """The cabin loop as heard under the announcements, and on small speakers."""
    speech = [weighted[n] for n in ANNOUNCEMENTS if n in weighted]
    cabin = weighted.get("CabinAtmosphere.wav")
    if not speech or cabin is None or not math.isfinite(cabin):
        return []
    below = sum(speech) / len(speech) - cabin
    share = loudness.share_above(folder / "CabinAtmosphere.wav", SMALL_SPEAKER_HZ)
    print(f"cabin loop: {cabin:.1f} dB A-weighted, {below:.1f} dB under the announcements' "
          f"{sum(speech) / len(speech):.1f} dB; {100 * share:.0f} % of its power above {SMALL_SPEAKER_HZ} Hz")
    faults = []
    if abs(below - CABIN_BELOW_SPEECH_DBA) > CABIN_BELOW_TOLERANCE_DB:
        faults.append(f"CabinAtmosphere.wav sits {below:.1f} dB under the announcements (A-weighted), "
                      f"not {CABIN_BELOW_SPEECH_DBA:.0f} ± {CABIN_BELOW_TOLERANCE_DB:.0f}")
    if share < CABIN_SHARE_ABOVE:
        faults.append(f"CabinAtmosphere.wav has {100 * share:.0f} % of its power above {SMALL_SPEAKER_HZ} Hz, "
                      f"under {100 * CABIN_SHARE_ABOVE:.0f} %: small speakers would hardly play it")
    return faults


def main(folder):
    faults = []
    levels, weighted = {}, {}
    for name in ALL:
        path = folder / name
        if not path.is_file():
            faults.append(f"{name}: missing")
            continue
        x = read(path, faults)
        if x is None:
            continue
        seconds = len(x) / RATE_HZ
        level, peak = db(rms(x)), db(max(abs(s) for s in x))
        levels[name] = weighted[name] = level
        if math.isfinite(level):
            weighted[name] = loudness.a_weighted_db(path)
        print(f"{name:20} {seconds:6.2f} s  RMS {level:6.1f} dBFS  A-weighted {weighted[name]:6.1f} dB  "
              f"peak {peak:6.1f} dBFS")
        if peak > PEAK_LIMIT_DB:
            faults.append(f"{name}: peaks at {peak:.1f} dBFS, above {PEAK_LIMIT_DB}")
        if name in CHIMES and seconds >= CHIME_MAX_S:
            faults.append(f"{name}: a chime of {seconds:.2f} s, not under {CHIME_MAX_S} s")
        if name in ANNOUNCEMENTS and seconds < ANNOUNCEMENT_MIN_S:
            faults.append(f"{name}: {seconds:.2f} s is too short for an announcement")
        if name in LOOPS:
            faults += joint_faults(name, x)
    cues = [levels[n] for n in CHIMES + ["horror.wav"] if n in levels]
    if cues and max(cues) - min(cues) > LEVEL_TOLERANCE_DB:
        faults.append(f"the chimes' and the alarm's RMS levels differ by {max(cues) - min(cues):.1f} dB, "
                      f"more than {LEVEL_TOLERANCE_DB}")
    speech = [weighted[n] for n in ANNOUNCEMENTS if n in weighted]
    if speech and max(speech) - min(speech) > LEVEL_TOLERANCE_DB:
        faults.append(f"the announcements' A-weighted levels differ by {max(speech) - min(speech):.1f} dB, "
                      f"more than {LEVEL_TOLERANCE_DB}")
    faults += cabin_faults(folder, weighted)
    for f in faults:
        print("fault:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check-sounds.py DIR")
    sys.exit(main(Path(sys.argv[1])))
