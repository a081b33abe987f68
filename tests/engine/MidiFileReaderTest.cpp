// test-label: input
// The MIDI file reader on byte-built files: formats, divisions, running status, sysex forms,
// meta-events, RMID, exact tempo-map times, and inputs that lie or break off.
#include "engine/MidiFileReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Be32(uint32_t value)
{
    return { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
}

Bytes Le32(uint32_t value)
{
    return { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
}

Bytes Tag(const char* id) { return { uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]) }; }

// A chunk whose length field is the true length of `data`.
Bytes Chunk(const char* id, const Bytes& data) { return Cat({ Tag(id), Be32(uint32_t(data.size())), data }); }

// The standard six-byte header chunk.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return Chunk("MThd",
        {
            uint8_t(format >> 8), uint8_t(format),     // format
            uint8_t(tracks >> 8), uint8_t(tracks),     // number of tracks
            uint8_t(division >> 8), uint8_t(division), // division
        });
}

Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

const Bytes kEndOfTrack { 0x00, 0xFF, 0x2F, 0x00 };  // delta 0, End of Track

std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// One line per event: "time track: status data" (meta: FFtype payload; sysex: status payload).
std::vector<std::string> Describe(const MidiSongData& song)
{
    std::vector<std::string> lines;
    char text[64];
    for (const MidiEvent& event : song.fEvents) {
        std::snprintf(text, sizeof text, "%llu t%u: ", static_cast<unsigned long long>(event.fTime),
            unsigned { event.fTrack });
        std::string line { text };
        if (event.IsMeta()) {
            std::snprintf(text, sizeof text, "FF%02X ", event.fMetaType);
            line += text + Hex(song.PayloadOf(event), event.fPayloadLength);
        } else if (event.IsSysex()) {
            std::snprintf(text, sizeof text, "%02X ", event.fStatus);
            line += text + Hex(song.PayloadOf(event), event.fPayloadLength);
        } else {
            bool oneDataByte { event.Command() == 0xC0 || event.Command() == 0xD0 };
            if (oneDataByte)
                std::snprintf(text, sizeof text, "%02X %02X", event.fStatus, event.fData1);
            else
                std::snprintf(text, sizeof text, "%02X %02X %02X", event.fStatus, event.fData1,
                    event.fData2);
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

struct ReadCase {
    const char* fName;
    Bytes fFile;
    std::vector<std::string> fEvents;
    uint64_t fLength;
    std::string fWarning {};
};

void PrintTo(const ReadCase& test, std::ostream* out) { *out << test.fName; }

class ReadsWellFormedFiles : public testing::TestWithParam<ReadCase> { };

TEST_P(ReadsWellFormedFiles, EventsTimesAndLength)
{
    const ReadCase& test { GetParam() };
    MidiReadResult result { MidiFileReader::Read(test.fFile) };
    EXPECT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    EXPECT_EQ(result.fReason, "");
    EXPECT_EQ(result.fWarning, test.fWarning);
    EXPECT_EQ(Describe(result.fSong), test.fEvents);
    EXPECT_EQ(result.fSong.fLength, test.fLength);
}

const ReadCase kWellFormed[] {
    { "Format0TicksPerQuarter",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0x90, 0x3C, 0x64,  // delta 0: note on C4
                0x60, 0x80, 0x3C, 0x40,  // delta 96 (a quarter at 120 bpm): note off
                0x30, 0xC1, 0x05,        // delta 48: program change, one data byte
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "0 t0: 90 3C 64", "500000 t0: 80 3C 40", "750000 t0: C1 05", "750000 t0: FF2F " },
        750000 },
    { "Format1MergesTracksTiesInTrackOrder",
        Cat({ Header(1, 2, 96),
            Track({
                0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1 000 000 us per quarter
                0x60, 0x90, 0x3C, 0x64,                    // delta 96: note on
                0x00, 0xFF, 0x2F, 0x00,                    // End of Track
            }),
            Track({
                0x00, 0x91, 0x40, 0x64,  // delta 0: note on, channel 2
                0x60, 0x81, 0x40, 0x00,  // delta 96: note off, same tick as track 1's note on
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "0 t0: FF51 0F4240", "0 t1: 91 40 64", "1000000 t0: 90 3C 64", "1000000 t0: FF2F ",
            "1000000 t1: 81 40 00", "1000000 t1: FF2F " },
        1000000 },
    { "Format1TempoInLaterTrackAppliesToAll",
        Cat({ Header(1, 2, 96),
            Track({
                0x81, 0x40, 0x90, 0x3C, 0x64,  // delta 192 (two bytes): note on
                0x00, 0xFF, 0x2F, 0x00,        // End of Track
            }),
            Track({
                0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // delta 96: tempo 1 000 000
                0x00, 0xFF, 0x2F, 0x00,                    // End of Track
            }) }),
        // 96 ticks at 500 000 + 96 ticks at 1 000 000 per quarter.
        { "500000 t1: FF51 0F4240", "500000 t1: FF2F ", "1500000 t0: 90 3C 64",
            "1500000 t0: FF2F " },
        1500000 },
    { "Format2TracksPlayInTurnEachWithItsOwnTempo",
        Cat({ Header(2, 2, 96),
            Track({
                0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1 000 000
                0x60, 0x90, 0x3C, 0x64,                    // delta 96: note on at 1 s
                0x00, 0xFF, 0x2F, 0x00,                    // End of Track at 1 s
            }),
            Track({
                0x60, 0x90, 0x3E, 0x64,  // delta 96 at the default tempo: 0.5 s after track 1
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "0 t0: FF51 0F4240", "1000000 t0: 90 3C 64", "1000000 t0: FF2F ",
            "1500000 t1: 90 3E 64", "1500000 t1: FF2F " },
        1500000 },
    { "Smpte25FramesIgnoresTempo",
        Cat({ Header(0, 1, 0xE728),  // -25 frames per second, 40 ticks per frame: 1 ms per tick
            Track({
                0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo: no effect in SMPTE time
                0x87, 0x68, 0x90, 0x3C, 0x64,              // delta 1000: one second
                0x00, 0xFF, 0x2F, 0x00,                    // End of Track
            }) }),
        { "0 t0: FF51 0F4240", "1000000 t0: 90 3C 64", "1000000 t0: FF2F " }, 1000000 },
    { "Smpte24Frames",
        Cat({ Header(1, 2, 0xE802),  // -24 frames per second, 2 ticks per frame
            Track({
                0x01, 0x90, 0x3C, 0x64,  // delta 1: 1/48 s = 20833.33 us
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }),
            Track({
                0x30, 0x80, 0x3C, 0x00,  // delta 48: one second
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "20833 t0: 90 3C 64", "20833 t0: FF2F ", "1000000 t1: 80 3C 00", "1000000 t1: FF2F " },
        1000000 },
    { "Smpte2997DropFrame",
        Cat({ Header(0, 1, 0xE304),  // -29 (29.97 drop frame), 4 ticks per frame
            Track({
                0x01, 0x90, 0x3C, 0x64,  // delta 1: 1001/120000 s = 8341.66 us
                0x77, 0x80, 0x3C, 0x00,  // delta 119: tick 120 = 30 frames = 1.001 s
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "8341 t0: 90 3C 64", "1001000 t0: 80 3C 00", "1001000 t0: FF2F " }, 1001000 },
    { "Smpte30Frames",
        Cat({ Header(0, 1, 0xE250),  // -30 frames per second, 80 ticks per frame
            Track({
                0x83, 0x60, 0x90, 0x3C, 0x64,  // delta 480: 0.2 s
                0x00, 0xFF, 0x2F, 0x00,        // End of Track
            }) }),
        { "200000 t0: 90 3C 64", "200000 t0: FF2F " }, 200000 },
    { "RunningStatusSurvivesMetaAndSysex",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0x90, 0x3C, 0x64,              // note on, sets running status
                0x00, 0x3E, 0x64,                    // running status: note on
                0x00, 0xFF, 0x01, 0x01, 0x41,        // text "A"
                0x00, 0x40, 0x64,                    // still running status after the meta
                0x00, 0xF0, 0x02, 0x7E, 0xF7,        // sysex
                0x00, 0x41, 0x64,                    // still running status after the sysex
                0x00, 0xC0, 0x07,                    // program change replaces it
                0x00, 0x08,                          // running program change
                0x00, 0xFF, 0x2F, 0x00,              // End of Track
            }) }),
        { "0 t0: 90 3C 64", "0 t0: 90 3E 64", "0 t0: FF01 41", "0 t0: 90 40 64", "0 t0: F0 F07EF7",
            "0 t0: 90 41 64", "0 t0: C0 07", "0 t0: C0 08", "0 t0: FF2F " },
        0 },
    { "SysexFormsAndMetaEventsKeptWithBytes",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,  // whole sysex (GM on)
                0x00, 0xF0, 0x02, 0x43, 0x10,                    // first packet, no F7 yet
                0x01, 0xF7, 0x02, 0x4C, 0xF7,                    // last packet: one sysex now
                0x00, 0xF7, 0x02, 0xF3, 0x01,                    // escape holding a song select
                0x00, 0xFF, 0x05, 0x02, 0x4C, 0x61,              // lyric "La"
                0x00, 0xFF, 0x7F, 0x03, 0x00, 0x00, 0x41,        // sequencer-specific
                0x00, 0xFF, 0x60, 0x00,                          // unknown type, empty
                0x00, 0xFF, 0x2F, 0x00,                          // End of Track
            }) }),
        { "0 t0: F0 F07E7F0901F7", "5208 t0: F0 F043104CF7", "5208 t0: FF05 4C61",
            "5208 t0: FF7F 000041", "5208 t0: FF60 ", "5208 t0: FF2F " },
        5208 },
    // What editors write beyond the letter of the format, read as other players read it.
    { "DataBytesAbove127TakenAs127",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xB0, 0x07, 0xFF,  // volume 255
                0x00, 0x90, 0x2D, 0xCC,  // velocity 204
                0x00, 0x3C, 0xFF,        // running status, velocity 255
                0x00, 0xE0, 0x3F, 0x8E,  // bend
                0x60, 0x80, 0xBC, 0xCC,  // key 188
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        { "0 t0: B0 07 7F", "0 t0: 90 2D 7F", "0 t0: 90 3C 7F", "0 t0: E0 3F 7F",
            "500000 t0: 80 7F 7F", "500000 t0: FF2F " },
        500000, "track 1: data byte 0xFF taken as 127 at byte 25" },
    { "ProgramOrControllerAbove127Dropped",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xC0, 0x98,        // program 152: names nothing
                0x00, 0xB0, 0x87, 0x20,  // controller 135
                0x00, 0xC0, 0x18,        // program 24
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        { "0 t0: C0 18", "0 t0: FF2F " }, 0, "track 1: program 0x98 dropped at byte 24" },
    { "SplitSysexInThreePacketsBetweenNotes",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xF0, 0x03, 0x7F, 0x7F, 0x04,  // master volume, first packet
                0x00, 0x90, 0x3C, 0x64,              // a note between packets sends it as it is
                0x00, 0xF0, 0x02, 0x7F, 0x7F,        // master volume again, split
                0x30, 0xF7, 0x02, 0x04, 0x01,        // middle packet
                0x30, 0xF7, 0x03, 0x00, 0x10, 0xF7,  // last packet
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        { "0 t0: F0 F07F7F04", "0 t0: 90 3C 64", "500000 t0: F0 F07F7F04010010F7",
            "500000 t0: FF2F " },
        500000 },
    { "EscapesSendTheMessagesTheyHold",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0x90, 0x3C, 0x64,                    // sets the track's running status
                0x00, 0xF7, 0x06, 0xC1, 0x18, 0x91, 0x40, 0x64, 0x41,  // program, note, cut note
                0x00, 0xF7, 0x07, 0xF8, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7,  // clock, GM on
                0x00, 0x3E, 0x64,                          // the track's running status holds
                0x60, 0xF7, 0x04, 0x81, 0x40, 0x00, 0xFE,  // note off, active sensing
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        { "0 t0: 90 3C 64", "0 t0: C1 18", "0 t0: 91 40 64", "0 t0: F0 F07E7F0901F7",
            "0 t0: 90 3E 64", "500000 t0: 81 40 00", "500000 t0: FF2F " },
        500000 },
    { "OpenSysexAtEndOfTrackGoesOut",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xF0, 0x04, 0x7E, 0x7F, 0x09, 0x01,  // GM on without its F7
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        { "0 t0: F0 F07E7F0901", "0 t0: FF2F " }, 0 },
    { "LongerHeaderAndUnknownChunksSkipped",
        Cat({ Tag("MThd"), Be32(8),      // header of 8 bytes
            { 0x00, 0x00,                // format 0
                0x00, 0x01,              // one track
                0x00, 0x60,              // 96 ticks per quarter
                0xAB, 0xCD },            // two bytes of a future field
            Chunk("XFIH", { 1, 2, 3 }),  // unknown chunk
            Track({
                0x60, 0x90, 0x3C, 0x64,  // delta 96: note on
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
            }) }),
        { "500000 t0: 90 3C 64", "500000 t0: FF2F " }, 500000 },
    { "RmidWrapper",
        [] {
            Bytes smf { Cat({ Header(0, 1, 96), Track({ 0x60, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00 }) }) };
            Bytes form { Cat({ Tag("RMID"),
                Tag("DISP"), Le32(3), { 0x01, 0x02, 0x03, 0x00 },  // odd size, padded
                Tag("data"), Le32(uint32_t(smf.size())), smf }) };
            return Cat({ Tag("RIFF"), Le32(uint32_t(form.size())), form });
        }(),
        { "500000 t0: 90 3C 64", "500000 t0: FF2F " }, 500000 },
    { "TrackWithoutEndOfTrackEndsWithItsChunk",
        Cat({ Header(0, 1, 96), Track({ 0x60, 0x90, 0x3C, 0x64 }) }),
        { "500000 t0: 90 3C 64" }, 500000, "track 1: no End of Track" },
    { "NothingAfterEndOfTrackIsRead",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0x90, 0x3C, 0x64,  // note on
                0x00, 0xFF, 0x2F, 0x00,  // End of Track
                0x60, 0x80, 0x3C, 0x40,  // still inside the chunk: not part of the track
            }) }),
        { "0 t0: 90 3C 64", "0 t0: FF2F " }, 0, "track 1: 4 bytes after End of Track ignored" },
};

INSTANTIATE_TEST_SUITE_P(MidiFileReader, ReadsWellFormedFiles, testing::ValuesIn(kWellFormed),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string { info.param.fName }; });

struct BadCase {
    const char* fName;
    Bytes fFile;
    MidiReadOutcome fOutcome;
    const char* fReason;  // substring of the reason
    size_t fEventsKept;
};

void PrintTo(const BadCase& test, std::ostream* out) { *out << test.fName; }

class FailsCleanly : public testing::TestWithParam<BadCase> { };

TEST_P(FailsCleanly, OutcomeReasonAndWhatIsKept)
{
    const BadCase& test { GetParam() };
    MidiReadResult result { MidiFileReader::Read(test.fFile) };
    EXPECT_EQ(result.fOutcome, test.fOutcome);
    EXPECT_NE(result.fReason.find(test.fReason), std::string::npos) << result.fReason;
    EXPECT_EQ(result.fSong.fEvents.size(), test.fEventsKept);
    EXPECT_EQ(result.IsPlayable(), test.fOutcome != MidiReadOutcome::Invalid);
}

const BadCase kBad[] {
    { "EmptyFile", {}, MidiReadOutcome::Invalid, "empty file", 0 },
    { "NotMidi", { 'R', 'I', 'F', 'X', 0, 0, 0, 0 }, MidiReadOutcome::Invalid, "not a MIDI file", 0 },
    { "HeaderCutShort", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0 }, MidiReadOutcome::Invalid,
        "shorter than 6", 0 },
    { "HeaderLengthFour", Cat({ Tag("MThd"), Be32(4), { 0, 0, 0, 1 } }), MidiReadOutcome::Invalid,
        "shorter than 6", 0 },
    { "ZeroTracks", Cat({ Header(1, 0, 96), Track(kEndOfTrack) }), MidiReadOutcome::Invalid,
        "no tracks", 0 },
    { "UnknownFormat", Cat({ Header(3, 1, 96), Track(kEndOfTrack) }), MidiReadOutcome::Invalid,
        "format 3", 0 },
    { "ZeroDivision", Cat({ Header(0, 1, 0), Track(kEndOfTrack) }), MidiReadOutcome::Invalid,
        "division", 0 },
    { "SmpteZeroTicksPerFrame", Cat({ Header(0, 1, 0xE700), Track(kEndOfTrack) }),
        MidiReadOutcome::Invalid, "division", 0 },
    { "NoTrackChunk", Cat({ Header(0, 1, 96), Chunk("Junk", { 1 }) }), MidiReadOutcome::Invalid,
        "no track", 0 },
    { "RiffThatIsNotRmid", Cat({ Tag("RIFF"), Le32(4), Tag("WAVE") }), MidiReadOutcome::Invalid,
        "not RMID", 0 },
    { "RmidWithoutData", Cat({ Tag("RIFF"), Le32(12), Tag("RMID"), Tag("INFO"), Le32(0) }),
        MidiReadOutcome::Invalid, "without a data chunk", 0 },
    { "RunningStatusWithNoStatus",
        Cat({ Header(0, 1, 96),
            Track({
                0x00, 0xFF, 0x01, 0x01, 0x41,  // text
                0x00, 0x3C, 0x64,              // data bytes, no status ever given
                0x00, 0xFF, 0x2F, 0x00,
            }) }),
        MidiReadOutcome::Incomplete, "data byte 0x3C with no running status at byte 28", 1 },
    { "TruncatedRunningStatusAtTrackEnd",
        Cat({ Header(0, 1, 96), Track({ 0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E }) }),
        MidiReadOutcome::Incomplete, "the track ends inside a channel message at byte 26", 1 },
    { "OpenSysexKeptWhenTheTrackBreaksOff",
        Cat({ Header(0, 1, 96), Track({ 0x00, 0xF0, 0x02, 0x43, 0x10, 0x00, 0xF7, 0x05, 0x4C }) }),
        MidiReadOutcome::Incomplete, "sysex escape of 5 bytes runs past", 1 },
    { "DeltaTimeLongerThanFourBytes",
        Cat({ Header(0, 1, 96), Track({ 0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x3C, 0x00 }) }),
        MidiReadOutcome::Incomplete, "delta time longer than 4 bytes", 1 },
    { "MetaLengthPastTrackEnd",
        Cat({ Header(0, 1, 96), Track({ 0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x7F, 0x41 }) }),
        MidiReadOutcome::Incomplete, "meta-event of 127 bytes runs past the end", 1 },
    { "SysexLengthTooLong",
        Cat({ Header(0, 1, 96), Track({ 0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7 }) }),
        MidiReadOutcome::Invalid, "sysex length longer than 4 bytes at byte 22; no event could be read", 0 },
    { "TrackChunkLengthPastEndOfFile",
        Cat({ Header(0, 1, 96), Tag("MTrk"), Be32(1000),  // claims 1000 bytes, 6 follow
            { 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80 } }),
        MidiReadOutcome::Incomplete, "track 1: the track ends inside a channel message", 1 },
    { "FewerTracksThanDeclared", Cat({ Header(1, 3, 96), Track({ 0x00, 0x90, 0x3C, 0x64 }) }),
        MidiReadOutcome::Incomplete, "declares 3 tracks, 1 found", 1 },
};

