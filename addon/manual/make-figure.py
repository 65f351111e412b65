#!/usr/bin/env python3
"""The manual's figure of a trip: make-figure.py SUMMARY.json TELEMETRY.csv OUT.svg

From a trip flown by `kst fly --json --telemetry` draws a plain SVG figure of two panels: the
altitude against the distance from the start base, and the arrival (the height above the
ground from two minutes before the hover over the base to the touchdown), each coloured by
the flight mode, with the trip's bases and pads (counted from 1, as the MFD shows
them) in the title. The same inputs give the same bytes."""
import csv
import json
import sys
from pathlib import Path

MODE_NAMES = {1: "Lift-off", 2: "Turn to base", 3: "Cruise", 4: "Descent", 5: "Emergency landing",
              6: "Base heading capture", 7: "Pad approach", 8: "Pad heading capture",
              9: "Pad landing", 99: "Touchdown", 0: "Disengage", -1: "autopilot off"}
MODE_COLOURS = {1: "#1f77b4", 2: "#17becf", 3: "#2ca02c", 4: "#ff7f0e", 5: "#d62728",
                6: "#9467bd", 7: "#8c564b", 8: "#e377c2", 9: "#bcbd22", 99: "#000000", 0: "#7f7f7f",
                -1: "#aaaaaa"}
WIDTH, PANEL_H, MARGIN_L, MARGIN_R, TOP = 900, 260, 70, 20, 70
PANEL_GAP = 70


def nice_step(span, ticks=8):
    raw = span / ticks
    for step in (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000):
        if step >= raw:
            return step
    return 10000


def ceiling(value):
    """The next tick at or above VALUE."""
    step = nice_step(value, 5)
    return step * (value // step + 1)


def clock(seconds):
    s = int(round(seconds))
    return f"{s // 3600}:{s % 3600 // 60:02d}:{s % 60:02d}"


def panel(out, top, xs, ys, modes, x_label, y_label, x_min, x_max, y_max):
    """One panel: axes with ticks, the line in segments of one mode each."""
    w, h = WIDTH - MARGIN_L - MARGIN_R, PANEL_H
    px = lambda x: MARGIN_L + w * (x - x_min) / (x_max - x_min)  # noqa: E731
    py = lambda y: top + h - h * y / y_max  # noqa: E731
    out.append(f'<rect x="{MARGIN_L}" y="{top}" width="{w}" height="{h}" fill="none" stroke="#999"/>')
    step = nice_step(x_max - x_min)
    x = step * -(-x_min // step)
    while x <= x_max + 1e-9:
        out.append(f'<line x1="{px(x):.1f}" y1="{top + h}" x2="{px(x):.1f}" y2="{top + h + 5}" stroke="#999"/>')
        out.append(f'<text x="{px(x):.1f}" y="{top + h + 18}" text-anchor="middle">{x:g}</text>')
        x += step
    step = nice_step(y_max, 5)
    y = 0
    while y <= y_max + 1e-9:
        out.append(f'<line x1="{MARGIN_L}" y1="{py(y):.1f}" x2="{MARGIN_L + w}" y2="{py(y):.1f}" stroke="#eee"/>')
        out.append(f'<text x="{MARGIN_L - 6}" y="{py(y) + 4:.1f}" text-anchor="end">{y:g}</text>')
        y += step
    out.append(f'<text x="{MARGIN_L + w / 2:.1f}" y="{top + h + 36}" text-anchor="middle">{x_label}</text>')
    out.append(f'<text transform="translate({MARGIN_L - 48},{top + h / 2:.1f}) rotate(-90)" '
               f'text-anchor="middle">{y_label}</text>')
    start = 0
    for i in range(1, len(xs) + 1):
        if i == len(xs) or modes[i] != modes[start]:
            points = " ".join(f"{px(xs[j]):.1f},{py(ys[j]):.1f}" for j in range(max(start - 1, 0), i))
            out.append(f'<polyline points="{points}" fill="none" stroke="{MODE_COLOURS.get(modes[start], "#333")}" '
                       f'stroke-width="2"/>')
            start = i


def main(summary_path, telemetry_path, out_path):
    summary = json.loads(summary_path.read_text(encoding="utf-8"))
    with open(telemetry_path, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.DictReader(f)]
    times = [float(r["time_s"]) for r in rows]
    alts = [float(r["alt_m"]) / 1000 for r in rows]
    to_go = [float(r["dist_to_pad_m"]) / 1000 for r in rows]
    modes = [int(r["mode"]) for r in rows]
    trip_km = summary["trip_distance_m"] / 1000
    flown = [max(0.0, trip_km - d) for d in to_go]
    frm, to = summary["from"], summary["to"]
    title = (f"{frm['base']} pad {frm['pad'] + 1} to {to['base']} pad {to['pad'] + 1}, "
             f"{trip_km:.0f} km, flown by KST")
    sub = (f"{summary['outcome']}: touchdown {summary['touchdown']['distance_from_pad_m']:.1f} m from the "
           f"pad centre after {clock(summary['flight_time_s'])}; highest altitude "
           f"{summary['max_altitude_m'] / 1000:.0f} km")
    seen = [m for i, m in enumerate(modes) if m not in modes[:i]]
    height = TOP + 2 * PANEL_H + PANEL_GAP + 100 + 16
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
           f'viewBox="0 0 {WIDTH} {height}" font-family="sans-serif" font-size="12">',
           f'<rect width="{WIDTH}" height="{height}" fill="#fff"/>',
           f'<text x="{MARGIN_L}" y="24" font-size="18" font-weight="bold">{title}</text>',
           f'<text x="{MARGIN_L}" y="44" fill="#333">{sub}</text>']
    x, y = MARGIN_L, 54
    for m in seen:  # the legend: the modes in the order flown
        label = f"{m} {MODE_NAMES.get(m, '')}" if m >= 0 else MODE_NAMES[m]
        if x + 22 + 7 * len(label) > WIDTH - MARGIN_R:
            x, y = MARGIN_L, y + 16
        out.append(f'<rect x="{x}" y="{y}" width="12" height="8" fill="{MODE_COLOURS.get(m, "#333")}"/>')
        out.append(f'<text x="{x + 16}" y="{y + 8}">{label}</text>')
        x += 22 + 7 * len(label)
    top = y + 24
    y_max = ceiling(max(alts))
    panel(out, top, flown, alts, modes, f"distance from {frm['base']}, km", "altitude, km", 0, trip_km, y_max)
    # The arrival: from two minutes before the hover over the base (mode 6) to the end.
    first = next((i for i, m in enumerate(modes) if m == 6), 0)
    first = next(i for i, t in enumerate(times) if t >= times[first] - 120)
    heights = [float(r["height_m"]) for r in rows[first:]]
    minutes = [t / 60 for t in times[first:]]
    panel(out, top + PANEL_H + PANEL_GAP, minutes, heights, modes[first:],
          "time from lift-off, minutes", "height above the ground, m", minutes[0], minutes[-1],
          ceiling(max(heights)))
    out.append("</svg>")
    out_path.write_text("\n".join(out) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make-figure.py SUMMARY.json TELEMETRY.csv OUT.svg")
    sys.exit(main(*map(Path, sys.argv[1:])))
