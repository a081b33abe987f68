#include "engine/MidiFileReader.h"

#include "engine/MidiByteCursor.h"
#include "engine/MidiTempoClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Payload offsets and lengths are 32-bit; refusing larger files keeps them exact.
constexpr size_t kMaxFileSize { size_t { 1 } << 31 };
constexpr size_t kChunkHeaderSize { 8 };
constexpr uint32_t kMinimumHeaderLength { 6 };

bool HasTag(std::span<const uint8_t> bytes, size_t offset, const char* tag)
{
    return offset <= bytes.size() && bytes.size() - offset >= 4
        && std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum { a + b };
    return sum < a ? std::numeric_limits<uint64_t>::max() : sum;
}

// Data bytes that follow a system common or real-time status on the wire. These messages have
// no meaning in a file; they are skipped so that the rest of the track still plays.
int SystemMessageDataBytes(uint8_t status)
{
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

struct TrackOutcome {
    bool fEndOfTrack { false };
    size_t fEndOfTrackOffset { 0 };  // chunk-relative offset just past End of Track
    uint64_t fEndTick { 0 };         // tick of the track's last event
};

// Reads one MTrk chunk's events into the song. Stops at End of Track, at the end of the chunk,
// or at the first fault (which it describes in `fault`); events read before a fault are kept.
class MidiTrackParser {
public:
    MidiTrackParser(MidiSongData& song, std::string& fault, std::string& warning)
        : fSong { song }
        , fFault { fault }
        , fWarning { warning }
    {
    }

    TrackOutcome Parse(std::span<const uint8_t> data, size_t fileOffset, uint16_t track,
        uint64_t tickOffset)
    {
        fCursor = MidiByteCursor { data };
        fFileOffset = fileOffset;
        fTrack = track;
        TrackOutcome outcome;
        outcome.fEndTick = tickOffset;
        uint64_t tick { tickOffset };
        // Running status: the last channel status of this track. Real files carry it across
        // meta-events and sysex (both only ever start with FF, F0 or F7, so data bytes after
        // them cannot mean anything else); a data byte with no channel status before it in the
        // track is a fault.
        uint8_t running { 0 };

        while (!fCursor.AtEnd()) {
            size_t eventStart { fCursor.Offset() };
            uint32_t delta { 0 };
            switch (fCursor.ReadVariableLength(delta)) {
            case MidiByteCursor::VariableLength::Read:
                break;
            case MidiByteCursor::VariableLength::Truncated:
                return Fail(outcome, eventStart, "the track ends inside a delta time");
            case MidiByteCursor::VariableLength::TooLong:
                return Fail(outcome, eventStart, "delta time longer than 4 bytes");
            }
            tick = SaturatingAdd(tick, delta);

            uint8_t status { 0 };
            if (!fCursor.Peek(status))
                return Fail(outcome, eventStart, "the track ends after a delta time");
            if (status < 0x80) {
                if (running == 0)
                    return Fail(outcome, fCursor.Offset(),
                        "data byte " + Hex(status) + " with no running status");
                status = running;
            } else {
                fCursor.Skip(1);
                if (status < 0xF0)
                    running = status;
            }

            MidiEvent event;
            event.fTick = tick;
            event.fTrack = fTrack;
            event.fStatus = status;

            if (status < 0xF0) {
                if (!ReadChannelData(event, outcome, eventStart))
                    return outcome;
            } else if (status == 0xFF) {
                uint8_t type { 0 };
                if (!fCursor.ReadByte(type))
                    return Fail(outcome, eventStart, "the track ends inside a meta-event");
                event.fMetaType = type;
                if (!ReadPayload(event, {}, outcome, eventStart, "meta-event"))
                    return outcome;
                if (type == kMetaEndOfTrack) {
                    fSong.fEvents.push_back(event);
                    outcome.fEndOfTrack = true;
                    outcome.fEndOfTrackOffset = fCursor.Offset();
                    outcome.fEndTick = tick;
                    return outcome;
                }
            } else if (status == 0xF0) {
                // Sent as F0 followed by the stored bytes, so the payload keeps the F0.
                const uint8_t start[] { 0xF0 };
                if (!ReadPayload(event, start, outcome, eventStart, "sysex"))
                    return outcome;
            } else if (status == 0xF7) {
                if (!ReadPayload(event, {}, outcome, eventStart, "sysex escape"))
                    return outcome;
            } else {
                for (int i = 0; i < SystemMessageDataBytes(status); ++i) {
                    uint8_t data { 0 };
                    if (!fCursor.Peek(data) || data >= 0x80)
                        break;
                    fCursor.Skip(1);
                }
                if (fWarning.empty())
                    fWarning = "track " + std::to_string(fTrack + 1) + ": system message "
                        + Hex(status) + " at byte " + std::to_string(fFileOffset + eventStart)
                        + " skipped";
                outcome.fEndTick = tick;
                continue;
            }
            fSong.fEvents.push_back(event);
            outcome.fEndTick = tick;
        }
        return outcome;
    }

private:
    TrackOutcome& Fail(TrackOutcome& outcome, size_t offset, const std::string& what)
    {
        if (fFault.empty())
            fFault = "track " + std::to_string(fTrack + 1) + ": " + what + " at byte "
                + std::to_string(fFileOffset + offset);
        return outcome;
    }

    bool ReadChannelData(MidiEvent& event, TrackOutcome& outcome, size_t eventStart)
    {
        uint8_t command { static_cast<uint8_t>(event.fStatus & 0xF0) };
        int count { command == 0xC0 || command == 0xD0 ? 1 : 2 };
        uint8_t data[2] { 0, 0 };
        for (int i = 0; i < count; ++i) {
            size_t at { fCursor.Offset() };
            if (!fCursor.ReadByte(data[i])) {
                Fail(outcome, eventStart, "the track ends inside a channel message");
                return false;
            }
            if (data[i] >= 0x80) {
                Fail(outcome, at, "status byte " + Hex(data[i]) + " where a data byte belongs");
                return false;
            }
        }
        event.fData1 = data[0];
        event.fData2 = data[1];
        return true;
    }

    bool ReadPayload(MidiEvent& event, std::span<const uint8_t> prefix, TrackOutcome& outcome,
        size_t eventStart, const char* what)
    {
        uint32_t length { 0 };
        switch (fCursor.ReadVariableLength(length)) {
        case MidiByteCursor::VariableLength::Read:
            break;
        case MidiByteCursor::VariableLength::Truncated:
            Fail(outcome, eventStart, std::string { "the track ends inside a " } + what);
            return false;
        case MidiByteCursor::VariableLength::TooLong:
            Fail(outcome, eventStart, std::string { what } + " length longer than 4 bytes");
            return false;
        }
        std::span<const uint8_t> bytes;
        if (!fCursor.ReadSpan(length, bytes)) {
            Fail(outcome, eventStart,
                std::string { what } + " of " + std::to_string(length)
                    + " bytes runs past the end of the track");
            return false;
        }
        event.fPayloadOffset = static_cast<uint32_t>(fSong.fPayload.size());
        event.fPayloadLength = static_cast<uint32_t>(prefix.size() + bytes.size());
        fSong.fPayload.insert(fSong.fPayload.end(), prefix.begin(), prefix.end());
        fSong.fPayload.insert(fSong.fPayload.end(), bytes.begin(), bytes.end());
        return true;
    }

    MidiSongData& fSong;
    std::string& fFault;
    std::string& fWarning;
    MidiByteCursor fCursor;
    size_t fFileOffset { 0 };
    uint16_t fTrack { 0 };
};

// Puts the events of formats 0 and 1 in time order: a k-way merge of the already ordered
// tracks, O(n log tracks). Ties go to the lower track, and a track's own order is kept, so
// events at one instant stay in file order.
void MergeTracks(std::vector<MidiEvent>& events, const std::vector<size_t>& trackStarts)
{
    size_t trackCount { trackStarts.size() };
    if (trackCount < 2)
        return;
    struct Head {
        uint64_t fTick;
        size_t fTrack;
        size_t fPosition;
    };
    auto later = [](const Head& a, const Head& b) {
        return a.fTick != b.fTick ? a.fTick > b.fTick : a.fTrack > b.fTrack;
    };
    auto trackEnd = [&](size_t track) {
        return track + 1 < trackCount ? trackStarts[track + 1] : events.size();
    };

    // Already in order (format 0, or tracks that follow one another): nothing to do.
    bool ordered { true };
    for (size_t i = 1; i < events.size() && ordered; ++i)
        ordered = events[i - 1].fTick <= events[i].fTick;
    if (ordered)
        return;

    std::vector<Head> storage;
    storage.reserve(trackCount);
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads { later,
        std::move(storage) };
    for (size_t track = 0; track < trackCount; ++track)
        if (trackStarts[track] < trackEnd(track))
            heads.push({ events[trackStarts[track]].fTick, track, trackStarts[track] });

    // order[i] = index of the event that belongs at position i.
    std::vector<uint32_t> order;
    order.reserve(events.size());
    while (!heads.empty()) {
        Head head { heads.top() };
        heads.pop();
        order.push_back(static_cast<uint32_t>(head.fPosition));
        size_t next { head.fPosition + 1 };
        if (next < trackEnd(head.fTrack))
            heads.push({ events[next].fTick, head.fTrack, next });
    }

    // Apply the permutation in place, cycle by cycle (order[i] == i marks a settled slot), so
    // the merge needs 4 extra bytes per event rather than a second copy of the events.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        MidiEvent held { events[start] };
        size_t slot { start };
        while (true) {
            size_t source { order[slot] };
            order[slot] = static_cast<uint32_t>(slot);
            if (source == start) {
                events[slot] = held;
                break;
            }
            events[slot] = events[source];
            slot = source;
        }
    }
}

