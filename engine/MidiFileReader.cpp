#include "engine/MidiFileReader.h"

#include "engine/MidiByteCursor.h"
#include "engine/MidiTempoClock.h"
#include "engine/MidiTrackReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunkHeaderSize { 8 };
constexpr uint32_t kMinimumHeaderLength { 6 };
// Beyond this the event list grows as it goes rather than reserving its worst case up front.
constexpr size_t kMaxReservedEvents { size_t { 1 } << 23 };
constexpr size_t kReserveFromTrackBytes { size_t { 1 } << 18 };

bool HasTag(std::span<const uint8_t> bytes, size_t offset, const char* tag)
{
    return offset <= bytes.size() && bytes.size() - offset >= 4
        && std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

struct TrackChunk {
    size_t fDataOffset { 0 };
    size_t fAvailable { 0 };     // bytes of the body the file holds (or up to End of Track)
    uint32_t fDeclared { 0 };    // the chunk's length field
    bool fLengthLies { false };  // End of Track, not the length field, marked its end
};

// Appends the reader's current event to the song with its time from the shared clock.
class MidiSongBuilder {
public:
    MidiSongBuilder(MidiSongData& song)
        : fSong { song }
        , fClock { song.fDivision }
    {
    }

    MidiTempoClock& Clock() { return fClock; }

    void Append(const MidiTrackReader& reader)
    {
        MidiEvent event { reader.Event() };
        event.fTime = fClock.MicrosecondsAt(event.fTick);
        std::span<const uint8_t> payload { reader.Payload() };
        if (!event.IsChannelMessage()) {
            event.fPayloadOffset = static_cast<uint32_t>(fSong.fPayload.size());
            if (reader.PayloadStartsWithF0())
                fSong.fPayload.push_back(0xF0);
            fSong.fPayload.insert(fSong.fPayload.end(), payload.begin(), payload.end());
            event.fPayloadLength
                = static_cast<uint32_t>(fSong.fPayload.size() - event.fPayloadOffset);
            if (event.fMetaType == kMetaTempo && event.IsMeta() && payload.size() >= 3)
                fClock.SetTempo(event.fTick,
                    uint32_t { payload[0] } << 16 | uint32_t { payload[1] } << 8 | payload[2]);
        }
        fSong.fEvents.push_back(event);
    }

private:
    MidiSongData& fSong;
    MidiTempoClock fClock;
};

// Formats 0 and 1: a k-way merge of the tracks straight from the file, O(n log tracks), one
// tempo map for all. Ties go to the lower track and a track's own order is kept, so events at
// one instant stay in file order. A track keeps the lead without touching the heap for as long
// as its events come first, which makes the common runs (one busy track) cheap.
void MergeTracks(std::vector<MidiTrackReader>& readers, MidiSongBuilder& builder)
{
    struct Head {
        uint64_t fTick;
        uint32_t fTrack;
    };
    auto later = [](const Head& a, const Head& b) {
        return a.fTick != b.fTick ? a.fTick > b.fTick : a.fTrack > b.fTrack;
    };
    std::vector<Head> storage;
    storage.reserve(readers.size());
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads { later,
        std::move(storage) };
    for (uint32_t track = 0; track < readers.size(); ++track)
        if (readers[track].Advance())
            heads.push({ readers[track].Event().fTick, track });

    while (!heads.empty()) {
        uint32_t track { heads.top().fTrack };
        heads.pop();
        MidiTrackReader& reader { readers[track] };
        builder.Append(reader);
        while (reader.Advance()) {
            Head next { reader.Event().fTick, track };
            if (!heads.empty() && later(next, heads.top())) {
                heads.push(next);
                break;
            }
            builder.Append(reader);
        }
    }
}

MidiReadResult Invalid(std::string reason)
{
    MidiReadResult result;
    result.fOutcome = MidiReadOutcome::Invalid;
    result.fReason = std::move(reason);
    return result;
}

MidiReadResult TooLarge(uint64_t size)
{
    MidiReadResult result { Invalid("file of " + std::to_string(size) + " bytes, larger than "
        + std::to_string(MidiFileReader::kMaxFileSize >> 20) + " MB") };
    result.fTooLarge = true;
    return result;
}

// Reads up to `count` bytes at the descriptor's position; returns how many came (fewer only at
// the end of the file or on an error, left in errno).
size_t ReadUpTo(int descriptor, uint8_t* into, size_t count)
{
    size_t filled { 0 };
    while (filled < count) {
        ssize_t got { ::read(descriptor, into + filled, count - filled) };
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    return filled;
}

// Finds the Standard MIDI File inside a RIFF RMID wrapper: the "data" chunk of the RMID form.
// Returns false with `reason` set when there is none. A data chunk cut short is only noted in
// `warning`: whatever it costs shows up as a truncated track of the MIDI file inside.
bool UnwrapRmid(std::span<const uint8_t>& bytes, std::string& reason, std::string& warning)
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
                warning = "RMID data chunk declares " + std::to_string(size) + " bytes, only "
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
    try {
        return ReadBytes(bytes);
    } catch (const std::bad_alloc&) {
        return Invalid("not enough memory to read the file");
    }
}

MidiReadResult MidiFileReader::ReadBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return Invalid("empty file");
    if (bytes.size() > kMaxFileSize)
        return TooLarge(bytes.size());

    std::string fault;  // first fault that cost events; the outcome is Incomplete if set
    std::string warning;
    if (HasTag(bytes, 0, "RIFF")) {
        std::string reason;
        if (!UnwrapRmid(bytes, reason, warning))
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
    else if (headerEnd > bytes.size())
        warning = "MIDI header declares " + std::to_string(headerLength)
            + " bytes, more than the file holds";

    // Find the track chunks first. A length field that lies (past the file's end, or onto
    // something other than the next track while tracks are still to come) is checked against
    // End of Track, found by reading the track once without keeping it.
    std::vector<TrackChunk> chunks;
    while (chunks.size() < declaredTracks && cursor.Remaining() >= kChunkHeaderSize) {
        size_t idOffset { cursor.Offset() };
        uint32_t length { 0 };
        cursor.Skip(4);
        cursor.ReadBigEndian32(length);
        size_t dataOffset { cursor.Offset() };
        size_t declaredEnd { dataOffset + length };  // cannot overflow: both below 2^33
        if (!HasTag(bytes, idOffset, "MTrk")) {
            cursor.Skip(length);  // unknown chunk: skipped whole
            continue;
        }
        TrackChunk chunk { dataOffset, std::min<size_t>(length, cursor.Remaining()), length };
        size_t next { std::min(declaredEnd, bytes.size()) };
        bool moreToCome { chunks.size() + 1 < declaredTracks };
        if (moreToCome && (declaredEnd > bytes.size() || !HasTag(bytes, declaredEnd, "MTrk"))) {
            MidiTrackReader scan { bytes.subspan(dataOffset, chunk.fAvailable), dataOffset, 0, 0 };
            while (scan.Advance()) { }
            size_t afterEnd { dataOffset + scan.EndOfTrackOffset() };
            if (scan.ReachedEndOfTrack() && afterEnd < next
                && (declaredEnd > bytes.size() || HasTag(bytes, afterEnd, "MTrk"))) {
                chunk.fAvailable = afterEnd - dataOffset;
                chunk.fLengthLies = true;
                next = afterEnd;
            }
        }
        chunks.push_back(chunk);
        cursor.Seek(next);
    }
    if (!cursor.AtEnd() && cursor.Remaining() < kChunkHeaderSize && warning.empty())
        warning = std::to_string(cursor.Remaining()) + " bytes after the last chunk ignored";
    if (chunks.empty())
        return Invalid(fault.empty() ? "no track chunk found" : fault);

    MidiReadResult result;
    MidiSongData& song { result.fSong };
    song.fFormat = format;
    song.fDivision = static_cast<int16_t>(division);
    song.fTrackCount = static_cast<uint16_t>(chunks.size());

    // Every event takes at least two bytes of a track (a delta and a running-status data
    // byte) and every payload byte comes from a track, so this bounds both. For large songs,
    // reserving that address space up front costs nothing until it is written and spares the
    // copies and fresh pages of a growing vector; small songs just grow.
    size_t trackBytes { 0 };
    for (const TrackChunk& chunk : chunks)
        trackBytes += chunk.fAvailable;
    if (trackBytes >= kReserveFromTrackBytes) {
        song.fEvents.reserve(std::min(trackBytes / 2, kMaxReservedEvents));
        song.fPayload.reserve(std::min(trackBytes, kMaxReservedEvents));
    }

    MidiSongBuilder builder { song };
    std::vector<MidiTrackReader> readers;
    readers.reserve(chunks.size());
    uint64_t tickOffset { 0 };
    for (size_t track = 0; track < chunks.size(); ++track) {
        const TrackChunk& chunk { chunks[track] };
        readers.emplace_back(bytes.subspan(chunk.fDataOffset, chunk.fAvailable),
            chunk.fDataOffset, static_cast<uint16_t>(track), tickOffset);
        if (format == 2) {
            // A format 2 track is a sequence of its own: it starts where the previous one
            // ended, at the default tempo, and its tempo changes are its own.
            MidiTrackReader& reader { readers.back() };
            builder.Clock().SetTempo(tickOffset, MidiTempoClock::kDefaultTempo);
            while (reader.Advance())
                builder.Append(reader);
            tickOffset = reader.EndTick();
        }
    }
    if (format != 2)
        MergeTracks(readers, builder);
    song.fLength = song.fEvents.empty() ? 0 : song.fEvents.back().fTime;

    for (size_t track = 0; track < chunks.size(); ++track) {
        const TrackChunk& chunk { chunks[track] };
        const MidiTrackReader& reader { readers[track] };
        std::string name { "track " + std::to_string(track + 1) + ": " };
        if (fault.empty() && !reader.Fault().empty())
            fault = reader.Fault();
        if (fault.empty() && !reader.ReachedEndOfTrack() && chunk.fAvailable < chunk.fDeclared)
            fault = name + "chunk declares " + std::to_string(chunk.fDeclared) + " bytes, only "
                + std::to_string(chunk.fAvailable) + " remain";
        if (warning.empty() && !reader.Warning().empty())
            warning = reader.Warning();
        if (warning.empty() && !reader.ReachedEndOfTrack() && reader.Fault().empty()
            && chunk.fAvailable >= chunk.fDeclared)
            warning = name + "no End of Track";
        if (warning.empty() && reader.ReachedEndOfTrack() && !chunk.fLengthLies
            && reader.EndOfTrackOffset() < chunk.fAvailable)
            warning = name + std::to_string(chunk.fAvailable - reader.EndOfTrackOffset())
                + " bytes after End of Track ignored";
    }
    if (chunks.size() < declaredTracks && fault.empty())
        fault = "MIDI header declares " + std::to_string(declaredTracks) + " tracks, "
            + std::to_string(chunks.size()) + " found";

    // A damaged file that yielded no event at all has nothing to play: that is a failure to
    // load, not an empty song. (A well-formed file with empty tracks is valid.)
    if (!fault.empty() && song.fEvents.empty())
        return Invalid(fault + "; no event could be read");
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
        return TooLarge(static_cast<uint64_t>(info.st_size));
    }
    // The header first: a file that is not a song is refused without reading the rest.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t filled { ReadUpTo(descriptor, bytes.data(), std::min<size_t>(bytes.size(), 4)) };
    if (filled == 4 && !HasTag(bytes, 0, "MThd") && !HasTag(bytes, 0, "RIFF")) {
        ::close(descriptor);
        return Invalid("not a MIDI file (no MThd header)");
    }
    if (filled == 4)
        filled += ReadUpTo(descriptor, bytes.data() + 4, bytes.size() - 4);
    // Shorter than its size said (the file changed under us): what is there is read.
    int readError { filled < bytes.size() ? errno : 0 };
    ::close(descriptor);
    if (readError != 0 && filled == 0)
        return Invalid("cannot read " + path + ": " + std::strerror(readError));
    bytes.resize(filled);
    return Read(bytes);
}
