// libFuzzer entry point for the MIDI file reader, built by scripts/fuzz.sh with clang and
// AddressSanitizer/UBSan. Beyond "no crash, no hang", it checks on every input what the
// sequencer relies on, and traps when any of it fails.
#include "engine/MidiFileReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MidiReadResult result { MidiFileReader::Read({ data, size }) };
    const MidiSongData& song { result.fSong };

    Require((result.fOutcome == MidiReadOutcome::Valid) == result.fReason.empty());
    if (result.fOutcome == MidiReadOutcome::Invalid) {
        Require(song.fEvents.empty() && song.fPayload.empty());
        return 0;
    }
    Require(song.fTrackCount >= 1);
    // Memory stays proportional to the input: the smallest event is one byte (a running
    // program change inside an escape), and payload bytes all come from the file (plus the F0
    // kept in front of each sysex, whose event takes at least three bytes).
    Require(song.fEvents.size() <= size);
    Require(song.fPayload.size() <= size);
    // And what is held, growth slack included, is a small multiple of the input.
    Require(song.fEvents.capacity() * sizeof(MidiEvent) + song.fPayload.capacity()
        <= 80 * size + 4096);

    uint64_t previous { 0 };
    for (const MidiEvent& event : song.fEvents) {
        Require(event.fTime >= previous);
        previous = event.fTime;
        Require(event.fTrack < song.fTrackCount);
        Require(size_t { event.fPayloadOffset } + event.fPayloadLength <= song.fPayload.size());
        if (event.IsChannelMessage())
            Require(event.fData1 < 0x80 && event.fData2 < 0x80 && event.fPayloadLength == 0);
        else
            Require(event.IsMeta() || event.IsSysex());
        if (event.fStatus == 0xF0)
            Require(event.fPayloadLength >= 1 && song.PayloadOf(event)[0] == 0xF0);
    }
    Require(song.fLength == (song.fEvents.empty() ? 0 : song.fEvents.back().fTime));
    return 0;
}