// Song times for every event. Formats 0 and 1 share one tempo map across all tracks (the events
// are already merged in time order); a format 2 track is a sequence of its own, starting at the
// default tempo where the previous track ended.
void AssignTimes(MidiSongData& song, const std::vector<uint64_t>& trackStartTicks)
{
    MidiTempoClock clock { song.fDivision };
    bool perTrack { song.fFormat == 2 };
    uint16_t currentTrack { 0 };
    bool first { true };
    for (MidiEvent& event : song.fEvents) {
        if (perTrack && (first || event.fTrack != currentTrack)) {
            currentTrack = event.fTrack;
            clock.SetTempo(trackStartTicks[currentTrack], MidiTempoClock::kDefaultTempo);
        }
        first = false;
        event.fTime = clock.MicrosecondsAt(event.fTick);
        if (event.IsMeta() && event.fMetaType == kMetaTempo && event.fPayloadLength >= 3) {
            const uint8_t* tempo { song.PayloadOf(event) };
            clock.SetTempo(event.fTick,
                uint32_t { tempo[0] } << 16 | uint32_t { tempo[1] } << 8 | tempo[2]);
        }
    }
    song.fLength = song.fEvents.empty() ? 0 : song.fEvents.back().fTime;
}

MidiReadResult Invalid(std::string reason)
{
    MidiReadResult result;
    result.fOutcome = MidiReadOutcome::Invalid;
    result.fReason = std::move(reason);
    return result;
}

