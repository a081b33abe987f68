// Reads Standard MIDI Files (formats 0, 1, 2; metrical and SMPTE divisions; RIFF RMID wrappers;
// .kar files are plain MIDI files) into MidiSongData. Reads through a bounds-checked cursor and
// never asserts, throws or prints on file contents. Memory stays within a small multiple of the
// file's size. Stateless: safe from any thread.
//
// Outcomes: Invalid when nothing can be played (empty, not MIDI, no tracks, a zero division,
// no track chunk, or damage before the first event); Incomplete when events were lost (a track cut short or corrupt part-way,
// fewer tracks than declared), keeping every event read before the fault; Valid otherwise.
// Faults that lose nothing are tolerated and noted in fWarning: length fields that lie where
// End of Track tells the truth, bytes after End of Track or after the last chunk, system
// messages in a track (skipped), a track whose chunk ends without End of Track, data bytes
// above 127 (taken as 127). Running status carries across meta-events and sysex, as real files
// expect; sysex packets are joined and escapes read as the messages they hold (see
// MidiTrackReader).
#pragma once

#include "engine/MidiSongData.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class MidiFileReader {
public:
    // The largest song file read. The biggest real songs are a few megabytes; past this a file
    // is refused (fTooLarge) rather than held in memory with its events.
    static constexpr size_t kMaxFileSize { size_t { 64 } << 20 };

    static MidiReadResult Read(std::span<const uint8_t> bytes);
    // Checks the size and the first bytes (a MIDI or RMID header) before reading the rest.
    static MidiReadResult ReadFile(const std::string& path);

private:
    static MidiReadResult ReadBytes(std::span<const uint8_t> bytes);
};
