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
	bool _LockWindow();
	void _UnlockWindow();

	std::atomic<int32> fSearchOffset { 0 };
	std::atomic<int32> fHighlightStart { 0 };
	std::atomic<int32> fHighlightEnd { 0 };
	std::atomic<int32> fShownStart { -1 };
	std::atomic<int32> fShownEnd { -1 };
	UpdateListener fUpdateListener;
};