INSTANTIATE_TEST_SUITE_P(MidiFileReader, FailsCleanly, testing::ValuesIn(kBad),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string { info.param.fName }; });

// Times come from exact sums, not from per-event rounding: with three ticks per quarter and
// tempos alternating 1 000 000 and 500 001, a tick lasts 333 333.33 then 166 667 us. Rounding
// each step would lose a third of a microsecond per pair, 10 ms over this song.
TEST(MidiFileReaderTempo, ManyTempoChangesDoNotDrift)
{
    constexpr int kPairs { 30000 };
    Bytes events;
    for (int i = 0; i < kPairs; ++i) {
        Bytes slow { 0x01, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 };  // delta 1, tempo 1 000 000
        Bytes fast { 0x01, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x21 };  // delta 1, tempo 500 001
        events.insert(events.end(), slow.begin(), slow.end());
        events.insert(events.end(), fast.begin(), fast.end());
    }
    events.insert(events.end(), { 0x01, 0x90, 0x3C, 0x64 });  // one tick at 500 001
    MidiReadResult result { MidiFileReader::Read(Cat({ Header(0, 1, 3), Track(events) })) };
    ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    const std::vector<MidiEvent>& read { result.fSong.fEvents };
    ASSERT_EQ(read.size(), size_t { 2 * kPairs + 1 });

    // Tick 1 is at 500 000 / 3; after it every tick alternates the two tempos.
    // Event k (0-based) sits at tick k + 1: one default tick, then k ticks alternating.
    auto exact = [](uint64_t k) {
        uint64_t slowTicks { (k + 1) / 2 }, fastTicks { k / 2 };
        return (500000 + slowTicks * 1000000 + fastTicks * 500001) / 3;
    };
    for (uint64_t k : { uint64_t { 0 }, uint64_t { 1 }, uint64_t { 2 }, uint64_t { 12345 },
             uint64_t { 2 * kPairs - 1 }, uint64_t { 2 * kPairs } })
        EXPECT_EQ(read[k].fTime, exact(k)) << "event " << k;
    // 500 000/3 + 30 000 × 1 500 001/3 = 15 000 176 666.67 us.
    EXPECT_EQ(result.fSong.fLength, uint64_t { 15000176666 });
}

