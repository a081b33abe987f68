// Reads one MTrk chunk's events one at a time, so that the file reader can merge several tracks
// straight from the file's bytes in time order without holding each track's events twice.
//
// Running status lives here and only here: the last channel status of the track. Real files
// carry it across meta-events and sysex (the public test files "running status after a
// meta-event / a sysex" do, and data bytes after FF, F0 or F7 events cannot mean anything
// else), so only a channel status sets it and nothing clears it. A data byte before any channel
// status in the track is a fault.
//
// System common and real-time messages (F1-F6, F8-FE) have no place in a file; they are
// skipped with their usual data bytes, noted as a warning, and the rest of the track plays.
#pragma once

#include "engine/MidiByteCursor.h"
#include "engine/MidiSongData.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class MidiTrackReader {
public:
    // `data` is the chunk's body as far as the file holds it; `fileOffset` is where it starts in
    // the file (for reasons that point at a byte). Ticks count from `tickOffset`.
    MidiTrackReader(std::span<const uint8_t> data, size_t fileOffset, uint16_t track,
        uint64_t tickOffset);

    // Reads the next event into Event()/Payload(). False once the track has ended: at End of
    // Track (which is itself returned as an event first), at the end of the data, or at a fault.
    bool Advance();

    const MidiEvent& Event() const { return fEvent; }
    // A sysex in F0 form is sent with its F0, which the file does not repeat in the payload.
    bool PayloadStartsWithF0() const { return fEvent.fStatus == 0xF0; }
    std::span<const uint8_t> Payload() const { return fPayload; }

    bool ReachedEndOfTrack() const { return fEndOfTrack; }
    size_t EndOfTrackOffset() const { return fEndOfTrackOffset; }  // just past it, in the chunk
    uint64_t EndTick() const { return fEndTick; }  // tick of the last event, or tickOffset
    // Why the track stopped early ("track 2: ... at byte N"); empty if it did not.
    const std::string& Fault() const { return fFault; }
    const std::string& Warning() const { return fWarning; }

private:
    bool Fail(size_t offset, const std::string& what);
    bool ReadChannelData(size_t eventStart);
    bool ReadPayload(size_t eventStart, const char* what);
    void SkipSystemMessage(uint8_t status, size_t eventStart);

    MidiByteCursor fCursor;
    size_t fFileOffset { 0 };
    uint16_t fTrack { 0 };
    uint64_t fTick { 0 };
    uint8_t fRunningStatus { 0 };
    bool fDone { false };

    MidiEvent fEvent;
    std::span<const uint8_t> fPayload;

    bool fEndOfTrack { false };
    size_t fEndOfTrackOffset { 0 };
    uint64_t fEndTick { 0 };
    std::string fFault;
    std::string fWarning;
};
