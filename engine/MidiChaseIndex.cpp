/*
 * Builds the chase snapshots in one pass over the song, then answers a seek by copying the nearest
 * snapshot at or before the target's first event and folding in the events between.
 */
#include "engine/MidiChaseIndex.h"

#include <algorithm>

MidiChaseIndex::MidiChaseIndex(const MidiSongData& song)
{
	const auto& events = song.fEvents;
	fSnapshots.reserve(events.size() / kStride + 1);
	MidiChannelState state;
	for (size_t index = 0; index < events.size(); ++index) {
		if (index % kStride == 0)
			fSnapshots.push_back(state);
		state.Apply(events[index], song);
	}
}

size_t MidiChaseIndex::Chase(const MidiSongData& song, uint64_t time, MidiChannelState& state) const
{
	const auto& events = song.fEvents;
	const auto first = std::lower_bound(events.begin(), events.end(), time,
		[](const MidiEvent& event, uint64_t value) { return event.fTime < value; });
	const size_t cursor = static_cast<size_t>(first - events.begin());
	size_t index = 0;
	// Snapshots are empty only for a song with no events.
	if (fSnapshots.empty()) {
		state.Reset();
	} else {
		// The min covers a cursor at the very end: with 8192 events there are two snapshots, so a
		// cursor of 8192 takes snapshot 1 and folds in events 4096 to 8191.
		const size_t snapshot = std::min(cursor / kStride, fSnapshots.size() - 1);
		state = fSnapshots[snapshot];
		index = snapshot * kStride;
	}
	for (; index < cursor; ++index)
		state.Apply(events[index], song);
	return cursor;
}