// Finds the Standard MIDI File inside a RIFF RMID wrapper: the "data" chunk of the RMID form.
// Returns false with `reason` set when there is none; notes a data chunk cut short in `fault`.
bool UnwrapRmid(std::span<const uint8_t>& bytes, std::string& reason, std::string& fault)
{
    MidiByteCursor cursor { bytes };
    cursor.Skip(8);  // "RIFF" and its size: the size is not needed to find the data chunk
    if (!HasTag(bytes, cursor.Offset(), "RMID")) {
        reason = "RIFF file that is not RMID";
        return false;
    }
    cursor.Skip(4);
    while (cursor.Remaining() >= kChunkHeaderSize) {
        size_t idOffset { cursor.Offset() };
        uint32_t size { 0 };
        cursor.Skip(4);
        cursor.ReadLittleEndian32(size);
        if (HasTag(bytes, idOffset, "data")) {
            size_t available { std::min<size_t>(size, cursor.Remaining()) };
            if (available < size)
                fault = "RMID data chunk declares " + std::to_string(size) + " bytes, only "
                    + std::to_string(available) + " remain";
            bytes = bytes.subspan(cursor.Offset(), available);
            return true;
        }
        // RIFF chunks are padded to an even size.
        cursor.Skip(size_t { size } + (size & 1));
    }
    reason = "RMID file without a data chunk";
    return false;
}

}

