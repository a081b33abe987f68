#include "transport/PlayPauseButton.h"

#include "host/interface/HostInterfaceDefs.h"

PlayPauseButton::PlayPauseButton(HostRect frame, const char* name, const unsigned char* normalBits,
	const unsigned char* pressedBits, const unsigned char* disabledBits,
	const unsigned char* playingBits, const unsigned char* pressedPlayingBits,
	const unsigned char* pausedBits, const unsigned char* pressedPausedBits,
	HostMessage* invokeMessage, uint32 key, uint32 modifiers, uint32 resizingMode)
	:
	TransportButton(frame, name, normalBits, pressedBits, disabledBits, invokeMessage, nullptr,
		nullptr, nullptr, 0, key, modifiers, resizingMode),
	fPlayingBits(playingBits),
	fPressedPlayingBits(pressedPlayingBits),
	fPausedBits(pausedBits),
	fPressedPausedBits(pressedPausedBits)
{
	SetFlags(Flags() | HOST_PULSE_NEEDED);
}

void
PlayPauseButton::_SetState(uint32 state)
{
	if (fState == state)
		return;
	fState = state;
	Invalidate();
}

void
PlayPauseButton::SetStopped()
{
	// A press under way keeps showing what its release will do; should it be cancelled, it
	// returns to stopped.
	if (fState == kAboutToPlay)
		fPressOrigin = kStopped;
	if (fState == kStopped || fState == kAboutToPlay)
		return;
	_SetState(kStopped);
}

void
PlayPauseButton::SetPlaying()
{
	if (fState == kPlaying || fState == kAboutToPause)
		return;
	_SetState(kPlaying);
}

void
PlayPauseButton::SetPaused()
{
	if (fState == kAboutToPlay) {
		if (!_IsPaused(fPressOrigin)) {
			fPressOrigin = kPausedOn;
			fLastStateChange = Timing()->Now();
		}
		return;
	}
	bigtime_t now = Timing()->Now();
	if (_IsPaused(fState)) {
		// Repeated calls while paused make the paused face blink, at most once per 0.6 s.
		if (now - fLastStateChange <= 599999)
			return;
		fState = fState == kPausedOn ? kPausedOff : kPausedOn;
	} else {
		fState = kPausedOn;
	}
	fLastStateChange = now;
	Invalidate();
}

uint32
PlayPauseButton::ModeMask() const
{
	if (!IsEnabled())
		return 0x1;
	uint32 mask = Value() != 0 ? 0x2 : 0;
	if (fState == kAboutToPlay || fState == kPlaying)
		mask |= 0x4;
	else if (fState == kAboutToPause || fState == kPausedOn)
		mask |= 0x8;
	return mask;
}

const unsigned char*
PlayPauseButton::BitsForMask(uint32 mask) const
{
	switch (mask) {
		case 4:
			return fPlayingBits;
		case 6:
			return fPressedPlayingBits;
		case 8:
			return fPausedBits;
		case 10:
			return fPressedPausedBits;
		default:
			return TransportButton::BitsForMask(mask);
	}
}

void
PlayPauseButton::Pulse()
{
	if (_IsPaused(fState))
		SetPaused();
}

void
PlayPauseButton::StartPressing()
{
	fPressOrigin = fState;
	fState = fState == kPlaying ? kAboutToPause : kAboutToPlay;
	TransportButton::StartPressing();
}

void
PlayPauseButton::MouseCancelPressing()
{
	// Only a cancel that takes effect (the key does not hold the button) undoes the look: back
	// to playing, or to the stopped or paused look the press began from. Playing or paused as
	// the window set them during the press stay: the song is in that state now.
	if (MousePressCancellable()) {
		if (fState == kAboutToPause) {
			fState = kPlaying;
		} else if (fState == kAboutToPlay && _IsPaused(fPressOrigin)) {
			fState = kPausedOn;
			fLastStateChange = Timing()->Now();
		} else if (fState == kAboutToPlay) {
			fState = kStopped;
		}
	}
	TransportButton::MouseCancelPressing();
}

void
PlayPauseButton::DonePressing()
{
	if (fState == kAboutToPause) {
		fState = kPausedOn;
		fLastStateChange = Timing()->Now();
	} else if (fState == kAboutToPlay) {
		fState = kPlaying;
	}
	TransportButton::DonePressing();
}
