#!/usr/bin/env bash
# The whole test suite: installs and builds what is needed, runs every test, then the
# concurrency tests again under ThreadSanitizer and the input-reading tests under
# AddressSanitizer+UBSan. Exits non-zero when any test fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" "$top/build"

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# With no session bus, libdbus (which SDL uses for input methods and thread priority) would
# start one by forking under the X display the tests run on; a fork inside a multithreaded
# ThreadSanitizer process can hang the child, and the parent waits for it for ever. Tests that
# need a bus start a private one of their own.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/tunewell-test-bus}"
run_ctest() { # build-dir [ctest args...]
  local dir="$1"; shift
  if command -v xvfb-run >/dev/null; then
    # The server resets whenever its last client leaves, so no test inherits another's keyboard
    # layout or focus; a program connecting meanwhile is refused for a moment and tries again.
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure --timeout 300 -j 2 "$@"
  else
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -j 2 "$@"
  fi
}

status=0
run_ctest "$top/build" || status=1

# Sanitizer passes build only the labelled test targets.
sanitized() { # sanitizer label
  local dir="$top/build-$1"
  [ -f "$dir/CMakeCache.txt" ] || cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Debug \
    -DTUNEWELL_SANITIZE="$1" -DTUNEWELL_BENCH=OFF >/dev/null
  # grep reads the whole list (no -q): an early exit would break the pipe, and with pipefail
  # the sanitizer pass would be skipped silently.
  if cmake --build "$dir" --target help | grep "tests_$2" >/dev/null; then
    cmake --build "$dir" -j "$(nproc)" --target "tests_$2"
    # fluidsynth loads samples on OpenMP worker threads, whose libgomp joins ThreadSanitizer
    # cannot see: one thread there loses nothing of ours and reports no false races.
    OMP_NUM_THREADS=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan.supp" \
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp" \
      run_ctest "$dir" -L "$2" || status=1
  fi
}
sanitized thread concurrency
sanitized address input

if [ -x "$top/scripts/fuzz.sh" ]; then "$top/scripts/fuzz.sh" || status=1; fi
exit $status
