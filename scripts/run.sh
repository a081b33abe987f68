#!/usr/bin/env bash
# The main job: installs and builds what is needed, then plays the demo song (or the song given
# as the first argument) aloud, silently where there is no sound device, with its lyric lines
# shown as they are sung: in the player's window when a display exists, else in the terminal.
# Ends by itself at the song's end, or when the window is closed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
TUNEWELL_TARGET=tunewell-lyrics "$top/scripts/setup.sh" "$top/build"
song="${1:-$top/data/demo.kar}"
exec "$top/build/tools/tunewell-lyrics" "$song" --play
