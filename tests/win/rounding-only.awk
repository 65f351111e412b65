# Reads `diff LINUX WINE` and exits 0 when every difference is a number that moved by a few
# units in its last place (a sine, cosine or arc tangent that the two C runtimes round
# differently), 1 otherwise. Lines that appear or vanish, and lines whose words, names or
# structure differ, are real differences. Prints how many lines moved by rounding.
function tokens(line, parts, nums,   n, rest, m) {
  n = 0
  rest = line
  parts[0] = ""
  while (match(rest, /-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?/)) {
    parts[n] = parts[n] substr(rest, 1, RSTART - 1)
    nums[++n] = substr(rest, RSTART, RLENGTH) + 0
    parts[n] = ""
    rest = substr(rest, RSTART + RLENGTH)
  }
  parts[n] = parts[n] rest
  return n
}
# With -v floor=F the scale is at least F: a number made as the difference of figures up to F
# (a heading minus a course, both up to 360) keeps their rounding, not a share of its own size.
function close_enough(a, b,   scale) {
  scale = (a < 0 ? -a : a) > (b < 0 ? -b : b) ? (a < 0 ? -a : a) : (b < 0 ? -b : b)
  if (scale < floor + 0) scale = floor + 0
  return (a - b <= 1e-14 * scale) && (b - a <= 1e-14 * scale)
}
function same_but_rounding(x, y,   px, py, nx, ny, n, m, i) {
  split("", px); split("", py); split("", nx); split("", ny)
  n = tokens(x, px, nx)
  m = tokens(y, py, ny)
  if (n != m) return 0
  for (i = 0; i <= n; i++) if (px[i] != py[i]) return 0
  for (i = 1; i <= n; i++) if (!close_enough(nx[i], ny[i])) return 0
  return 1
}
function flush_hunk(   i) {
  if (nl != nw) { bad = 1; return }
  for (i = 1; i <= nl; i++) {
    if (same_but_rounding(linux[i], wine[i])) rounded++
    else bad = 1
  }
}
/^[0-9]/ { if (started) flush_hunk(); started = 1; nl = 0; nw = 0; if ($0 !~ /c/) bad = 1; next }
/^< / { linux[++nl] = substr($0, 3); next }
/^> / { wine[++nw] = substr($0, 3); next }
END {
  if (started) flush_hunk()
  if (rounded) print rounded " lines differ by rounding in the last places of a number"
  exit bad
}
