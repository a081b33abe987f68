// Converts a track's ticks to microseconds while the reader walks the events in tick order.
//
// Exactness: within a tempo segment the elapsed time is ticks × (microseconds per quarter) /
// (ticks per quarter). Rather than rounding per event or per segment, the clock keeps the sum
// of every segment's ticks × tempo as one 128-bit numerator and divides once per event, so a
// song with thousands of tempo changes lands on the same microsecond as the exact rational
// sum, truncated. SMPTE divisions have a fixed rate (tempo events do not change it):
// 1 000 000 / (frames per second × ticks per frame), 29 meaning 30000/1001 frames per second.
#pragma once

#include <cstdint>

class MidiTempoClock {
public:
    static constexpr uint32_t kDefaultTempo { 500000 };  // 120 quarters per minute

    // False for a division with zero ticks per quarter (or per frame): no time can be derived.
    static bool IsUsableDivision(int16_t division);
    static bool IsSmpteDivision(int16_t division) { return division < 0; }

    explicit MidiTempoClock(int16_t division);

    // Song time of `tick`, microseconds, truncated; saturates at UINT64_MAX. Ticks passed
    // between SetTempo calls must not decrease (an earlier tick counts as the segment start).
    uint64_t MicrosecondsAt(uint64_t tick) const;

    // From `tick` on, a quarter note lasts `microsecondsPerQuarter`. Ignored in SMPTE time. A
    // tempo of zero would put the rest of the song at one instant; it is ignored as corrupt.
    void SetTempo(uint64_t tick, uint32_t microsecondsPerQuarter);

private:
    __extension__ typedef unsigned __int128 Wide;

    Wide NumeratorAt(uint64_t tick) const;

    bool fSmpte { false };
    uint64_t fDenominator { 1 };
    uint64_t fRate { kDefaultTempo };  // numerator units per tick in the current segment
    uint64_t fSegmentTick { 0 };
    Wide fSegmentNumerator { 0 };
};
