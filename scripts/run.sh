#!/usr/bin/env bash
# The main job: installs and builds what is needed, then plays the demo song (or the song given
# as the first argument) aloud, silently where there is no sound device. Where a display exists
# it starts the player, tunewell, in its window (it ends when the window is closed, on Ctrl+Q or
# Ctrl+C); without one it plays the song in the terminal, printing each lyric line as it is
# sung, and ends at the song's end or on Ctrl+C.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
TUNEWELL_TARGET="tunewell tunewell-lyrics" "$top/scripts/setup.sh" "$top/build"
song="${1:-$top/data/demo.kar}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/build/tools/tunewell" "$song"
fi
exec "$top/build/tools/tunewell-lyrics" "$song" --play
