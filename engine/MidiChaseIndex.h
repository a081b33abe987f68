// Where a seek starts its chase from. Folding every event before the target into the channel
// state costs time in proportion to the song (milliseconds on a million-event file, under the
// render lock); the index keeps a snapshot of the state every kStride events, so a seek copies
// the nearest one before its target and folds in fewer than kStride events. Built once per
// song, read-only afterwards: any thread may chase with it.
#pragma once

#include "engine/MidiChannelState.h"
#include "engine/MidiSongData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MidiChaseIndex {
public:
	// A snapshot is about 3 KB: one per 4096 events keeps the index within 2 % of the memory
	// the events themselves take, and a chase to any point to a few tens of microseconds.
	static constexpr size_t kStride { 4096 };

	explicit MidiChaseIndex(const MidiSongData& song);

	// Sets `state` to the channel state after every event before `time`; returns the index of
	// the first event at or after it (the sequencer's cursor there).
	size_t Chase(const MidiSongData& song, uint64_t time, MidiChannelState& state) const;

private:
	std::vector<MidiChannelState> fSnapshots;	// [k]: the state before event k × kStride
};