TEST(MidiFileReaderTempo, AbsurdDeltaTimesSaturate)
{
    Bytes events { 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF };  // slowest tempo there is
    for (int i = 0; i < 5000; ++i)
        events.insert(events.end(), { 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00 });  // 2^28-1 ticks, text
    MidiReadResult result { MidiFileReader::Read(Cat({ Header(0, 1, 1), Track(events) })) };
    ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    uint64_t previous { 0 };
    for (const MidiEvent& event : result.fSong.fEvents) {
        ASSERT_GE(event.fTime, previous);
        previous = event.fTime;
    }
    EXPECT_EQ(result.fSong.fLength, UINT64_MAX);
}

// What a read song holds, growth slack included. The smallest event is two bytes of file
// (delta and a running-status data byte) and takes 32 bytes in memory; the bound leaves room
// for a vector's growth but not for anything that scales worse than the file.
size_t HeldBytes(const MidiSongData& song)
{
    return song.fEvents.capacity() * sizeof(MidiEvent) + song.fPayload.capacity();
}
constexpr size_t kMaxBytesHeldPerFileByte { 40 };

TEST(MidiFileReaderLimits, MillionEventsAtOneInstantKeepFileOrder)
{
    constexpr uint32_t kPerTrack { 500000 };
    auto track = [](uint8_t channel) {
        Bytes events { 0x00, uint8_t(0xB0 | channel), 0x00, 0x00 };
        for (uint32_t i = 1; i < kPerTrack; ++i)
            events.insert(events.end(), { 0x00, uint8_t(i % 128), uint8_t(i / 128 % 128) });
        return Track(events);
    };
    Bytes file { Cat({ Header(1, 2, 96), track(0), track(1) }) };
    MidiReadResult result { MidiFileReader::Read(file) };
    ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    EXPECT_LE(HeldBytes(result.fSong), kMaxBytesHeldPerFileByte * file.size());
    const std::vector<MidiEvent>& read { result.fSong.fEvents };
    ASSERT_EQ(read.size(), size_t { 2 * kPerTrack });
    for (size_t i = 0; i < read.size(); ++i) {
        uint32_t n { uint32_t(i % kPerTrack) };
        ASSERT_EQ(read[i].fTrack, i / kPerTrack) << i;
        ASSERT_EQ(read[i].fData1, n % 128) << i;
        ASSERT_EQ(read[i].fData2, n / 128 % 128) << i;
        ASSERT_EQ(read[i].fTime, 0u);
    }
}

