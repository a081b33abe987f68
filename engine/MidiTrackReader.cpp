/*
 * Walks one track chunk through a bounds-checked cursor and hands out one event per Advance call
 * in fEvent and fPayload. Events that must come out ahead of or behind the one just read (joined
 * sysex packets, messages unpacked from escapes, the event that follows an open sysex) wait in
 * fQueue, and TakeQueued delivers them in order. A fault ends reading but still drains the queue.
 * Only the first warning is kept, and fEndTick follows the tick of the last event read.
 */
#include "engine/MidiTrackReader.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Keeps only the low byte as two uppercase hex digits; "0x", two digits and the terminator fit in
// 8 chars, so 300 gives "0x2C".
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
    // Unsigned addition wraps, so a sum below `a` shows an overflow: the maximum plus 1 wraps to 0
    // and returns the maximum.
    uint64_t sum { a + b };
    return sum < a ? std::numeric_limits<uint64_t>::max() : sum;
}

// Data bytes that follow a system common status; any other status here counts as having none.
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

// Both the running tick and the end tick start at the offset, so a track with no events ends where
// it starts.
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
    // Records the fault, then drains: an open sysex and any queued events still come out; returns
    // true while one is delivered.
    SetFault(offset, what);
    return Finish();
}

void MidiTrackReader::SetFault(size_t offset, const std::string& what)
{
    // Tracks are numbered from 1, and the offset is made file-relative by adding the chunk's
    // start; fDone stops further reads.
    fFault = "track " + std::to_string(fTrack + 1) + ": " + what + " at byte "
        + std::to_string(fFileOffset + offset);
    fDone = true;
}

bool MidiTrackReader::Finish()
{
    fDone = true;
    // An unfinished sysex goes out as far as it was read, at its own tick.
    if (fSysexOpen)
        QueueOpenSysex();
    return TakeQueued();
}

void MidiTrackReader::Warn(size_t offset, const std::string& what)
{
    if (fWarning.empty())
        fWarning = "track " + std::to_string(fTrack + 1) + ": " + what + " at byte "
            + std::to_string(fFileOffset + offset);
}

bool MidiTrackReader::TakeQueued()
{
    if (fQueue.empty())
        return false;
    Queued& next { fQueue.front() };
    fEvent = next.fEvent;
    fOwnedPayload = std::move(next.fOwned);
    // Owned bytes (joined sysex, escaped sysex) are moved into fOwnedPayload so the span stays
    // valid until the next take; otherwise the span points into the chunk.
    fPayload = fOwnedPayload.empty() ? next.fPayload : std::span<const uint8_t> { fOwnedPayload };
    fPayloadHasF0 = next.fHasF0;
    fQueue.pop_front();
    return true;
}

void MidiTrackReader::QueueSysex(std::vector<uint8_t> bytes)
{
    // Queued sysex owns its bytes, starts with 0xF0 and takes the current tick.
    Queued queued;
    queued.fEvent.fTick = fTick;
    queued.fEvent.fTrack = fTrack;
    queued.fEvent.fStatus = 0xF0;
    queued.fOwned = std::move(bytes);
    queued.fHasF0 = true;
    fQueue.push_back(std::move(queued));
}

void MidiTrackReader::QueueOpenSysex()
{
    uint64_t tick { fTick };
    // QueueSysex stamps fTick, so the sysex's own tick is swapped in and the current one restored.
    fTick = fSysexTick;
    QueueSysex(std::move(fSysex));
    fTick = tick;
    fSysex = {};
    fSysexOpen = false;
}

bool MidiTrackReader::Emit()
{
    fEndTick = fTick;
    // Fast path: nothing waits, so the event is returned as read. Otherwise it goes behind the
    // open sysex and queued events to keep file order, so a sysex opened at tick 10 comes out
    // before a note at tick 12.
    if (!fSysexOpen && fQueue.empty())
        return true;
    if (fSysexOpen)
        QueueOpenSysex();
    fQueue.push_back({ fEvent, fPayload, {}, false });
    return TakeQueued();
}

