#!/usr/bin/env bash
# The engine's CPU cost while a song plays, against fluidsynth playing the same song with the
# same bank and settings through the same audio path, side by side.
#   scripts/compare-cpu.sh [--bank SF2] [--build DIR] [SONG]
# Like for like: both play live through SDL (fluidsynth's sdl2 driver, our SdlAudioOutput) on
# SDL's dummy driver, which takes buffers in real time without a sound card (set
# SDL_AUDIODRIVER to compare on a real device instead); float samples at 44.1 kHz in buffers of
# 1024 frames; polyphony 224, gain 0.2, 4th-order interpolation, chorus on, and the reverb of
# our default room. Each side plays the whole song to its end; its CPU time (user + system,
# every thread) less that of a run that only loads the bank and exits is what playing cost.
# Prints both and "ratio" (ours / fluidsynth); the goal is at most 1.1.
set -euo pipefail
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
song="${1:-$top/data/demo.kar}"
play="$build/tools/tunewell-play"
[ -x "$play" ] || { echo "no $play: build the tunewell-play target" >&2; exit 2; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

peer=(fluidsynth -a sdl2 -i -q -r 44100 -g 0.2 -o synth.polyphony=224 -o audio.period-size=1024
  -o audio.sample-format=float -o synth.reverb.room-size=0.3 -o synth.reverb.damp=0.5
  -o synth.reverb.width=0.6 -o synth.reverb.level=0.55 "$bank")
ours=("$play" "$song" --bank "$bank" --reverb 4)

# Runs a command and writes its CPU seconds (user + system) to a file.
cpu() { local out="$1"; shift; local TIMEFORMAT='%U %S'; { time "$@" >/dev/null 2>&1; } 2>"$out.raw";
  awk '{ print $1 + $2 }' "$out.raw" >"$out"; }

cpu "$work/ours-load" "${ours[@]}" --seconds 0
cpu "$work/peer-load" "${peer[@]}"
cpu "$work/ours-play" "${ours[@]}" & first=$!
cpu "$work/peer-play" "${peer[@]}" "$song" & second=$!
wait "$first" "$second"
awk -v ol="$(cat "$work/ours-load")" -v op="$(cat "$work/ours-play")" \
    -v pl="$(cat "$work/peer-load")" -v pp="$(cat "$work/peer-play")" 'BEGIN {
  o = op - ol; p = pp - pl
  printf "ours_cpu_s %.2f (load %.2f)  fluidsynth_cpu_s %.2f (load %.2f)  ratio %.3f\n", o, ol, p, pl, o / p }'