TEST(MidiFileReaderLimits, InterleavedTracksMergeStably)
{
    // 64 tracks, each with an event every 64 ticks offset by its index, plus a shared tick.
    constexpr int kTracks { 64 }, kEvents { 2000 };
    Bytes file { Header(1, kTracks, 96) };
    for (int t = 0; t < kTracks; ++t) {
        Bytes events { uint8_t(t), uint8_t(0x90 | (t % 16)), 0x00, uint8_t(t) };
        for (int i = 1; i < kEvents; ++i)
            events.insert(events.end(), { 0x40, uint8_t(i % 128), uint8_t(t) });  // delta 64
        file = Cat({ file, Track(events) });
    }
    MidiReadResult result { MidiFileReader::Read(file) };
    ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    const std::vector<MidiEvent>& read { result.fSong.fEvents };
    ASSERT_EQ(read.size(), size_t { kTracks * kEvents });
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i].fTick, i) << "every tick holds exactly one event, in tick order";
        ASSERT_EQ(read[i].fTrack, i % kTracks);
    }
}

TEST(MidiFileReaderLimits, MegabyteTextEventKeptWhole)
{
    constexpr uint32_t kSize { 1 << 20 };
    Bytes events { 0x00, 0xFF, 0x01, 0xC0, 0x80, 0x00 };  // text, length 2^20 in three bytes
    for (uint32_t i = 0; i < kSize; ++i)
        events.push_back(uint8_t('a' + i % 26));
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    Bytes file { Cat({ Header(0, 1, 96), Track(events) }) };
    MidiReadResult result { MidiFileReader::Read(file) };
    ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << result.fReason;
    const MidiSongData& song { result.fSong };
    EXPECT_LE(HeldBytes(song), kMaxBytesHeldPerFileByte * file.size());
    ASSERT_EQ(song.fEvents.size(), 2u);
    ASSERT_EQ(song.fEvents[0].fPayloadLength, kSize);
    const uint8_t* text { song.PayloadOf(song.fEvents[0]) };
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[kSize - 1], uint8_t('a' + (kSize - 1) % 26));
}

