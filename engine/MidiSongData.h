// A Standard MIDI File as the sequencer plays it: every event of every track merged into one
// list in time order (ties kept in file order), times already converted to microseconds through
// the tempo map, and the variable-length payloads (sysex, meta-event bytes) packed in one buffer.
// Produced by MidiFileReader; read-only afterwards, so any thread may read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
    // Song time of the event in microseconds, exact from the tempo map (no accumulated
    // rounding: each time is computed from exact tick and tempo sums, then truncated once).
    uint64_t fTime { 0 };
    // Tick within its track's timeline (for format 2, within the whole sequence).
    uint64_t fTick { 0 };
    // 0x80..0xEF: channel message (status includes the channel).
    // 0xF0: sysex as it is sent: payload starts with 0xF0 and holds everything after it (a
    // sysex the file split into packets comes whole; escapes come as the messages they hold).
    // 0xFF: meta-event; fMetaType says which, payload holds its bytes.
    uint8_t fStatus { 0 };
    uint8_t fData1 { 0 };
    uint8_t fData2 { 0 };
    uint8_t fMetaType { 0 };
    uint16_t fTrack { 0 };
    // Payload of sysex and meta-events: fPayloadLength bytes at fPayloadOffset in
    // MidiSongData::fPayload. Zero for channel messages.
    uint32_t fPayloadOffset { 0 };
    uint32_t fPayloadLength { 0 };

    bool IsChannelMessage() const { return fStatus >= 0x80 && fStatus < 0xF0; }
    bool IsMeta() const { return fStatus == 0xFF; }
    bool IsSysex() const { return fStatus == 0xF0 || fStatus == 0xF7; }
    uint8_t Channel() const { return fStatus & 0x0F; }
    uint8_t Command() const { return fStatus & 0xF0; }
};

// Meta-event types the engine itself looks at.
enum : uint8_t {
    kMetaText = 0x01,
    kMetaLyric = 0x05,
    kMetaEndOfTrack = 0x2F,
    kMetaTempo = 0x51,
};

struct MidiSongData {
    uint16_t fFormat { 0 };        // 0, 1 or 2
    uint16_t fTrackCount { 0 };    // tracks actually read
    int16_t fDivision { 0 };       // raw division word of the header
    std::vector<MidiEvent> fEvents;
    std::vector<uint8_t> fPayload;
    // Time of the last event, End of Track included, in microseconds (64-bit here; the engine's
    // 32-bit interface saturates it).
    uint64_t fLength { 0 };

    const uint8_t* PayloadOf(const MidiEvent& event) const
    {
        return fPayload.data() + event.fPayloadOffset;
    }
};

// How a read ended. Incomplete files (truncated tracks, chunk lengths past the end, a status
// byte missing) keep every event that was read validly before the fault.
enum class MidiReadOutcome {
    Valid,
    Incomplete,
    Invalid,
};

struct MidiReadResult {
    MidiReadOutcome fOutcome { MidiReadOutcome::Invalid };
    std::string fReason;  // empty when valid; a precise reason otherwise
    MidiSongData fSong;   // what was read (empty when invalid)
    // Oddities that cost nothing (bytes after End of Track, system messages that have no place
    // in a file and were skipped); the first one found, empty if none. Any outcome may have one.
    std::string fWarning;

    // The file is larger than any song the reader takes (MidiFileReader::kMaxFileSize); it was
    // refused before its bytes were read.
    bool fTooLarge { false };

    // A song loads when it is valid, or incomplete (which always keeps at least one event).
    bool IsPlayable() const { return fOutcome != MidiReadOutcome::Invalid; }
};
