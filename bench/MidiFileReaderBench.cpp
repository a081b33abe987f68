// The MIDI file reader's throughput on karaoke-like songs of 50 KB and 5 MB generated here,
// in bytes per second, and two ratios measured in the same run (thread CPU time):
//   ReaderVsCopy/...        reading a song vs copying its bytes (the floor of any reader);
//   PerByteCost5MBvs50KB    time per byte on the 5 MB song over time per byte on the 50 KB
//                           one: 1.0 is linear; a quadratic merge or tempo lookup shows here.
#include "engine/MidiByteWriter.h"
#include "engine/MidiFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench::ThreadSeconds;

void PutMeta(Bytes& out, uint32_t delta, uint8_t type, const std::string& text)
{
    MidiByteWriter::AppendVariableLength(out, delta);
    out.insert(out.end(), { 0xFF, type });
    MidiByteWriter::AppendVariableLength(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void PutTrack(Bytes& file, Bytes events)
{
    events.insert(events.end(), { 0x00, 0xFF, 0x2F, 0x00 });
    file.insert(file.end(), { 'M', 'T', 'r', 'k' });
    MidiByteWriter::AppendBigEndian(file, uint32_t(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
}

// A format 1 song of about `target` bytes laid out like a .kar file: a tempo track with a tempo
// change every four bars, a lyric track of text events, a melody and an accompaniment with
// running status, all one beat (480 ticks) apart.
Bytes MakeKaraokeLikeSong(size_t target)
{
    static const char* const kSyllables[] { "\\Ma", "ry ", "had ", "a ", "lit", "tle ", "/lamb, ",
        "lit", "tle ", "lamb" };
    Bytes tempo, lyrics, melody, chords;
    PutMeta(tempo, 0, 0x03, "Generated karaoke song");
    PutMeta(tempo, 0, 0x58, std::string { 4, 2, 24, 8 });
    PutMeta(lyrics, 0, 0x01, "@KMIDI KARAOKE FILE");
    PutMeta(lyrics, 0, 0x01, "@TGenerated");
    melody.insert(melody.end(), { 0x00, 0xC0, 0x49 });
    chords.insert(chords.end(), { 0x00, 0xC1, 0x00, 0x00, 0xB1, 0x07, 0x64 });
    uint8_t statusMelody { 0 }, statusChords { 0 };
    for (uint32_t beat = 0; tempo.size() + lyrics.size() + melody.size() + chords.size() < target;
         ++beat) {
        if (beat % 16 == 0) {
            uint32_t microseconds { 400000 + beat % 7 * 25000 };
            std::string value { char(microseconds >> 16), char(microseconds >> 8), char(microseconds) };
            PutMeta(tempo, beat == 0 ? 0 : 16 * 480, 0x51, value);
        }
        PutMeta(lyrics, beat == 0 ? 0 : 480, 0x01, kSyllables[beat % 10]);

        // Melody: a note on each beat, released half a beat later (velocity 0, running status).
        uint8_t key { uint8_t(60 + beat * 7 % 12) };
        MidiByteWriter::AppendVariableLength(melody, beat == 0 ? 0 : 240);
        if (statusMelody != 0x90)
            melody.push_back(statusMelody = 0x90);
        melody.insert(melody.end(), { key, 0x64 });
        MidiByteWriter::AppendVariableLength(melody, 240);
        melody.insert(melody.end(), { key, 0x00 });

        for (int i = 0; i < 3; ++i) {
            chords.push_back(0x00);
            if (statusChords != 0x91)
                chords.push_back(statusChords = 0x91);
            chords.insert(chords.end(), { uint8_t(48 + beat % 5 + i * 4), 0x50 });
        }
        MidiByteWriter::AppendVariableLength(chords, 470);
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                chords.push_back(0x00);
            chords.insert(chords.end(), { uint8_t(48 + beat % 5 + i * 4), 0x00 });
        }
        chords.insert(chords.end(), { 0x0A, 0xB1, 0x0B, uint8_t(beat % 128) });  // expression
        statusChords = 0xB1;
    }
    Bytes file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0 };
    PutTrack(file, tempo);
    PutTrack(file, lyrics);
    PutTrack(file, melody);
    PutTrack(file, chords);
    return file;
}

const Bytes& Song(size_t size)
{
    static const Bytes small { MakeKaraokeLikeSong(50 * 1000) };
    static const Bytes large { MakeKaraokeLikeSong(5 * 1000 * 1000) };
    return size == 0 ? small : large;
}

void Read(benchmark::State& state)
{
    const Bytes& song { Song(size_t(state.range(0))) };
    for (auto _ : state) {
        MidiReadResult result { MidiFileReader::Read(song) };
        if (result.fOutcome != MidiReadOutcome::Valid)
            state.SkipWithError(result.fReason.c_str());
        benchmark::DoNotOptimize(result.fSong.fEvents.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * song.size()));
    state.counters["file_bytes"] = double(song.size());
    state.counters["events"] = double(MidiFileReader::Read(song).fSong.fEvents.size());
}

void Copy(benchmark::State& state)
{
    const Bytes& song { Song(size_t(state.range(0))) };
    for (auto _ : state) {
        Bytes copy(song.size());
        std::memcpy(copy.data(), song.data(), song.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * song.size()));
}

// Through the file system (page cache), as a song is loaded.
void ReadFile(benchmark::State& state)
{
    const Bytes& song { Song(size_t(state.range(0))) };
    std::string path { "/tmp/tunewell-reader-bench-" + std::to_string(state.range(0)) + ".mid" };
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(song.data(), 1, song.size(), file);
        std::fclose(file);
    }
    for (auto _ : state) {
        MidiReadResult result { MidiFileReader::ReadFile(path) };
        if (result.fOutcome != MidiReadOutcome::Valid)
            state.SkipWithError(result.fReason.c_str());
        benchmark::DoNotOptimize(result.fSong.fEvents.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * song.size()));
}

double SecondsToRead(const Bytes& song, int times)
{
    double start { ThreadSeconds() };
    for (int i = 0; i < times; ++i) {
        MidiReadResult result { MidiFileReader::Read(song) };
        benchmark::DoNotOptimize(result.fSong.fEvents.data());
    }
    return ThreadSeconds() - start;
}

// The floor set by the memory system alone: filling a fresh event list as large as the song's.
double SecondsToFill(size_t events, int times)
{
    double start { ThreadSeconds() };
    for (int i = 0; i < times; ++i) {
        std::vector<MidiEvent> list;
        list.reserve(events);
        for (size_t n = 0; n < events; ++n)
            list.push_back(MidiEvent { n, n, 0x90, 0x3C, 0x64 });
        benchmark::DoNotOptimize(list.data());
    }
    return ThreadSeconds() - start;
}

// Both sizes read the same number of bytes per iteration (the small song a hundred times), so
// the ratio of their times is the ratio of their costs per byte. "fill_ratio" is the same ratio
// for merely filling event lists of the two songs' sizes, which shows what the memory system
// (fresh pages, caches) charges any code writing that much; "net_ratio" leaves that out.
void PerByteCost5MBvs50KB(benchmark::State& state)
{
    const Bytes& small { Song(0) };
    const Bytes& large { Song(1) };
    size_t smallEvents { MidiFileReader::Read(small).fSong.fEvents.size() };
    size_t largeEvents { MidiFileReader::Read(large).fSong.fEvents.size() };
    int repeats { int(large.size() / small.size()) };
    double smallSeconds { 0 }, largeSeconds { 0 }, smallFill { 0 }, largeFill { 0 };
    for (auto _ : state) {
        smallSeconds += SecondsToRead(small, repeats) / double(repeats * small.size());
        largeSeconds += SecondsToRead(large, 1) / double(large.size());
        smallFill += SecondsToFill(smallEvents, repeats) / double(repeats * small.size());
        largeFill += SecondsToFill(largeEvents, 1) / double(large.size());
    }
    state.counters["ratio"] = largeSeconds / smallSeconds;
    state.counters["fill_ratio"] = largeFill / smallFill;
    // The reader's own work per byte, with the cost of writing its output taken out.
    state.counters["net_ratio"] = (largeSeconds - largeFill) / (smallSeconds - smallFill);
}

// Reader time over copy time for each size, from interleaved measurements.
void ReaderVsCopy(benchmark::State& state)
{
    const Bytes& song { Song(size_t(state.range(0))) };
    int times { state.range(0) == 0 ? 100 : 1 };
    double readSeconds { 0 }, copySeconds { 0 };
    for (auto _ : state) {
        readSeconds += SecondsToRead(song, times);
        double start { ThreadSeconds() };
        for (int i = 0; i < times; ++i) {
            Bytes copy(song.size());
            std::memcpy(copy.data(), song.data(), song.size());
            benchmark::DoNotOptimize(copy.data());
        }
        copySeconds += ThreadSeconds() - start;
    }
    state.counters["ratio"] = readSeconds / copySeconds;
}

}

// Argument 0: the 50 KB song; 1: the 5 MB song.
BENCHMARK(Read)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Copy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReaderVsCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(PerByteCost5MBvs50KB)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