// Length fields that lie while End of Track tells the truth: nothing is lost, later tracks are
// found where End of Track says the chunk ends.
TEST(MidiFileReaderLimits, ChunkLengthsThatLieStillFindLaterTracks)
{
    const Bytes firstTrackBody { 0x00, 0x90, 0x3C, 0x64, 0x60, 0xFF, 0x2F, 0x00 };  // End at 96
    const Bytes secondTrack { Track({ 0x30, 0x91, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00 }) };
    const std::vector<std::string> expected { "0 t0: 90 3C 64", "250000 t1: 91 3E 64",
        "250000 t1: FF2F ", "500000 t0: FF2F " };
    struct {
        const char* fName;
        Bytes fFile;
        const char* fWarning;
    } cases[] {
        { "track length past the end of the file",
            Cat({ Header(1, 2, 96), Tag("MTrk"), Be32(0x7FFFFFF0), firstTrackBody, secondTrack }), "" },
        { "track length reaching into the next track",
            Cat({ Header(1, 2, 96), Tag("MTrk"), Be32(uint32_t(firstTrackBody.size() + 6)),
                firstTrackBody, secondTrack }),
            "" },
        { "header length past the end of the file",
            Cat({ Tag("MThd"), Be32(0x10000), { 0, 1, 0, 2, 0, 96 }, Tag("MTrk"),
                Be32(uint32_t(firstTrackBody.size())), firstTrackBody, secondTrack }),
            "MIDI header declares 65536 bytes" },
    };
    for (const auto& test : cases) {
        MidiReadResult result { MidiFileReader::Read(test.fFile) };
        EXPECT_EQ(result.fOutcome, MidiReadOutcome::Valid) << test.fName << ": " << result.fReason;
        EXPECT_EQ(Describe(result.fSong), expected) << test.fName;
        if (*test.fWarning == '\0') {
            EXPECT_EQ(result.fWarning, "") << test.fName;
        } else {
            EXPECT_EQ(result.fWarning.find(test.fWarning), 0u) << test.fName << ": " << result.fWarning;
        }
    }
}

