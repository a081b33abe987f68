#!/usr/bin/env bash
# The main job: installs and builds what is needed, then runs the player.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" "$top/build"
exec "$top/build/tools/tunewell-render" "$top/data/demo.kar" -o "$top/build/demo.wav" "$@"
