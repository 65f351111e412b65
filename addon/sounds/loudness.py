#!/usr/bin/env python3
"""Loudness of a wave file as an ear hears it: loudness.py FILE

Prints the file's A-weighted RMS level in dB (0 dB = a full-scale square wave's RMS, as sox's
"RMS lev dB"), one number. make-sounds.sh sets the cabin loop's level with it and
check-sounds.py checks it with it, so both read the same figure.

A-weighting is the analogue filter of IEC 61672 (poles at 20.6, 107.7, 737.9 and 12194 Hz),
made digital at the file's own rate (the bilinear transform for the low poles, the matched one
for the pole above the band) and scaled to 0 dB at 1 kHz; sox runs it as three biquads. At
22050 Hz it is within 0.5 dB of the standard's curve from 20 Hz to 5 kHz and 2 dB high at 8 kHz,
where these sounds hold little of their power."""
import cmath
import math
import subprocess
import sys

POLES_HZ = (20.598997, 107.65265, 737.86223, 12194.217)
REFERENCE_HZ = 1000.0


def _first_order(k, w):
    """(s + w) under s = k (1 - z^-1) / (1 + z^-1), times (1 + z^-1): coefficients of z^0, z^-1."""
    return (k + w, w - k)


def _times(p, q):
    return (p[0] * q[0], p[0] * q[1] + p[1] * q[0], p[1] * q[1])


def biquads(rate_hz):
    """The A-weighting filter at RATE_HZ as three (b0, b1, b2, a0, a1, a2), each unity at 1 kHz."""
    k = 2.0 * rate_hz
    w1, w2, w3, w4 = (2 * math.pi * f for f in POLES_HZ)
    s = (k, -k)          # s times (1 + z^-1)
    sections = [
        (_times(s, s), _times(_first_order(k, w1), _first_order(k, w1))),   # s^2 / (s + w1)^2
        (_times(s, s), _times(_first_order(k, w2), _first_order(k, w3))),   # s^2 / (s + w2)(s + w3)
    ]
    # 1 / (s + w4)^2 by the matched z-transform: the bilinear one would fold the pole above the
    # band down into it and cut the top octave by tens of dB.
    p4 = math.exp(-w4 / rate_hz)
    sections.append(((1.0, 0.0, 0.0), (1.0, -2 * p4, p4 * p4)))
    z = cmath.exp(-2j * math.pi * REFERENCE_HZ / rate_hz)   # z^-1 at the reference
    out = []
    for b, a in sections:   # each section unity at 1 kHz, so no stage clips inside sox
        gain = abs((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z))
        out.append(tuple(c / (gain * a[0]) for c in b) + tuple(c / a[0] for c in a))
    return out


def _rms_db(path, effects):
    out = subprocess.run(["sox", "-V1", str(path), "-n", *effects, "stats"],
                         check=True, capture_output=True, text=True).stderr
    for line in out.splitlines():
        if line.startswith("RMS lev dB"):
            return float(line.split()[3])
    raise RuntimeError(f"sox gave no RMS level for {path}")


def rate_of(path):
    out = subprocess.run(["soxi", "-r", str(path)], check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def a_weighted_db(path):
    effects = []
    for q in biquads(rate_of(path)):
        effects += ["biquad", *(repr(c) for c in q)]
    return _rms_db(path, effects)


def share_above(path, hz):
    """The share (0..1) of the file's power above HZ, through a steep high-pass."""
    return 10 ** ((_rms_db(path, ["sinc", str(hz)]) - _rms_db(path, [])) / 10)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: loudness.py FILE")
    print(f"{a_weighted_db(sys.argv[1]):.2f}")