// Cut anywhere, a file (bare or wrapped as RMID) never reads as valid, always says why, and
// keeps every event that was whole before the cut.
TEST(MidiFileReaderLimits, EveryPrefixOfAFileFailsCleanly)
{
    Bytes smf { Cat({ Header(1, 2, 96),
        Track({ 0x00, 0xFF, 0x03, 0x02, 0x41, 0x42, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0x90, 0x3C,
            0x64, 0x81, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00 }),
        Track({ 0x00, 0xC0, 0x01, 0x60, 0xE0, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00 }) }) };
    Bytes form { Cat({ Tag("RMID"), Tag("data"), Le32(uint32_t(smf.size())), smf }) };
    Bytes rmid { Cat({ Tag("RIFF"), Le32(uint32_t(form.size())), form }) };
    for (const Bytes& file : { smf, rmid }) {
        size_t eventsBefore { 0 };
        for (size_t size = 0; size < file.size(); ++size) {
            MidiReadResult result { MidiFileReader::Read(std::span { file.data(), size }) };
            EXPECT_NE(result.fOutcome, MidiReadOutcome::Valid) << size;
            EXPECT_FALSE(result.fReason.empty()) << size;
            EXPECT_GE(result.fSong.fEvents.size(), eventsBefore) << size;
            eventsBefore = result.fSong.fEvents.size();
        }
        MidiReadResult whole { MidiFileReader::Read(file) };
        EXPECT_EQ(whole.fOutcome, MidiReadOutcome::Valid) << whole.fReason;
        EXPECT_EQ(whole.fSong.fEvents.size(), 8u);
        EXPECT_EQ(eventsBefore, 8u - 1) << "all but the last End of Track survive the last cut";
    }
}

