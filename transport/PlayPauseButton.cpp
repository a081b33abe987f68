#include "transport/PlayPauseButton.h"

#include "host/kernel/HostKernel.h"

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
	// A press that began while stopped keeps showing what its release will do.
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
	if (fState == kAboutToPlay)
		return;
	bigtime_t now = system_time();
	if (fState == kPausedOn || fState == kPausedOff) {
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
PlayPauseButton::StartPressing()
{
	fState = fState == kPlaying ? kAboutToPause : kAboutToPlay;
	TransportButton::StartPressing();
}

void
PlayPauseButton::MouseCancelPressing()
{
	// Only a cancel that takes effect (the key does not hold the button) undoes the look.
	if (MousePressCancellable())
		fState = fState == kAboutToPause ? kPlaying : kStopped;
	TransportButton::MouseCancelPressing();
}

void
PlayPauseButton::DonePressing()
{
	if (fState == kAboutToPause) {
		fState = kPausedOn;
		fLastStateChange = system_time();
	} else if (fState == kAboutToPlay) {
		fState = kPlaying;
	}
	TransportButton::DonePressing();
}

void
PlayPauseButton::DrawSign(HostRect inner, HostColor ink)
{
	SetHighColor(ink);
	float middleX = (inner.left + inner.right) / 2;
	float middleY = (inner.top + inner.bottom) / 2;
	float half = inner.Height() / 2;
	uint32 mask = ModeMask();
	if ((mask & 0x4) != 0) {
		// Playing: two bars (a press now pauses).
		FillRect(HostRect(middleX - half, inner.top, middleX - half / 3, inner.bottom));
		FillRect(HostRect(middleX + half / 3, inner.top, middleX + half, inner.bottom));
	} else {
		FillTriangle(HostPoint(middleX - half, inner.top), HostPoint(middleX - half, inner.bottom),
			HostPoint(middleX + half, middleY));
		if ((mask & 0x8) != 0)
			FillRect(HostRect(middleX + half + 2, inner.top, middleX + half + 3, inner.bottom));
	}
}