bool MidiTrackReader::Advance()
{
    // Events produced ahead are delivered before any more bytes are read.
    fPayloadHasF0 = false;
    if (!fQueue.empty())
        return TakeQueued();
    while (!fDone) {
        if (fCursor.AtEnd())
            return Finish();  // the chunk ended without End of Track: what was read stands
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
        // A data byte in status position reuses the last channel status; only statuses below 0xF0
        // set it, so meta-events and sysex leave it in place.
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
            switch (ReadChannelData(eventStart)) {
            case ChannelData::Event:
                return Emit();
            case ChannelData::Dropped:
                // A dropped message emits nothing; the loop reads the next event.
                continue;
            case ChannelData::Fault:
                return Finish();
            }
        } else if (status == 0xFF) {
            if (!fCursor.ReadByte(fEvent.fMetaType))
                return Fail(eventStart, "the track ends inside a meta-event");
            if (!ReadPayload(eventStart, "meta-event"))
                return Finish();
            // End of Track is still emitted; fDone keeps later bytes unread.
            if (fEvent.fMetaType == kMetaEndOfTrack) {
                fEndOfTrack = true;
                fEndOfTrackOffset = fCursor.Offset();
                fDone = true;  // anything after End of Track is not part of the track
            }
            return Emit();
        } else if (status == 0xF0) {
            if (!ReadPayload(eventStart, "sysex"))
                return Finish();
            // False means the packet is held open and nothing was delivered, so the loop reads on.
            if (ReadSysex())
                return true;
        } else if (status == 0xF7) {
            if (!ReadPayload(eventStart, "sysex escape"))
                return Finish();
            if (ReadEscape())
                return true;
        } else {
            // The skipped message emits nothing, but its tick still counts toward the track's end.
            SkipSystemMessage(status, eventStart);
            fEndTick = fTick;
        }
    }
    return TakeQueued();
}

bool MidiTrackReader::ReadSysex()
{
    if (fSysexOpen)
        QueueOpenSysex();  // a new sysex begins: the open one goes out as it stands
    // A packet not ending in 0xF7 opens a multi-packet sysex, stored with a leading 0xF0; an empty
    // or complete one is emitted as it stands.
    if (!fPayload.empty() && fPayload.back() != 0xF7) {
        fSysexOpen = true;
        fSysexTick = fTick;
        fSysex.assign(1, 0xF0);
        fSysex.insert(fSysex.end(), fPayload.begin(), fPayload.end());
        fEndTick = fTick;
        return TakeQueued();
    }
    return Emit();
}

bool MidiTrackReader::ReadEscape()
{
    fEndTick = fTick;
    // While a sysex is open, escapes are its continuation packets and it takes the last packet's
    // tick: 0xF0 at tick 0 and a final 0xF7 packet at tick 5 come out as one sysex at tick 5.
    if (fSysexOpen) {
        fSysex.insert(fSysex.end(), fPayload.begin(), fPayload.end());
        fSysexTick = fTick;
        if (!fPayload.empty() && fPayload.back() == 0xF7)
            QueueOpenSysex();
        return TakeQueued();
    }
    QueueEscapedMessages(fPayload);
    return TakeQueued();
}

void MidiTrackReader::QueueEscapedMessages(std::span<const uint8_t> bytes)
{
    // Escaped bytes keep their own running status, apart from the track's.
    uint8_t running { 0 };
    size_t at { 0 };
    while (at < bytes.size()) {
        uint8_t byte { bytes[at] };
        if (byte >= 0xF8) {  // real time: nothing to send from a file
            ++at;
            continue;
        }
        if (byte == 0xF0) {
            size_t end { at + 1 };
            while (end < bytes.size() && bytes[end] != 0xF7)
                ++end;
            // Only a sysex closed by 0xF7 is queued; an unterminated one moves `at` past the end
            // and ends the loop.
            if (end < bytes.size())
                QueueSysex({ bytes.begin() + at, bytes.begin() + end + 1 });
            at = end + 1;
            running = 0;
            continue;
        }
        if (byte > 0xF0) {  // system common: skipped with its data bytes
            at += 1 + SystemMessageDataBytes(byte);
            running = 0;
            continue;
        }
        if (byte >= 0x80) {
            running = byte;
            ++at;
        } else if (running == 0) {
            ++at;  // a stray data byte
            continue;
        }
        uint8_t command { static_cast<uint8_t>(running & 0xF0) };
        // Program change and channel pressure take one data byte, the rest two.
        size_t count { command == 0xC0 || command == 0xD0 ? size_t { 1 } : size_t { 2 } };
        if (bytes.size() - at < count)
            break;  // cut short by the end: that message is lost
        if (bytes[at] >= 0x80 || (count == 2 && bytes[at + 1] >= 0x80)) {
            // With 0x90 0x3C 0x80, the second byte is a status: `at` moves past 0x3C only, so 0x80
            // is read next.
            at += bytes[at] >= 0x80 ? 0 : 1;
            continue;  // cut short by the next status: that message is lost
        }
        Queued queued;
        queued.fEvent.fTick = fTick;
        queued.fEvent.fTrack = fTrack;
        queued.fEvent.fStatus = running;
        queued.fEvent.fData1 = bytes[at];
        queued.fEvent.fData2 = count == 2 ? bytes[at + 1] : 0;
        fQueue.push_back(std::move(queued));
        at += count;
    }
}

