#include "engine/MidiTrackReader.h"

#include <cstdio>
#include <limits>

namespace {

std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// Deltas are at most 2^28 - 1, but a file can hold enough of them to pass 2^64 ticks in
// principle; a song that long has no meaningful end anyway, so ticks stop at the maximum.
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum { a + b };
    return sum < a ? std::numeric_limits<uint64_t>::max() : sum;
}

int SystemMessageDataBytes(uint8_t status)
{
    switch (status) {
    case 0xF1: // MTC quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default:
        return 0;
    }
}

}

MidiTrackReader::MidiTrackReader(std::span<const uint8_t> data, size_t fileOffset, uint16_t track,
    uint64_t tickOffset)
    : fCursor { data }
    , fFileOffset { fileOffset }
    , fTrack { track }
    , fTick { tickOffset }
    , fEndTick { tickOffset }
{
}

bool MidiTrackReader::Fail(size_t offset, const std::string& what)
{
    fFault = "track " + std::to_string(fTrack + 1) + ": " + what + " at byte "
        + std::to_string(fFileOffset + offset);
    fDone = true;
    return false;
}

bool MidiTrackReader::Advance()
{
    while (!fDone) {
        if (fCursor.AtEnd()) {
            fDone = true;  // the chunk ended without End of Track: what was read stands
            return false;
        }
        size_t eventStart { fCursor.Offset() };
        uint32_t delta { 0 };
        switch (fCursor.ReadVariableLength(delta)) {
        case MidiByteCursor::VariableLength::Read:
            break;
        case MidiByteCursor::VariableLength::Truncated:
            return Fail(eventStart, "the track ends inside a delta time");
        case MidiByteCursor::VariableLength::TooLong:
            return Fail(eventStart, "delta time longer than 4 bytes");
        }
        fTick = SaturatingAdd(fTick, delta);

        uint8_t status { 0 };
        if (!fCursor.Peek(status))
            return Fail(eventStart, "the track ends after a delta time");
        if (status < 0x80) {
            if (fRunningStatus == 0)
                return Fail(fCursor.Offset(), "data byte " + Hex(status) + " with no running status");
            status = fRunningStatus;
        } else {
            fCursor.Skip(1);
            if (status < 0xF0)
                fRunningStatus = status;
        }

        fEvent = MidiEvent {};
        fEvent.fTick = fTick;
        fEvent.fTrack = fTrack;
        fEvent.fStatus = status;
        fPayload = {};

        if (status < 0xF0) {
            if (!ReadChannelData(eventStart))
                return false;
        } else if (status == 0xFF) {
            if (!fCursor.ReadByte(fEvent.fMetaType))
                return Fail(eventStart, "the track ends inside a meta-event");
            if (!ReadPayload(eventStart, "meta-event"))
                return false;
            if (fEvent.fMetaType == kMetaEndOfTrack) {
                fEndOfTrack = true;
                fEndOfTrackOffset = fCursor.Offset();
                fDone = true;  // anything after End of Track is not part of the track
            }
        } else if (status == 0xF0) {
            if (!ReadPayload(eventStart, "sysex"))
                return false;
        } else if (status == 0xF7) {
            if (!ReadPayload(eventStart, "sysex escape"))
                return false;
        } else {
            SkipSystemMessage(status, eventStart);
            fEndTick = fTick;
            continue;
        }
        fEndTick = fTick;
        return true;
    }
    return false;
}

bool MidiTrackReader::ReadChannelData(size_t eventStart)
{
    uint8_t command { static_cast<uint8_t>(fEvent.fStatus & 0xF0) };
    size_t at { fCursor.Offset() };
    if (!fCursor.ReadByte(fEvent.fData1))
        return Fail(eventStart, "the track ends inside a channel message");
    if (fEvent.fData1 >= 0x80)
        return Fail(at, "status byte " + Hex(fEvent.fData1) + " where a data byte belongs");
    if (command == 0xC0 || command == 0xD0) {
        fEvent.fData2 = 0;
        return true;
    }
    if (!fCursor.ReadByte(fEvent.fData2))
        return Fail(eventStart, "the track ends inside a channel message");
    if (fEvent.fData2 >= 0x80)
        return Fail(at + 1, "status byte " + Hex(fEvent.fData2) + " where a data byte belongs");
    return true;
}

bool MidiTrackReader::ReadPayload(size_t eventStart, const char* what)
{
    uint32_t length { 0 };
    switch (fCursor.ReadVariableLength(length)) {
    case MidiByteCursor::VariableLength::Read:
        break;
    case MidiByteCursor::VariableLength::Truncated:
        return Fail(eventStart, std::string { "the track ends inside a " } + what);
    case MidiByteCursor::VariableLength::TooLong:
        return Fail(eventStart, std::string { what } + " length longer than 4 bytes");
    }
    if (!fCursor.ReadSpan(length, fPayload))
        return Fail(eventStart,
            std::string { what } + " of " + std::to_string(length)
                + " bytes runs past the end of the track");
    return true;
}

void MidiTrackReader::SkipSystemMessage(uint8_t status, size_t eventStart)
{
    for (int i = 0; i < SystemMessageDataBytes(status); ++i) {
        uint8_t data { 0 };
        if (!fCursor.Peek(data) || data >= 0x80)
            break;
        fCursor.Skip(1);
    }
    if (fWarning.empty())
        fWarning = "track " + std::to_string(fTrack + 1) + ": system message " + Hex(status)
            + " at byte " + std::to_string(fFileOffset + eventStart) + " skipped";
}