MidiReadResult MidiFileReader::Read(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return Invalid("empty file");
    if (bytes.size() > kMaxFileSize)
        return Invalid("file larger than 2 GB");

    std::string fault;  // first fault that cost events; the outcome is Incomplete if set
    std::string warning;
    if (HasTag(bytes, 0, "RIFF")) {
        std::string reason;
        if (!UnwrapRmid(bytes, reason, fault))
            return Invalid(reason);
    }

    if (!HasTag(bytes, 0, "MThd"))
        return Invalid("not a MIDI file (no MThd header)");
    MidiByteCursor cursor { bytes };
    cursor.Skip(4);
    uint32_t headerLength { 0 };
    uint16_t format { 0 };
    uint16_t declaredTracks { 0 };
    uint16_t division { 0 };
    if (!cursor.ReadBigEndian32(headerLength) || headerLength < kMinimumHeaderLength
        || cursor.Remaining() < kMinimumHeaderLength)
        return Invalid("MIDI header shorter than 6 bytes");
    size_t headerEnd { cursor.Offset() + headerLength };
    cursor.ReadBigEndian16(format);
    cursor.ReadBigEndian16(declaredTracks);
    cursor.ReadBigEndian16(division);
    if (format > 2)
        return Invalid("unknown MIDI file format " + std::to_string(format));
    if (declaredTracks == 0)
        return Invalid("MIDI header declares no tracks");
    if (!MidiTempoClock::IsUsableDivision(static_cast<int16_t>(division)))
        return Invalid("time division of zero ticks");
    // A longer header is honoured (its extra fields skipped). One that claims more bytes than
    // the file holds is a lying length: tracks are looked for right after the six known bytes.
    if (headerEnd <= bytes.size() && headerLength > kMinimumHeaderLength)
        cursor.Seek(headerEnd);
    else if (headerEnd > bytes.size() && fault.empty())
        fault = "MIDI header declares " + std::to_string(headerLength)
            + " bytes, more than the file holds";

    MidiReadResult result;
    MidiSongData& song { result.fSong };
    song.fFormat = format;
    song.fDivision = static_cast<int16_t>(division);

    std::vector<size_t> trackStarts;       // first event of each track read
    std::vector<uint64_t> trackStartTicks; // tick each track starts at (format 2: sequence)
    uint64_t tickOffset { 0 };
    MidiTrackParser parser { song, fault, warning };
    while (trackStarts.size() < declaredTracks && cursor.Remaining() >= kChunkHeaderSize) {
        size_t idOffset { cursor.Offset() };
        uint32_t length { 0 };
        cursor.Skip(4);
        cursor.ReadBigEndian32(length);
        size_t dataOffset { cursor.Offset() };
        size_t available { std::min<size_t>(length, cursor.Remaining()) };
        size_t declaredEnd { dataOffset + length };  // cannot overflow: both < 2^33

        if (!HasTag(bytes, idOffset, "MTrk")) {
            cursor.Skip(length);  // unknown chunk: skipped whole
            continue;
        }
        uint16_t track { static_cast<uint16_t>(trackStarts.size()) };
        trackStarts.push_back(song.fEvents.size());
        trackStartTicks.push_back(tickOffset);
        TrackOutcome outcome { parser.Parse(bytes.subspan(dataOffset, available), dataOffset,
            track, tickOffset) };
        if (format == 2)
            tickOffset = outcome.fEndTick;

        size_t next { std::min(declaredEnd, bytes.size()) };
        if (outcome.fEndOfTrack) {
            // A chunk length that lies (past the file's end, or onto something that is not a
            // chunk while the next track follows End of Track directly): trust End of Track.
            size_t afterEnd { dataOffset + outcome.fEndOfTrackOffset };
            if (declaredEnd > bytes.size()
                || (!HasTag(bytes, declaredEnd, "MTrk") && HasTag(bytes, afterEnd, "MTrk")))
                next = afterEnd;
            else if (afterEnd < declaredEnd && warning.empty())
                warning = "track " + std::to_string(track + 1) + ": "
                    + std::to_string(declaredEnd - afterEnd) + " bytes after End of Track ignored";
        } else if (available < length && fault.empty()) {
            fault = "track " + std::to_string(track + 1) + ": chunk declares "
                + std::to_string(length) + " bytes, only " + std::to_string(available)
                + " remain";
        }
        cursor.Seek(next);
    }

    if (!cursor.AtEnd() && cursor.Remaining() < kChunkHeaderSize && warning.empty())
        warning = std::to_string(cursor.Remaining()) + " bytes after the last chunk ignored";
    song.fTrackCount = static_cast<uint16_t>(trackStarts.size());
    if (trackStarts.empty())
        return Invalid(fault.empty() ? "no track chunk found" : fault);
    if (trackStarts.size() < declaredTracks && fault.empty())
        fault = "MIDI header declares " + std::to_string(declaredTracks) + " tracks, "
            + std::to_string(trackStarts.size()) + " found";

    if (format != 2)
        MergeTracks(song.fEvents, trackStarts);
    AssignTimes(song, trackStartTicks);

    result.fOutcome = fault.empty() ? MidiReadOutcome::Valid : MidiReadOutcome::Incomplete;
    result.fReason = std::move(fault);
    result.fWarning = std::move(warning);
    return result;
}

MidiReadResult MidiFileReader::ReadFile(const std::string& path)
{
    int descriptor { ::open(path.c_str(), O_RDONLY | O_CLOEXEC) };
    if (descriptor < 0)
        return Invalid("cannot open " + path + ": " + std::strerror(errno));
    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return Invalid(path + " is not a regular file");
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        ::close(descriptor);
        return Invalid("file larger than 2 GB");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t filled { 0 };
    while (filled < bytes.size()) {
        ssize_t got { ::read(descriptor, bytes.data() + filled, bytes.size() - filled) };
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // shorter than its size said (file changed under us): read what is there
        filled += static_cast<size_t>(got);
    }
    int readError { filled < bytes.size() ? errno : 0 };
    ::close(descriptor);
    if (readError != 0 && filled == 0)
        return Invalid("cannot read " + path + ": " + std::strerror(readError));
    bytes.resize(filled);
    return Read(bytes);
}
