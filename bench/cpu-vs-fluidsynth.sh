#!/usr/bin/env bash
# CPU time of the player against fluidsynth, side by side in one run: `tunewell SONG` with its
# window shown and `fluidsynth` playing the same file with the same bank (FluidR3 GM, the
# player's default) through the same audio driver (SDL2's; its dummy driver unless
# $SDL_AUDIODRIVER names another), both started together and measured over the same SECONDS of
# the song, after WARMUP seconds in which both load the bank and start (default 5; the load is
# measured apart). Prints both CPU times and their ratio; the budget is 1.2 (tunewell / fluidsynth).
# Without a display it runs itself again under xvfb-run. Build tunewell first (target
# `programs`).
#   bench/cpu-vs-fluidsynth.sh [SONG] [SECONDS] [WARMUP]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
song="${1:-$top/data/demo.kar}"
seconds="${2:-20}"
warmup="${3:-5}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$song" "$seconds" "$warmup"
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
bank="$(readlink -f "$top/build/root/etc/synth/Patches300.hsb")"
player="$top/build/tools/tunewell"
[ -x "$player" ] || { echo "build tunewell first: cmake --build build --target programs" >&2; exit 2; }

# Processor time of a process so far, in nanoseconds: the sum of its threads' run times as the
# scheduler counts them (exact, where /proc's clock ticks are 10 ms coarse and miss threads
# that wake briefly a hundred times a second).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
fluidsynth -ni -a sdl2 -r 44100 -o synth.polyphony=56 "$bank" "$song" >/dev/null 2>&1 &
peer=$!
XDG_DATA_HOME="$data" "$player" "$song" >/dev/null 2>&1 &
ours=$!
sleep "$warmup"
peer_start="$(cpu_ns "$peer")"
our_start="$(cpu_ns "$ours")"
sleep "$seconds"
peer_ns=$(( $(cpu_ns "$peer") - peer_start ))
our_ns=$(( $(cpu_ns "$ours") - our_start ))
kill -TERM "$ours" "$peer" 2>/dev/null || true
wait "$ours" "$peer" 2>/dev/null || true

hz=1000000000
awk -v o="$our_ns" -v p="$peer_ns" -v hz="$hz" -v s="$seconds" -v w="$warmup" \
    -v os="$our_start" -v ps="$peer_start" 'BEGIN {
  printf "first %d s (bank load, start; threads still running): tunewell %.3f s CPU, fluidsynth %.3f s CPU\n", w, os / hz, ps / hz
  printf "next %d s of playing: tunewell %.3f s CPU, fluidsynth %.3f s CPU, ratio %.2f (budget 1.2)\n",
    s, o / hz, p / hz, (p > 0 ? o / p : 0)
}'
