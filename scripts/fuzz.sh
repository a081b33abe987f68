#!/usr/bin/env bash
# Fuzzes the MIDI file reader for a bounded time with libFuzzer (clang, AddressSanitizer and
# UBSan), outside the CMake build. Seeds: tests/engine/fuzz-corpus/ plus, read only, the shared
# MIDI test files when they are there; new inputs go to the work folder's corpus.
# Exits non-zero on a crash, a sanitizer report, a hang or a build failure; 0 otherwise.
#   TUNEWELL_FUZZ_SECONDS  run time (default 60)
#   TUNEWELL_FUZZ_DIR      work folder (default build-fuzz/ in the checkout)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${TUNEWELL_FUZZ_SECONDS:-60}"
work="${TUNEWELL_FUZZ_DIR:-$top/build-fuzz}"
mkdir -p "$work/corpus" "$work/artifacts"

target="$work/midi-reader-fuzz"
if ! clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$top" \
    "$top/tests/engine/MidiFileReaderFuzz.cpp" "$top/engine/MidiFileReader.cpp" \
    "$top/engine/MidiTempoClock.cpp" "$top/engine/MidiTrackReader.cpp" -o "$target" >"$work/build.log" 2>&1; then
  echo "fuzz: building the MIDI reader fuzz target failed (see $work/build.log)"
  exit 1
fi

seeds=("$top/tests/engine/fuzz-corpus")
testdata="$top/../shared/testdata/test-midi-files/midi"
[ -d "$testdata" ] && seeds+=("$testdata")

# One allocation over 256 MB, 10 s on one input or 1 GB resident counts as a failure: the reader
# must stay within a small multiple of the input's size, and inputs here are at most 64 KB.
status=0
"$target" "$work/corpus" "${seeds[@]}" -max_total_time="$seconds" -max_len=65536 \
  -dict="$top/tests/engine/MidiFileReaderFuzz.dict" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" >"$work/fuzz.log" 2>&1 || status=$?

runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/fuzz.log" | grep -o '[0-9]*$' || true)"
corpus="$(ls "$work/corpus" | wc -l)"
if [ "$status" -ne 0 ]; then
  echo "fuzz: MIDI reader FAILED after ${runs:-?} runs; log $work/fuzz.log, input in $work/artifacts/"
  grep -m 3 -E 'ERROR|SUMMARY|runtime error' "$work/fuzz.log" || true
  exit 1
fi
echo "fuzz: MIDI reader, ${seconds} s, ${runs:-?} inputs run, corpus ${corpus} inputs: no crash, hang or leak"
