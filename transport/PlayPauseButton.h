// The transport row's play button: a TransportButton that also shows the playback state
// (stopped, playing or paused). A press moves the shown state ahead of the release, so the face
// already says what the release will do; the window reports changes the button did not cause
// with SetStopped, SetPlaying and SetPaused. While the state is paused the window's pulse calls
// SetPaused, which makes the paused look blink (one change per 0.6 s at most). A press that is
// cancelled returns to the look it began from, paused included, or to the one the window
// reported during the press: a press begun while stopped and cancelled after SetPlaying or
// SetPaused shows playing or paused, since showing stopped while the song plays would be wrong.
//
// Threads: the window's thread, with the window locked.
#pragma once

#include "transport/TransportButton.h"

class PlayPauseButton : public TransportButton {
public:
	enum State : uint32 {
		kStopped = 0,
		kAboutToPlay = 1,
		kPlaying = 2,
		kAboutToPause = 3,
		kPausedOn = 4,
		kPausedOff = 5,
	};

	PlayPauseButton(HostRect frame, const char* name, const unsigned char* normalBits,
		const unsigned char* pressedBits, const unsigned char* disabledBits,
		const unsigned char* playingBits, const unsigned char* pressedPlayingBits,
		const unsigned char* pausedBits, const unsigned char* pressedPausedBits,
		HostMessage* invokeMessage, uint32 key, uint32 modifiers, uint32 resizingMode);

	void SetStopped();
	void SetPlaying();
	void SetPaused();

	uint32 State() const { return fState; }

	// While paused, each pulse of the window is a SetPaused: the paused look blinks.
	void Pulse() override;

	uint32 ModeMask() const override;
	const unsigned char* BitsForMask(uint32 mask) const override;

protected:
	void StartPressing() override;
	void MouseCancelPressing() override;
	void DonePressing() override;

private:
	void _SetState(uint32 state);
	static bool _IsPaused(uint32 state) { return state == kPausedOn || state == kPausedOff; }

	const unsigned char* fPlayingBits;
	const unsigned char* fPressedPlayingBits;
	const unsigned char* fPausedBits;
	const unsigned char* fPressedPausedBits;
	uint32 fState { kStopped };
	bigtime_t fLastStateChange { 0 };
	// The state a press began from, so a cancelled press goes back to it.
	uint32 fPressOrigin { kStopped };
};
