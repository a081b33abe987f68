// A push button of the player's transport row (back, stop, forward; the play button derives
// from it). It holds three images (normal, pressed, disabled), its own message and the optional
// messages sent when a press starts, repeatedly while it lasts, and when it ends, the repeat
// period, and a shortcut key with its modifiers. The control's value is the visible pressed
// state: 1 while a press lasts, 0 otherwise.
//
// Threads: every operation runs on the window's thread with the window locked, as host hooks do.
//
// Until the images are drawn from their pixel data, the button paints a plain face that shows
// what the window relies on: enabled or not, and pressed or not.
#pragma once

#include <memory>

#include "host/interface/HostControl.h"
#include "host/app/HostMessage.h"

class TransportButton : public HostControl {
public:
	// The messages are owned from here on; each may be null. `period` is in microseconds;
	// `key` 0 means no shortcut.
	TransportButton(HostRect frame, const char* name, const unsigned char* normalBits,
		const unsigned char* pressedBits, const unsigned char* disabledBits,
		HostMessage* invokeMessage, HostMessage* startPressingMessage, HostMessage* pressingMessage,
		HostMessage* donePressingMessage, bigtime_t period, uint32 key, uint32 modifiers,
		uint32 resizingMode);
	~TransportButton() override;

	// Disabling also ends a press held by the shortcut key, as a completed press.
	void SetEnabled(bool enabled) override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;

	// The shortcut key going down or up (auto-repeated key-downs change nothing); a disabled
	// button ignores its key.
	void ShortcutKeyDown();
	void ShortcutKeyUp();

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

	// Mode mask of the image to show: 0x1 disabled, 0x2 pressed; subclasses add bits.
	virtual uint32 ModeMask() const;
	// The pixel data for a mode mask, or null when there is none.
	virtual const unsigned char* BitsForMask(uint32 mask) const;

protected:
	virtual void StartPressing();
	virtual void MouseCancelPressing();
	virtual void DonePressing();

	void MouseStartPressing();
	void MouseDonePressing();
	bool MousePressCancellable() const { return fMouseDown && !fKeyDown; }

	// The plain face: a raised or sunken box, dimmed when disabled; subclasses draw their sign.
	void DrawFace(HostRect bounds);
	virtual void DrawSign(HostRect inner, HostColor ink);

private:
	const unsigned char* fNormalBits;
	const unsigned char* fPressedBits;
	const unsigned char* fDisabledBits;
	std::unique_ptr<HostMessage> fStartPressingMessage;
	std::unique_ptr<HostMessage> fPressingMessage;
	std::unique_ptr<HostMessage> fDonePressingMessage;
	bigtime_t fPressingPeriod;
	bool fMouseDown { false };
	bool fKeyDown { false };
	uint32 fKey;
	uint32 fModifiers;
};
