// Gathers a song's text and lyric meta-events during the window's pre-scan, then fills the lyric
// view with their lines in one go, once it has seen the whole song:
// - The words track: when a track holds text events that begin with "/" or "\" (karaoke text),
//   only the text events of the first such track are lines and cues; other tracks' texts
//   (titles, credits) are neither. Without one, every text event counts, as they always did.
// - Text events make lines by the karaoke rules: "/" starts a line, "\" a paragraph, lines
//   holding the character "@" are left out, a fragment that would make its line pass 254 bytes is dropped.
// - Lyric events (type 5) are used when the text events give four lines or fewer and the song
//   has them: "/" and "\" as for text, a carriage return ends a line and a line feed a
//   paragraph (CR LF is one paragraph break), a line that would pass 254 bytes is wrapped at a
//   character boundary, never dropped.
// - The encoding is guessed once over the bytes of the events used.
// Each event that the view follows becomes one of the view's cues; the collector remembers the
// song-order number and time of each, so the window can map the engine's events and seek times
// onto cues. It knows nothing of the engine. Used by the window's thread under its lock.
#pragma once

#include <string>
#include <vector>

#include "host/kernel/HostStatus.h"

class LyricView;

class LyricCollector {
public:
	static constexpr uint8 kTextType = 0x01;
	static constexpr uint8 kLyricType = 0x05;
	static constexpr size_t kMaxLine = 254;

	void Clear();
	// One meta-event of the pre-scan, in song order: `number` counts every meta-event of the
	// song from 0; `time` in microseconds. Only text and lyric events are kept.
	void Add(uint8 type, const char* bytes, int32 length, int32 number, uint32 time, int32 track);

	// Fills the view (emptied by the caller) and leaves the last line, which no "/" or "\"
	// closed, in `line` (at least kMaxLine + 1 bytes, NUL-terminated) for the caller to insert
	// after its own look at the line count. Sets the view's encoding and cues.
	void Build(LyricView* view, char* line);

	// The events the view follows, once built.
	bool UsesLyricEvents() const { return fUsesLyricEvents; }
	// The cue of the event numbered `number`; −1 for an event the view does not follow.
	int32 CueFor(int32 number) const;
	// How many cues come at or before the time: those a straight play from the top has
	// delivered once the song is heard there.
	int32 CuesThrough(uint32 time) const;

private:
	struct Event {
		uint8 type;
		int32 number;
		uint32 time;
		int32 track;
		std::string bytes;
	};

	bool _Follows(const Event& event) const;
	void _BuildText(LyricView* view, char* line);
	void _BuildLyrics(LyricView* view, char* line);
	uint8 _Detect(uint8 type) const;
	// Whether the line holds the character "@" (a byte 0x40 that begins a character).
	bool _HoldsHeaderMark(const char* line) const;

	std::vector<Event> fEvents;
	int32 fWordsTrack { -1 };	// −1 when the song has no words track
	bool fUsesLyricEvents { false };
	uint8 fEncoding { 1 };
	std::vector<int32> fCueNumbers;
	std::vector<uint32> fCueTimes;
};
