// A push button of the player's transport row (back, stop, forward; the play button derives
// from it). It draws one of its fixed 8-bit images, chosen by a mode mask and built on first
// use with the parent's colour in its transparent corners. A press is held by the mouse, by the
// shortcut key (through its SkipButtonKeypressFilter in the window), or by both; it starts when
// the first takes hold and ends when the last lets go. A press can send four messages: one as
// it starts, one repeated while it lasts (from a PeriodicMessageSender on a thread of its own),
// the control's own when it completes, and one as it ends, completed or cancelled. The
// control's value is the visible pressed state: 1 while a press lasts.
//
// Threads: every operation runs on the window's thread with the window locked, as host hooks
// do. Only the repeat runs elsewhere; a button that goes away, or leaves its window, during a
// press tells its sender to quit, so no repeat outlives it.
#pragma once

#include <memory>

#include "host/app/HostMessage.h"
#include "host/interface/HostControl.h"
#include "transport/BitmapStash.h"
#include "transport/ButtonTiming.h"

class PeriodicMessageSender;
class SkipButtonKeypressFilter;

class TransportButton : public HostControl {
public:
	// The pixel data is not owned and must be (bounds width + 1) x (bounds height + 1) bytes; any
	// of it may be null (no image for that look). The messages are owned from here on; each may
	// be null. `period` is in microseconds; `key` 0 means no shortcut.
	TransportButton(HostRect frame, const char* name, const unsigned char* normalBits,
		const unsigned char* pressedBits, const unsigned char* disabledBits,
		HostMessage* invokeMessage, HostMessage* startPressingMessage, HostMessage* pressingMessage,
		HostMessage* donePressingMessage, bigtime_t period, uint32 key, uint32 modifiers,
		uint32 resizingMode);
	~TransportButton() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	// Deactivation ends a press held by the key, as a completed press.
	void WindowActivated(bool active) override;
	// Disabling also ends a press held by the key, as a completed press.
	void SetEnabled(bool enabled) override;

	// The shortcut key going down or up (auto-repeated key-downs change nothing); a disabled
	// button ignores its key going down.
	void ShortcutKeyDown();
	void ShortcutKeyUp();

	// A press under way keeps the copies its sender took.
	void SetStartPressingMessage(HostMessage* message);
	void SetPressingMessage(HostMessage* message);
	void SetDonePressingMessage(HostMessage* message);
	void SetPressingPeriod(bigtime_t period);

	HostMessage* StartPressingMessage() const { return fStartPressingMessage.get(); }
	HostMessage* PressingMessage() const { return fPressingMessage.get(); }
	HostMessage* DonePressingMessage() const { return fDonePressingMessage.get(); }
	bigtime_t PressingPeriod() const { return fPressingPeriod; }
	uint32 ShortcutKey() const { return fKey; }
	uint32 ShortcutModifiers() const { return fModifiers; }
	// Whether the shortcut key is down and holds the press (alone or with the mouse).
	bool KeyHoldsPress() const { return fKeyDown; }
	// Whether a repeat thread of the current press runs.
	bool IsRepeating() const { return fMessageSender != nullptr; }

	// The clock and threads of the repeat and the blink; tests substitute their own.
	void SetTiming(std::shared_ptr<ButtonTiming> timing);
	ButtonTiming* Timing() const { return fTiming.get(); }

	// A new image for the mask (the stash owns it), or null when there is no pixel data for it.
	virtual HostBitmap* MakeBitmap(uint32 mask);
	// Mode mask of the image to show: 0x1 disabled, 0x2 pressed; subclasses add bits below 16.
	virtual uint32 ModeMask() const;
	// The pixel data for a mode mask, or null when there is none.
	virtual const unsigned char* BitsForMask(uint32 mask) const;

protected:
	virtual void StartPressing();
	virtual void MouseCancelPressing();
	virtual void DonePressing();

	void MouseStartPressing();
	void MouseDonePressing();
	// Whether a mouse cancel would take effect: the mouse holds the press and the key does not.
	bool MousePressCancellable() const { return fMouseDown && !fKeyDown; }

private:
	void _QuitSender();
	void _RemoveKeyFilter();

	std::unique_ptr<BitmapStash> fBitmaps;
	const unsigned char* fNormalBits;
	const unsigned char* fPressedBits;
	const unsigned char* fDisabledBits;
	std::unique_ptr<HostMessage> fStartPressingMessage;
	std::unique_ptr<HostMessage> fPressingMessage;
	std::unique_ptr<HostMessage> fDonePressingMessage;
	bigtime_t fPressingPeriod;
	bool fMouseDown { false };
	bool fKeyDown { false };
	PeriodicMessageSender* fMessageSender { nullptr };  // owned by its thread once launched
	// Owned; while the button is attached it also sits in the window's common filters.
	SkipButtonKeypressFilter* fKeyPressFilter { nullptr };
	bool fFilterInstalled { false };
	uint32 fKey;
	uint32 fModifiers;
	std::shared_ptr<ButtonTiming> fTiming;
};
