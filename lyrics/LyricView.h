// The player window's lyric area: a read-only, centred, styled text view holding the whole lyric
// text of the loaded song. During playback it finds each sung fragment in the text, marks it and
// scrolls so that the line after it stays in view. It knows nothing of songs or of the engine.
//
// Threads: the window's thread fills the text (`Reset`, `Insert`, colour changes) with the
// window locked and runs `Draw`/`FrameResized` under that lock. `Karaoke` and `Update` are
// also called on the engine's callback thread: each takes the lock of the window that holds
// the view for its whole body (the lock is recursive, so a caller that already holds it is
// served). The five offsets below are guarded by that lock; they are atomics only because
// `Update` compares the highlight start with the shown start before locking, to cost nothing
// while the fragment has not moved (a stale read only delays the repaint to the next call).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "host/interface/HostTextView.h"

class LyricView : public HostTextView {
public:
	explicit LyricView(HostRect frame);
	~LyricView() override;

	void Draw(HostRect update) override;
	void FrameResized(float width, float height) override;

	// Empties the text; text inserted from now on is black; the next fragment is searched from
	// the top; nothing is marked. Draws nothing itself. Call with the window locked.
	void Reset();
	// The NUL-terminated fragment, found in the text after the previous one, becomes the
	// fragment being sung. A fragment starting with "@" only restarts the search at the top.
	// Draws nothing. Takes the window's lock; does nothing when it cannot be had.
	void Karaoke(const char* fragment);
	// Shows the fragment being sung marked and scrolls so that the line after it is in view;
	// repaints only the old mark's area. Takes the window's lock unless nothing moved.
	void Update();

	// The encoding the song's bytes are drawn in (ISO 8859-1 until set); the text keeps its
	// bytes, and a mark always covers whole characters of it. Call with the window locked.
	void SetEncoding(uint8 encoding);
	uint8 Encoding() const { return fEncoding; }

	// Cues: the fragments the song will hand over, in song order, recorded as the text is
	// collected, so that the mark can be put at once where a straight play from the top
	// leaves it after any number of them (a seek, a restart). A cue is either a fragment that
	// Karaoke would be handed (its first 255 bytes are searched for as Karaoke searches) or a
	// range the collector placed itself. `Reset` forgets them. Call with the window locked.
	void AddCue(const char* fragment, int32 length);
	void AddPlacedCue(int32 start, int32 end);
	int32 CountCues() const { return static_cast<int32>(fCues.size()); }
	// The fragment range and search position become those after the first `count` cues (the
	// state of `Reset` for 0); draws nothing, `Update` shows it. Takes the window's lock.
	void ShowCue(int32 count);

	// Byte offsets into the text, for the window's tools and tests.
	int32 SearchOffset() const { return fSearchOffset.load(std::memory_order_relaxed); }
	int32 HighlightStart() const { return fHighlightStart.load(std::memory_order_relaxed); }
	int32 HighlightEnd() const { return fHighlightEnd.load(std::memory_order_relaxed); }
	int32 ShownStart() const { return fShownStart.load(std::memory_order_relaxed); }
	int32 ShownEnd() const { return fShownEnd.load(std::memory_order_relaxed); }

	// Told, with the window locked, after each Update that changed the screen, the range now
	// marked. For tools that follow the lyrics (a trace, a terminal player); none by default.
	using UpdateListener = std::function<void(int32 start, int32 end)>;
	void SetUpdateListener(UpdateListener listener);

	static constexpr float kFontSize = 18.0f;

private:
	struct Mark {
		int32 searchOffset { 0 };
		int32 start { 0 };
		int32 end { 0 };
	};
	struct Cue {
		std::string fragment;
		int32 start { -1 };  // a placed range when ≥ 0
		int32 end { -1 };
	};

	bool _LockWindow();
	void _UnlockWindow();
	// Karaoke's search: the mark after the fragment, from the mark before it.
	void _Find(const char* fragment, size_t length, Mark* mark) const;
	// Where the cues leave the mark, worked out once after the text is complete.
	void _ComputeCueMarks();
	// The range widened to whole characters of the encoding.
	void _WholeCharacters(int32* start, int32* end) const;
	void _Highlight(int32 start, int32 end);

	std::atomic<int32> fSearchOffset { 0 };
	std::atomic<int32> fHighlightStart { 0 };
	std::atomic<int32> fHighlightEnd { 0 };
	std::atomic<int32> fShownStart { -1 };
	std::atomic<int32> fShownEnd { -1 };
	UpdateListener fUpdateListener;
	uint8 fEncoding { HOST_ISO_8859_1 };
	std::vector<Cue> fCues;
	std::vector<Mark> fCueMarks;  // after each cue; empty until needed
};
