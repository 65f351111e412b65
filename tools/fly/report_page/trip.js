// The trip page: charts of the recorded samples, a time cursor through all of them, and the
// display page as it was last redrawn at the cursor's time.
"use strict";
(function () {
  const trip = JSON.parse(document.getElementById("trip-data").textContent);
  const s = trip.samples;
  const modeColours = {
    "-1": "#9e9e9e", 0: "#616161", 1: "#1f77b4", 2: "#17becf", 3: "#2ca02c", 4: "#ff7f0e",
    5: "#d62728", 6: "#9467bd", 7: "#8c564b", 8: "#e377c2", 9: "#bcbd22", 99: "#000000",
  };
  const modeColour = (mode) => modeColours[mode] || "#333333";
  const modeLabel = (mode) => (mode >= 0 ? mode + " " : "") + trip.names[mode];
  const summary = trip.summary;
  const earthRadius_m = 6371010;
  const deg = Math.PI / 180;

  // --- figures at a time -------------------------------------------------------------------
  // Index of the last entry of the sorted list at or before t (0 before the first).
  function lastAtOrBefore(times, t) {
    let lo = 0, hi = times.length - 1;
    if (hi < 0 || t < times[0]) return 0;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (times[mid] <= t) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function valueAt(values, t) {
    const i = lastAtOrBefore(s.t, t);
    if (i + 1 >= s.t.length || s.t[i + 1] === s.t[i]) return values[i];
    const f = Math.min(1, Math.max(0, (t - s.t[i]) / (s.t[i + 1] - s.t[i])));
    return values[i] + f * (values[i + 1] - values[i]);
  }
  function padOffset(latDeg, lngDeg) {
    return {
      x: (lngDeg - trip.to.lng) * deg * Math.cos(trip.to.lat * deg) * earthRadius_m,
      y: (latDeg - trip.to.lat) * deg * earthRadius_m,
    };
  }
  function clock(seconds) {
    const whole = Math.round(seconds);
    const two = (n) => String(n).padStart(2, "0");
    return Math.floor(whole / 3600) + ":" + two(Math.floor(whole / 60) % 60) + ":" + two(whole % 60);
  }

  // --- header --------------------------------------------------------------------------------
  // A figure that was not a finite number is left out of the summary.
  const fixed = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : "?");
  // Pads count from 0 as kst fly's trips do, and from 1 on the MFD.
  const place = (p) => (p.pad < 0 ? "near " + p.name : p.name + " pad " + p.pad + " (the MFD's " + (p.pad + 1) + ")");
  const from = trip.from ? place(trip.from) : "airborne";
  document.getElementById("trip-title").textContent = from + " \u2192 " + place(trip.to) +
    " (" + fixed(summary.trip_distance_m / 1000, 1) + " km)";
  const outcome = document.getElementById("outcome");
  let outcomeText = "Outcome: " + summary.outcome + (summary.why ? " (" + summary.why + ")" : "");
  if (summary.touched_down) {
    const td = summary.touchdown;
    outcomeText += "; touchdown " + fixed(td.distance_from_pad_m, 1) + " m from the pad centre, sink rate " +
      fixed(td.sink_rate_mps, 2) + " m/s, ground speed " + fixed(td.ground_speed_mps, 2) + " m/s";
  }
  if (typeof summary.flight_time_s === "number") outcomeText += "; flight time " + clock(summary.flight_time_s);
  outcome.textContent = outcomeText;
  outcome.className = summary.outcome === "landed on the pad" ? "landed" : "failed";
  document.getElementById("summary-text").textContent = trip.summaryText;
  const legend = document.getElementById("modes-legend");
  for (const mode of [...new Set(s.mode)]) {
    const item = document.createElement("li");
    item.style.setProperty("--swatch", modeColour(mode));
    item.textContent = modeLabel(mode);
    legend.appendChild(item);
  }

  // --- charts --------------------------------------------------------------------------------
  let cursor_s = 0;
  const points = (xs, ys) => xs.map((x, i) => ({ x: x, y: ys[i] }));
  const modeSegments = { borderColor: (ctx) => modeColour(s.mode[ctx.p0DataIndex]) };
  const baseOptions = (xTitle, yTitle) => ({
    responsive: false, animation: false, parsing: false, normalized: true,
    interaction: { mode: "nearest", intersect: false },
    elements: { point: { radius: 0 }, line: { borderWidth: 2 } },
    scales: {
      x: { type: "linear", title: { display: true, text: xTitle } },
      y: { type: "linear", title: { display: true, text: yTitle } },
    },
    plugins: { legend: { display: false }, tooltip: { enabled: false } },
  });

  // Vertical marks at mode changes (their colour) and announcements (grey, dashed), and the
  // cursor, on a chart whose x is `xAt(t)`.
  function timeMarks(xAt) {
    return {
      id: "timeMarks",
      afterDatasetsDraw(chart) {
        const { ctx, chartArea: area, scales } = chart;
        const line = (t, colour, dash, width) => {
          const x = scales.x.getPixelForValue(xAt(t));
          if (x < area.left || x > area.right) return;
          ctx.save();
          ctx.strokeStyle = colour;
          ctx.lineWidth = width;
          ctx.setLineDash(dash);
          ctx.beginPath();
          ctx.moveTo(x, area.top);
          ctx.lineTo(x, area.bottom);
          ctx.stroke();
          ctx.restore();
        };
        ctx.globalAlpha = 0.6;
        for (const m of summary.modes) line(m.start_s, modeColour(m.mode), [], 1);
        for (const a of summary.announcements) line(a.time_s, "#888888", [4, 3], 1);
        ctx.globalAlpha = 1;
        line(cursor_s, "#000000", [], 1.5);
      },
    };
  }
  // The vessel's position at the cursor, as a ring on a map-like chart.
  function positionMark(positionAt) {
    return {
      id: "positionMark",
      afterDatasetsDraw(chart) {
        const p = positionAt(cursor_s);
        if (!p) return;
        const { ctx, scales } = chart;
        ctx.save();
        ctx.strokeStyle = "#000000";
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.arc(scales.x.getPixelForValue(p.x), scales.y.getPixelForValue(p.y), 6, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.restore();
      },
    };
  }

  const distanceAt = (t) => valueAt(s.dist, t);
  const charts = [];
  // The terrain under the track, filled down to the mean radius.
  const terrain = (xs) => ({
    data: points(xs, s.ground), borderColor: "#8a6d3b", backgroundColor: "rgba(138, 109, 59, 0.25)",
    borderWidth: 1, fill: "origin", pointRadius: 0,
  });
  function timeChart(id, ys, yTitle, ground) {
    const track = { data: points(s.t, ys), segment: modeSegments, borderColor: modeColour(s.mode[0]) };
    charts.push(new Chart(document.getElementById(id), {
      type: "line",
      data: { datasets: ground ? [track, terrain(s.t)] : [track] },
      options: Object.assign(baseOptions("time, s", yTitle), {
        // A click on a profile puts the cursor at that time, to the slider's tenth of a second.
        onClick: (event, elements, chart) => moveTo(Math.round(chart.scales.x.getValueForPixel(event.x) * 10) / 10),
      }),
      plugins: [timeMarks((t) => t)],
    }));
  }
  timeChart("altitude-time", s.alt, "altitude, m", true);
  timeChart("speed-time", s.gs, "ground speed, m/s");
  charts.push(new Chart(document.getElementById("altitude-distance"), {
    type: "line",
    data: {
      datasets: [{ data: points(s.dist, s.alt), segment: modeSegments, borderColor: modeColour(s.mode[0]) },
        terrain(s.dist)],
    },
    options: baseOptions("distance flown, km", "altitude, m"),
    plugins: [timeMarks(distanceAt)],
  }));

  // The ground track: the chart's grid is the graticule.
  const marker = (label, point, colour, style) => ({
    label: label, data: [point], showLine: false, pointRadius: 7, pointHoverRadius: 7,
    pointStyle: style, backgroundColor: colour, borderColor: colour,
  });
  // A line that crosses 180° of longitude leaves the chart at one edge and comes back at the
  // other; the step between the two edges is not drawn.
  const crossesDateLine = (ctx) => Math.abs(ctx.p1.parsed.x - ctx.p0.parsed.x) > 180;
  const trackSegments = {
    borderColor: (ctx) => (crossesDateLine(ctx) ? "transparent" : modeSegments.borderColor(ctx)),
  };
  const trackSets = [{ label: "track", data: points(s.lng, s.lat), segment: trackSegments, borderColor: modeColour(s.mode[0]) }];
  if (trip.greatCircle) {
    trackSets.push({ label: "great circle", data: trip.greatCircle.map((p) => ({ x: p[0], y: p[1] })),
      segment: { borderColor: (ctx) => (crossesDateLine(ctx) ? "transparent" : "#777777") },
      borderColor: "#777777", borderDash: [6, 4], borderWidth: 1 });
  }
  if (trip.from) trackSets.push(marker("start: " + trip.from.name, { x: trip.from.lng, y: trip.from.lat }, "#1f77b4", "rect"));
  trackSets.push(marker("destination: " + trip.to.name, { x: trip.to.lng, y: trip.to.lat }, "#2ca02c", "triangle"));
  if (trip.touchdown) trackSets.push(marker("touchdown", { x: trip.touchdown.lng, y: trip.touchdown.lat }, "#d62728", "crossRot"));
  const trackOptions = baseOptions("longitude, \u00b0E", "latitude, \u00b0N");
  // A track is not sorted by longitude: unparsed or normalized data would have the scale read
  // its range from the first and last points alone.
  trackOptions.parsing = true;
  trackOptions.normalized = false;
  trackOptions.plugins.legend = { display: true, labels: { filter: (item) => item.text !== "track", usePointStyle: true } };
  charts.push(new Chart(document.getElementById("track"), {
    type: "line", data: { datasets: trackSets }, options: trackOptions,
    plugins: [positionMark((t) => ({ x: valueAt(s.lng, t), y: valueAt(s.lat, t) }))],
  }));

  // The close-up: east and north of the pad centre, in metres, on equal scales.
  const pad = trip.pad;
  const circle = [];
  for (let a = 0; a <= 360; a += 5) circle.push({ x: trip.padRadius_m * Math.cos(a * deg), y: trip.padRadius_m * Math.sin(a * deg) });
  let reach = 2 * trip.padRadius_m;
  for (let i = 0; i < pad.t.length; ++i) reach = Math.max(reach, Math.abs(pad.east[i]), Math.abs(pad.north[i]));
  // Out to a round figure: 1, 2 or 5 times a power of ten.
  const power = Math.pow(10, Math.floor(Math.log10(reach * 1.1)));
  reach = Math.min(trip.closeUpRadius_m, [1, 2, 5, 10].map((k) => k * power).find((r) => r >= reach * 1.1));
  const padSets = [
    { label: "pad", data: circle, borderColor: "#2ca02c", borderWidth: 1.5, backgroundColor: "rgba(44,160,44,0.12)", fill: true },
    { label: "track", data: points(pad.east, pad.north), borderColor: "#1f77b4", borderWidth: 1.5 },
  ];
  const caption = document.getElementById("pad-caption");
  if (trip.touchdown) {
    const p = padOffset(trip.touchdown.lat, trip.touchdown.lng);
    padSets.push(marker("touchdown", p, "#d62728", "crossRot"));
    const metres = (v) => (Math.abs(v) < 0.05 ? 0 : v).toFixed(1);
    caption.textContent = "The last kilometre over the pad: touchdown " + trip.touchdown.offset_m.toFixed(1) +
      " m from its centre (" + metres(p.x) + " m east, " + metres(p.y) + " m north)";
  } else if (pad.t.length === 0) {
    caption.textContent = "The vessel did not come within " + trip.closeUpRadius_m / 1000 + " km of the pad";
  }
  const padOptions = baseOptions("east of the pad centre, m", "north of the pad centre, m");
  padOptions.scales.x.min = padOptions.scales.y.min = -reach;
  padOptions.scales.x.max = padOptions.scales.y.max = reach;
  padOptions.plugins.legend = { display: true, labels: { usePointStyle: true } };
  charts.push(new Chart(document.getElementById("pad"), {
    type: "line", data: { datasets: padSets }, options: padOptions,
    plugins: [positionMark((t) => (pad.t.length && t >= pad.t[0] ? padOffset(valueAt(s.lat, t), valueAt(s.lng, t)) : null))],
  }));

  // --- the display page ----------------------------------------------------------------------
  const pages = trip.pages;
  const displays = [...new Set(pages.redraws.map((r) => r[1]))].sort((a, b) => a - b);
  // A row written as -1 stands where it stood in the display's previous redraw.
  const previous = {};
  for (const redraw of pages.redraws) {
    const before = previous[redraw[1]] || [];
    redraw[2] = redraw[2].map((row, i) => (row === -1 ? before[i] : row));
    previous[redraw[1]] = redraw[2];
  }
  const redrawsOf = {}, redrawTimes = {};
  for (const d of displays) {
    redrawsOf[d] = pages.redraws.filter((r) => r[1] === d);
    redrawTimes[d] = redrawsOf[d].map((r) => r[0]);
  }
  const mfd = document.getElementById("mfd");
  mfd.style.setProperty("--columns", Math.max(pages.columns, 1));
  mfd.style.setProperty("--rows", pages.rows.reduce((m, r) => Math.max(m, r[0] + 1), 1));
  function showPage(display, redraw) {
    const block = document.createElement("div");
    block.className = "mfd-page";
    block.dataset.display = display;
    block.dataset.time = redraw[0];
    const rows = redraw[2].map((i) => pages.rows[i]);
    const lastRow = rows.reduce((m, r) => Math.max(m, r[0]), -1);
    for (let row = 0; row <= lastRow; ++row) {
      const line = document.createElement("div");
      line.className = "mfd-row";
      const drawn = rows.find((r) => r[0] === row);
      for (let c = 0; drawn && c < drawn[1].length; ++c) {
        const cell = document.createElement("span");
        cell.textContent = drawn[1][c];
        const code = drawn[2].length === 1 ? drawn[2] : drawn[2][c];
        if (drawn[1][c] !== " ") cell.style.color = pages.colours[code.charCodeAt(0) - 97];
        line.appendChild(cell);
      }
      block.appendChild(line);
    }
    return block;
  }
  function showPages(t) {
    const blocks = [], captions = [];
    for (const d of displays) {
      if (redrawTimes[d][0] > t) continue;
      const redraw = redrawsOf[d][lastAtOrBefore(redrawTimes[d], t)];
      blocks.push(showPage(d, redraw));
      captions.push("display " + d + ": page redrawn at " + redraw[0].toFixed(1) + " s");
    }
    mfd.replaceChildren(...blocks);
    document.getElementById("mfd-caption").textContent = captions.length ? captions.join("; ") : "no page drawn yet";
  }

  // --- the cursor ----------------------------------------------------------------------------
  const slider = document.getElementById("time");
  const endTime = s.t.length ? s.t[s.t.length - 1] : 0;
  slider.min = s.t.length ? s.t[0] : 0;
  slider.max = endTime;
  function moveTo(t) {
    cursor_s = Math.min(endTime, Math.max(Number(slider.min), t));
    slider.value = cursor_s;
    const mode = s.mode[lastAtOrBefore(s.t, cursor_s)];
    document.getElementById("time-text").textContent = cursor_s.toFixed(1) + " s (" + clock(cursor_s) + "), mode " +
      modeLabel(mode) + ", altitude " + valueAt(s.alt, cursor_s).toFixed(0) + " m, ground speed " +
      valueAt(s.gs, cursor_s).toFixed(1) + " m/s";
    showPages(cursor_s);
    for (const chart of charts) chart.draw();
  }
  slider.addEventListener("input", () => moveTo(Number(slider.value)));
  // Left and right step to the previous and next redraw of the first display (ten with shift).
  document.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    const times = displays.length ? redrawTimes[displays[0]] : s.t;
    if (!times.length) return;
    let i = lastAtOrBefore(times, cursor_s);
    if (times[i] > cursor_s) i = -1;
    const step = event.shiftKey ? 10 : 1;
    i = event.key === "ArrowRight" ? Math.min(times.length - 1, i + step) : Math.max(0, i - step);
    moveTo(times[i]);
  });
  const start = /^#t=([0-9.]+)$/.exec(location.hash);
  moveTo(start ? Number(start[1]) : trip.touchdown ? trip.touchdown.t : endTime);
})();
