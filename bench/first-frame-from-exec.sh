#!/usr/bin/env bash
# From `tunewell demo.kar`'s exec to its window's first frame, with the large default bank
# loading in the background: the benchmark program is started afresh for each run, so dynamic
# linking and the display's start count (budget 150 ms). Prints each run and the mean's ratio
# to the budget. Without a display it runs itself again under xvfb-run.
#   bench/first-frame-from-exec.sh [RUNS] [BUILD]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
build="${2:-$top/build}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs" "$build"
fi
bench="$build/bench/TunewellAppBench"
[ -x "$bench" ] || { echo "build the TunewellAppBench target first" >&2; exit 2; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
total=0
for run in $(seq 1 "$runs"); do
  ms="$(TUNEWELL_EXEC_START_NS="$(date +%s%N)" "$bench" --benchmark_filter=BM_ExecToFirstFrame \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ExecToFirstFrame/ { print $3 }')"
  [ -n "$ms" ] || { echo "run $run: no frame" >&2; exit 1; }
  echo "run $run: ${ms} ms"
  total="$(awk -v t="$total" -v m="$ms" 'BEGIN { print t + m }')"
done
awk -v t="$total" -v n="$runs" 'BEGIN { m = t / n; printf "mean %.1f ms, ratio to the 150 ms budget %.2f\n", m, m / 150 }'
