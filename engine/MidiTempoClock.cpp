#include "engine/MidiTempoClock.h"

#include <limits>

namespace {

constexpr uint64_t kMicrosecondsPerSecond { 1000000 };

}

bool MidiTempoClock::IsUsableDivision(int16_t division)
{
    if (IsSmpteDivision(division))
        return (division & 0xFF) != 0;
    return division != 0;
}

MidiTempoClock::MidiTempoClock(int16_t division)
{
    fSmpte = IsSmpteDivision(division);
    if (fSmpte) {
        // High byte: negative frames per second (two's complement); low byte: ticks per frame.
        uint64_t framesPerSecond { static_cast<uint64_t>(-static_cast<int8_t>(division >> 8)) };
        uint64_t ticksPerFrame { static_cast<uint64_t>(division & 0xFF) };
        if (ticksPerFrame == 0)
            ticksPerFrame = 1;
        if (framesPerSecond == 29) {
            // 29.97 drop-frame: 30000 frames every 1001 seconds.
            fRate = kMicrosecondsPerSecond * 1001;
            fDenominator = 30000 * ticksPerFrame;
        } else {
            fRate = kMicrosecondsPerSecond;
            fDenominator = framesPerSecond * ticksPerFrame;
        }
    } else {
        fRate = kDefaultTempo;
        fDenominator = division > 0 ? static_cast<uint64_t>(division) : 1;
    }
}

MidiTempoClock::Wide MidiTempoClock::NumeratorAt(uint64_t tick) const
{
    uint64_t elapsed { tick > fSegmentTick ? tick - fSegmentTick : 0 };
    // elapsed < 2^64 and fRate < 2^40: the product fits in 104 bits and the sum grows by at
    // most that per tempo change, so 128 bits cannot overflow for any file that fits in memory.
    return fSegmentNumerator + Wide { elapsed } * fRate;
}

uint64_t MidiTempoClock::MicrosecondsAt(uint64_t tick) const
{
    Wide numerator { NumeratorAt(tick) };
    if (numerator >> 64 == 0)  // the usual case, and a 64-bit division is several times faster
        return static_cast<uint64_t>(numerator) / fDenominator;
    Wide microseconds { numerator / fDenominator };
    if (microseconds > std::numeric_limits<uint64_t>::max())
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(microseconds);
}

void MidiTempoClock::SetTempo(uint64_t tick, uint32_t microsecondsPerQuarter)
{
    if (fSmpte || microsecondsPerQuarter == 0)
        return;
    if (tick > fSegmentTick) {
        fSegmentNumerator = NumeratorAt(tick);
        fSegmentTick = tick;
    }
    fRate = microsecondsPerQuarter;
}
