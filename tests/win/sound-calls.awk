# Writes an effect log with its sound calls in one shape for both sound add-ons, so that a
# trip's log through OrbiterSound and its log through XRSound compare line for line:
# "load SLOT PATH", "play SLOT once|loop VOLUME" (OrbiterSound's 0-255; XRSound's 0-1 times
# 255, rounded), "stop SLOT". OrbiterSound's option call, and XRSound's engine requests, have
# no counterpart and are left out; every other line is written as it is.
function args(line) {
  sub(/.*"args": \[/, "", line)
  sub(/\][^\]]*$/, "", line)
  return line
}
function at(line) {
  sub(/^\{"at": /, "", line)
  sub(/,.*/, "", line)
  return line
}
/"call": "(SoundOption|GetModuleXRSoundEngineInstance)"/ { next }
/"call": "(LoadVesselWaveOBSound|LoadWav)"/ {
  n = split(args($0), a, ", ")
  if (n == 3 && a[3] != 7) { print "not played globally: " $0; next }
  print at($0) " load " a[1] " " a[2]; next
}
/"call": "PlayVesselWaveOBSound"/ {
  split(args($0), a, ", ")
  print at($0) " play " a[1] " " (a[2] == 1 ? "loop" : "once") " " a[3]; next
}
/"call": "PlayWav"/ {
  split(args($0), a, ", ")
  print at($0) " play " a[1] " " (a[2] == "true" ? "loop" : "once") " " int(a[3] * 255 + 0.5); next
}
/"call": "(StopVesselWave|StopWav)"/ { print at($0) " stop " args($0); next }
{ print }