TEST(MidiFileReaderFiles, MissingFileAndFolderAreInvalid)
{
    MidiReadResult missing { MidiFileReader::ReadFile("/nonexistent/song.mid") };
    EXPECT_EQ(missing.fOutcome, MidiReadOutcome::Invalid);
    EXPECT_NE(missing.fReason.find("cannot open"), std::string::npos) << missing.fReason;
    MidiReadResult folder { MidiFileReader::ReadFile(TUNEWELL_TESTDATA_DIR) };
    EXPECT_EQ(folder.fOutcome, MidiReadOutcome::Invalid);
}


// The public test-file set: what each file is for is in its name (see its README and LICENSE).
// Every file must read without harm, in time order, with its length at its last event; the few
// that are broken on purpose must say so, and the rest must read as valid.
struct TestFileExpectation {
    MidiReadOutcome fOutcome;
    const char* fReasonOrWarning;  // substring; "" for a clean valid read
};

const std::map<std::string, TestFileExpectation> kTestFileExpectations {
    { "test-empty-file.mid", { MidiReadOutcome::Invalid, "empty file" } },
    { "test-not-a-midi-file.mid", { MidiReadOutcome::Invalid, "not a MIDI file" } },
    // A bare sysex dump, not a Standard MIDI File.
    { "test-syx-7e-06-01-id-request.syx", { MidiReadOutcome::Invalid, "not a MIDI file" } },
    // End of Track lost its last byte: everything before it is kept.
    { "test-corrupt-file-missing-byte.mid",
        { MidiReadOutcome::Incomplete, "track 1: the track ends inside a meta-event" } },
    { "test-corrupt-file-extra-byte.mid", { MidiReadOutcome::Valid, "1 bytes after the last chunk" } },
};

std::filesystem::path TestMidiFolder()
{
    return std::filesystem::path { TUNEWELL_TESTDATA_DIR } / "test-midi-files" / "midi";
}

MidiReadResult ReadTestFile(const char* name)
{
    return MidiFileReader::ReadFile((TestMidiFolder() / name).string());
}

// (time, key) of every note on with a non-zero velocity.
std::vector<std::pair<uint64_t, int>> NoteOns(const MidiSongData& song)
{
    std::vector<std::pair<uint64_t, int>> notes;
    for (const MidiEvent& event : song.fEvents)
        if (event.Command() == 0x90 && event.fData2 > 0)
            notes.emplace_back(event.fTime, event.fData1);
    return notes;
}

const std::vector<std::pair<uint64_t, int>> kScaleEveryHalfSecond {
    { 0, 0x3C }, { 500000, 0x3E }, { 1000000, 0x40 }, { 1500000, 0x41 },
    { 2000000, 0x43 }, { 2500000, 0x45 }, { 3000000, 0x47 }, { 3500000, 0x48 },
};

TEST(MidiFileReaderTestFiles, EveryFileReadsAsExpected)
{
    ASSERT_TRUE(std::filesystem::is_directory(TestMidiFolder())) << TestMidiFolder();
    int files { 0 };
    for (const auto& entry : std::filesystem::directory_iterator { TestMidiFolder() }) {
        std::string name { entry.path().filename().string() };
        SCOPED_TRACE(name);
        ++files;
        MidiReadResult result { MidiFileReader::ReadFile(entry.path().string()) };
        TestFileExpectation expected { MidiReadOutcome::Valid, "" };
        if (auto found = kTestFileExpectations.find(name); found != kTestFileExpectations.end())
            expected = found->second;
        else if (name.starts_with("test-illegal-message-"))
            expected = { MidiReadOutcome::Valid, "skipped" };  // system messages skipped, scale plays
        EXPECT_EQ(result.fOutcome, expected.fOutcome) << result.fReason;
        std::string said { result.fReason + result.fWarning };
        if (*expected.fReasonOrWarning == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(expected.fReasonOrWarning), std::string::npos) << said;
        }

        const MidiSongData& song { result.fSong };
        if (result.fOutcome == MidiReadOutcome::Invalid) {
            EXPECT_TRUE(song.fEvents.empty());
            continue;
        }
        ASSERT_FALSE(song.fEvents.empty());
        EXPECT_GE(song.fTrackCount, 1);
        for (size_t i = 1; i < song.fEvents.size(); ++i)
            ASSERT_LE(song.fEvents[i - 1].fTime, song.fEvents[i].fTime) << "event " << i;
        EXPECT_EQ(song.fLength, song.fEvents.back().fTime);
        if (result.fOutcome == MidiReadOutcome::Valid) {
            EXPECT_EQ(song.fEvents.back().fMetaType, kMetaEndOfTrack);
        }
        for (const MidiEvent& event : song.fEvents)
            ASSERT_LE(size_t { event.fPayloadOffset } + event.fPayloadLength, song.fPayload.size());
        if (name.starts_with("test-illegal-message-")) {
            EXPECT_EQ(NoteOns(song), kScaleEveryHalfSecond);
        }
    }
    EXPECT_GT(files, 50);
}

