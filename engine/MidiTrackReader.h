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
//
// What real files hold beyond the letter of the format, read as other players read it:
// - A data byte above 0x7F inside a channel message is still a data byte (some editors write
//   velocities of 204 or 255); its value is taken as 127. A program or controller number above
//   127 names nothing, so that message is dropped.
// - A sysex split into packets (F0 without its closing F7, then F7 continuations, the last one
//   ending in F7) comes out as one sysex at the time of its last packet. A packet left open
//   when anything else follows goes out as it stands.
// - Any other F7 event is an escape: its bytes are MIDI messages sent as they are, so they come
//   out as the channel messages (or whole sysex) they hold, at the escape's time.
#pragma once

#include "engine/MidiByteCursor.h"
#include "engine/MidiSongData.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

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
    // A sysex in F0 form is sent with its F0, which the file does not repeat in the payload
    // (a reassembled one holds it already).
    bool PayloadStartsWithF0() const { return fEvent.fStatus == 0xF0 && !fPayloadHasF0; }
    std::span<const uint8_t> Payload() const { return fPayload; }

    bool ReachedEndOfTrack() const { return fEndOfTrack; }
    size_t EndOfTrackOffset() const { return fEndOfTrackOffset; }  // just past it, in the chunk
    uint64_t EndTick() const { return fEndTick; }  // tick of the last event, or tickOffset
    // Why the track stopped early ("track 2: ... at byte N"); empty if it did not.
    const std::string& Fault() const { return fFault; }
    const std::string& Warning() const { return fWarning; }

private:
    enum class ChannelData { Event, Dropped, Fault };
    // An event waiting its turn: a sysex packet left open, or what an escape held.
    struct Queued {
        MidiEvent fEvent;
        std::span<const uint8_t> fPayload;  // from the file, unless fOwned holds the bytes
        std::vector<uint8_t> fOwned;
        bool fHasF0 { false };
    };

    bool Fail(size_t offset, const std::string& what);  // SetFault, then Finish
    void SetFault(size_t offset, const std::string& what);
    // The track has no more events: an open sysex packet still goes out.
    bool Finish();
    ChannelData ReadChannelData(size_t eventStart);
    bool ReadPayload(size_t eventStart, const char* what);
    void SkipSystemMessage(uint8_t status, size_t eventStart);
    void Warn(size_t offset, const std::string& what);
    // Returns the current event, after the open sysex packet if there is one.
    bool Emit();
    bool TakeQueued();
    void QueueOpenSysex();
    void QueueSysex(std::vector<uint8_t> bytes);
    // F0 event read: whole, or the first packet of a split one. True if an event is ready.
    bool ReadSysex();
    // F7 event read: a continuation of the open packet, or an escape. True if an event is ready.
    bool ReadEscape();
    void QueueEscapedMessages(std::span<const uint8_t> bytes);

    MidiByteCursor fCursor;
    size_t fFileOffset { 0 };
    uint16_t fTrack { 0 };
    uint64_t fTick { 0 };
    uint8_t fRunningStatus { 0 };
    bool fDone { false };

    MidiEvent fEvent;
    std::span<const uint8_t> fPayload;
    std::vector<uint8_t> fOwnedPayload;  // the current event's bytes when not the file's
    bool fPayloadHasF0 { false };

    std::deque<Queued> fQueue;
    bool fSysexOpen { false };
    std::vector<uint8_t> fSysex;  // the open packet's bytes so far, F0 first
    uint64_t fSysexTick { 0 };

    bool fEndOfTrack { false };
    size_t fEndOfTrackOffset { 0 };
    uint64_t fEndTick { 0 };
    std::string fFault;
    std::string fWarning;
};
