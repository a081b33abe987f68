#!/usr/bin/env bash
# Renders every MIDI file (.mid, .midi, .kar, .rmi) under the given files or folders twice, with
# the fluidsynth command-line player and with tunewell-render, on the same bank, and compares:
# whether each plays, and the RMS level of each render (over the first ten minutes). Verdicts:
# "same"; "ours" when only we play the file (fluidsynth refuses files with system messages in
# a track, running status after a meta-event or sysex, and F7 escapes, which we read); "PEER"
# when only fluidsynth plays it; "LEVEL" when the levels differ by more than a factor of 1.5.
# The sets themselves are read where they stand (a Debian or npm package unpacked in /tmp, the
# shared test files); nothing is copied.
#   scripts/compare-renders.sh [--bank SF2] [--build DIR] PATH...
# Prints one line per file: "verdict  ours_rms  peer_rms  ratio  path"; exits 1 on PEER or LEVEL.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bank=/usr/share/sounds/sf2/FluidR3_GM.sf2
build="$top/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --bank) bank="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--bank SF2] [--build DIR] PATH..." >&2; exit 2; }
render="$build/tools/tunewell-render"
[ -x "$render" ] || { echo "no $render: build the tunewell-render target" >&2; exit 2; }
command -v fluidsynth >/dev/null && command -v sox >/dev/null || { echo "needs fluidsynth and sox" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# RMS over the first ten minutes, the most tunewell-render is asked for.
rms() { [ -s "$1" ] && sox "$1" -n trim 0 600 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }' || echo 0; }

status=0
while IFS= read -r -d '' song; do
  rm -f "$work/ours.wav" "$work/peer.wav"
  # Same rate and gain (fluidsynth's default gain is the engine's own); at most 10 minutes.
  timeout 300 "$render" "$song" -o "$work/ours.wav" --bank "$bank" --max-seconds 600 >/dev/null 2>&1
  timeout 300 fluidsynth -ni -q -r 44100 -F "$work/peer.wav" "$bank" "$song" >/dev/null 2>&1
  ours="$(rms "$work/ours.wav")"; peer="$(rms "$work/peer.wav")"
  verdict="$(awk -v o="$ours" -v p="$peer" 'BEGIN {
    quiet = 0.0005; ratio = (p > 0) ? o / p : 0
    if (o < quiet && p < quiet) { print "same -"; exit }
    if (p < quiet) { print "ours -"; exit }
    if (o < quiet) { print "PEER -"; exit }
    print ((ratio < 1 / 1.5 || ratio > 1.5) ? "LEVEL " : "same ") ratio }')"
  read -r word ratio <<<"$verdict"
  case "$word" in PEER|LEVEL) status=1 ;; esac
  printf '%-5s  %8s  %8s  %6s  %s\n' "$word" "$ours" "$peer" "$ratio" "$song"
done < <(find "$@" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' -o -iname '*.rmi' \) -print0 | sort -z)
exit $status