MidiTrackReader::ChannelData MidiTrackReader::ReadChannelData(size_t eventStart)
{
    uint8_t command { static_cast<uint8_t>(fEvent.fStatus & 0xF0) };
    size_t at { fCursor.Offset() };
    bool oneByte { command == 0xC0 || command == 0xD0 };
    // Missing bytes make a fault; `at` was saved to point a warning at the high byte.
    if (!fCursor.ReadByte(fEvent.fData1) || (!oneByte && !fCursor.ReadByte(fEvent.fData2))) {
        SetFault(eventStart, "the track ends inside a channel message");
        return ChannelData::Fault;
    }
    // One OR tests both bytes for bit 7; for one-byte messages fData2 is still 0 from the reset.
    if ((fEvent.fData1 | fEvent.fData2) < 0x80)
        return ChannelData::Event;
    size_t high { fEvent.fData1 >= 0x80 ? at : at + 1 };
    uint8_t value { fEvent.fData1 >= 0x80 ? fEvent.fData1 : fEvent.fData2 };
    // A high first byte of a program change or controller drops the event instead of clamping it;
    // every other high byte is clamped, so velocity 0x90 becomes 0x7F.
    if (fEvent.fData1 >= 0x80 && (command == 0xC0 || command == 0xB0)) {
        Warn(high, (command == 0xC0 ? "program " : "controller ") + Hex(value) + " dropped");
        return ChannelData::Dropped;
    }
    Warn(high, "data byte " + Hex(value) + " taken as 127");
    fEvent.fData1 = std::min<uint8_t>(fEvent.fData1, 0x7F);
    fEvent.fData2 = std::min<uint8_t>(fEvent.fData2, 0x7F);
    return ChannelData::Event;
}

bool MidiTrackReader::ReadPayload(size_t eventStart, const char* what)
{
    uint32_t length { 0 };
    switch (fCursor.ReadVariableLength(length)) {
    case MidiByteCursor::VariableLength::Read:
        break;
    case MidiByteCursor::VariableLength::Truncated:
        SetFault(eventStart, std::string { "the track ends inside a " } + what);
        return false;
    case MidiByteCursor::VariableLength::TooLong:
        SetFault(eventStart, std::string { what } + " length longer than 4 bytes");
        return false;
    }
    // A length past the end of the chunk faults; the payload is a span of the chunk's bytes.
    if (!fCursor.ReadSpan(length, fPayload)) {
        SetFault(eventStart,
            std::string { what } + " of " + std::to_string(length)
                + " bytes runs past the end of the track");
        return false;
    }
    return true;
}

void MidiTrackReader::SkipSystemMessage(uint8_t status, size_t eventStart)
{
    // Skips at most the message's data bytes, stopping at a status byte or the end so that byte
    // begins the next event.
    for (int i = 0; i < SystemMessageDataBytes(status); ++i) {
        uint8_t data { 0 };
        if (!fCursor.Peek(data) || data >= 0x80)
            break;
        fCursor.Skip(1);
    }
    Warn(eventStart, "system message " + Hex(status) + " skipped");
}