TEST(MidiFileReaderTestFiles, RunningStatusContinuesAfterMetaEventAndSysex)
{
    for (const char* name : { "test-running-status-metaevent.mid", "test-running-status-sysex.mid" }) {
        MidiReadResult result { ReadTestFile(name) };
        ASSERT_EQ(result.fOutcome, MidiReadOutcome::Valid) << name << ": " << result.fReason;
        EXPECT_EQ(NoteOns(result.fSong), kScaleEveryHalfSecond) << name;
    }
}

TEST(MidiFileReaderTestFiles, FormatsTimesAndLengths)
{
    // The same two scales as format 0, 1 (together) and 2 (one after the other).
    MidiReadResult format1 { ReadTestFile("test-2-tracks-type-1.mid") };
    MidiReadResult format2 { ReadTestFile("test-2-tracks-type-2.mid") };
    ASSERT_EQ(format2.fOutcome, MidiReadOutcome::Valid) << format2.fReason;
    EXPECT_EQ(format1.fSong.fLength, 4500000u);
    EXPECT_EQ(format2.fSong.fLength, 9000000u);
    uint64_t firstTrackEnd { 0 };
    for (const MidiEvent& event : format2.fSong.fEvents) {
        if (event.fTrack == 0)
            firstTrackEnd = event.fTime;
        else
            EXPECT_GE(event.fTime, firstTrackEnd);
    }
    EXPECT_EQ(firstTrackEnd, 4500000u);

    // Silence before End of Track counts towards the length.
    MidiReadResult trackLength { ReadTestFile("test-track-length.mid") };
    EXPECT_EQ(trackLength.fSong.fLength, 1500000u);
    EXPECT_EQ(NoteOns(trackLength.fSong).back().first, 0u);

    MidiReadResult vlq { ReadTestFile("test-vlq-4-byte.mid") };
    EXPECT_EQ(NoteOns(vlq.fSong), kScaleEveryHalfSecond);

    MidiReadResult missingByte { ReadTestFile("test-corrupt-file-missing-byte.mid") };
    EXPECT_EQ(NoteOns(missingByte.fSong), kScaleEveryHalfSecond);

    // Karaoke: three tracks; the lyric track's text events are all kept, bytes as stored.
    MidiReadResult karaoke { ReadTestFile("test-karaoke-kar.mid") };
    ASSERT_EQ(karaoke.fOutcome, MidiReadOutcome::Valid) << karaoke.fReason;
    EXPECT_EQ(karaoke.fSong.fTrackCount, 3);
    std::string lyrics;
    for (const MidiEvent& event : karaoke.fSong.fEvents)
        if (event.IsMeta() && event.fMetaType == kMetaText && event.fTrack == 1)
            lyrics.append(reinterpret_cast<const char*>(karaoke.fSong.PayloadOf(event)),
                event.fPayloadLength);
    EXPECT_EQ(lyrics,
        "@TMary Was A Little Lame\\Mary was a little lame,/Little lame,/Little lame,/"
        "Mary was a little lame,/A little lame was she!");
}

}

namespace {

// A file of `size` bytes (sparse: nothing is written past the head) in the temporary folder.
std::string SparseFile(const char* name, const Bytes& head, uint64_t size)
{
    std::string path { (std::filesystem::temp_directory_path()
        / (std::string { "tunewell-reader-" } + std::to_string(::getpid()) + "-" + name)).string() };
    FILE* file { std::fopen(path.c_str(), "wb") };
    std::fwrite(head.data(), 1, head.size(), file);
    std::fclose(file);
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(MidiFileReaderLimits, LargeOrForeignFilesRefusedBeforeBeingRead)
{
    Bytes song { Cat({ Header(0, 1, 96), Track({ 0x00, 0x90, 0x3C, 0x64 }) }) };
    std::string tooLarge { SparseFile("large.mid", song, MidiFileReader::kMaxFileSize + 1) };
    MidiReadResult refused { MidiFileReader::ReadFile(tooLarge) };
    EXPECT_TRUE(refused.fTooLarge);
    EXPECT_EQ(refused.fOutcome, MidiReadOutcome::Invalid);
    EXPECT_NE(refused.fReason.find("larger than 64 MB"), std::string::npos) << refused.fReason;

    // At the limit the song reads (the zeros after its track are ignored).
    std::string atLimit { SparseFile("limit.mid", song, MidiFileReader::kMaxFileSize) };
    MidiReadResult read { MidiFileReader::ReadFile(atLimit) };
    EXPECT_FALSE(read.fTooLarge);
    EXPECT_TRUE(read.IsPlayable()) << read.fReason;

    std::string foreign { SparseFile("foreign.mid", Tag("JUNK"), 32 << 20) };
    MidiReadResult notMidi { MidiFileReader::ReadFile(foreign) };
    EXPECT_EQ(notMidi.fOutcome, MidiReadOutcome::Invalid);
    EXPECT_NE(notMidi.fReason.find("not a MIDI file"), std::string::npos) << notMidi.fReason;
    for (const std::string& path : { tooLarge, atLimit, foreign })
        std::filesystem::remove(path);
}

}
