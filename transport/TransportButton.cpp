/*
 * Implements the press cycle shared by the transport buttons. Mouse hooks and shortcut hooks each
 * set their own flag (fMouseDown, fKeyDown) and call StartPressing or DonePressing only when the
 * combined hold begins or ends. StartPressing shows the pressed value, sends the start message and
 * launches a repeat sender. DonePressing and MouseCancelPressing stop that sender and clear the
 * value, and only DonePressing invokes. The key filter is created by the constructor or on attach,
 * installed on attach, and removed and deleted on detach or destruction.
 */
#include "transport/TransportButton.h"

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "transport/PeriodicMessageSender.h"
#include "transport/SkipButtonKeypressFilter.h"

TransportButton::TransportButton(HostRect frame, const char* name, const unsigned char* normalBits,
	const unsigned char* pressedBits, const unsigned char* disabledBits, HostMessage* invokeMessage,
	HostMessage* startPressingMessage, HostMessage* pressingMessage,
	HostMessage* donePressingMessage, bigtime_t period, uint32 key, uint32 modifiers,
	uint32 resizingMode)
	:
	HostControl(frame, name, "", invokeMessage, resizingMode, HOST_WILL_DRAW | HOST_NAVIGABLE),
	fBitmaps(std::make_unique<BitmapStash>(this)),
	fNormalBits(normalBits),
	fPressedBits(pressedBits),
	fDisabledBits(disabledBits),
	fStartPressingMessage(startPressingMessage),
	fPressingMessage(pressingMessage),
	fDonePressingMessage(donePressingMessage),
	fPressingPeriod(period),
	fKey(key),
	fModifiers(modifiers),
	fTiming(std::make_shared<ButtonTiming>())
{
	if (key != 0)
		fKeyPressFilter = new SkipButtonKeypressFilter(key, modifiers, this);
}

TransportButton::~TransportButton()
{
	// A button destroyed outside a tree's deletion (a member, say) may still be attached.
	_RemoveKeyFilter();
	// The filter leaves the window's list before it is deleted, so the window never keeps a
	// pointer to a freed filter.
	delete fKeyPressFilter;
	_QuitSender();
}

void
TransportButton::_QuitSender()
{
	if (fMessageSender == nullptr)
		return;
	// Quit only raises the sender's flag, and the sender's thread deletes it. So the pointer is
	// cleared, not freed, and must not be used again.
	fMessageSender->Quit();
	fMessageSender = nullptr;
}

void
TransportButton::_RemoveKeyFilter()
{
	if (!fFilterInstalled)
		return;
	// The flag is cleared even without a window, so the destructor's call after a detach does
	// nothing.
	fFilterInstalled = false;
	if (Window() != nullptr)
		Window()->RemoveCommonFilter(fKeyPressFilter);
}

void
TransportButton::SetTiming(std::shared_ptr<ButtonTiming> timing)
{
	// A null argument keeps the current timing, so Timing() is never null; PlayPauseButton relies
	// on that.
	if (timing != nullptr)
		fTiming = std::move(timing);
}

void
TransportButton::SetStartPressingMessage(HostMessage* message)
{
	// Takes ownership and deletes the previous message. Null means nothing is sent at that point
	// of a press.
	fStartPressingMessage.reset(message);
}

void
TransportButton::SetPressingMessage(HostMessage* message)
{
	fPressingMessage.reset(message);
}

void
TransportButton::SetDonePressingMessage(HostMessage* message)
{
	fDonePressingMessage.reset(message);
}

void
TransportButton::SetPressingPeriod(bigtime_t period)
{
	// Only later presses see the new period, since Launch receives it by value.
	fPressingPeriod = period;
}

void
TransportButton::AttachedToWindow()
{
	HostControl::AttachedToWindow();
	// A button attached again gets a filter of its own: the one of its last window is gone.
	if (fKeyPressFilter == nullptr && fKey != 0)
		fKeyPressFilter = new SkipButtonKeypressFilter(fKey, fModifiers, this);
	// The installed flag keeps a second attach without a detach from adding the filter twice.
	if (fKeyPressFilter != nullptr && !fFilterInstalled) {
		Window()->AddCommonFilter(fKeyPressFilter);
		fFilterInstalled = true;
	}
	// The images cover the whole view: nothing to erase first.
	SetViewColor(HOST_TRANSPARENT_COLOR);
}

void
TransportButton::DetachedFromWindow()
{
	_RemoveKeyFilter();
	delete fKeyPressFilter;
	fKeyPressFilter = nullptr;
	// A press cannot outlive the button's place in the window: its repeat stops here, and
	// nothing more is sent for it.
	_QuitSender();
	// The press state is dropped without DonePressing, so neither the invoke nor the done message
	// goes out.
	fMouseDown = false;
	fKeyDown = false;
	SetTracking(false);
	SetValueNoUpdate(0);
	HostControl::DetachedFromWindow();
}

void
TransportButton::SetEnabled(bool enabled)
{
	HostControl::SetEnabled(enabled);
	// This completes the press only when the key holds it alone; a press the mouse also holds goes
	// on.
	if (!enabled)
		ShortcutKeyUp();
}

void
TransportButton::WindowActivated(bool active)
{
	if (!active)
		ShortcutKeyUp();
	HostControl::WindowActivated(active);
}

void
TransportButton::ShortcutKeyDown()
{
	if (!IsEnabled() || fKeyDown)
		return;
	fKeyDown = true;
	// With the mouse already down, the press just gains a second holder. For example, mouse down,
	// key down, then mouse up leaves the press running until the key goes up.
	if (!fMouseDown)
		StartPressing();
}

void
TransportButton::ShortcutKeyUp()
{
	if (!fKeyDown)
		return;
	fKeyDown = false;
	if (!fMouseDown)
		DonePressing();
}

uint32
TransportButton::ModeMask() const
{
	// Disabled while pressed gives 0x3, which has no image in the base BitsForMask; Draw then
	// falls back to 0x1.
	return (Value() != 0 ? 0x2 : 0) | (IsEnabled() ? 0 : 0x1);
}

const unsigned char*
TransportButton::BitsForMask(uint32 mask) const
{
	switch (mask) {
		case 0:
			return fNormalBits;
		case 1:
			return fDisabledBits;
		case 2:
			return fPressedBits;
		default:
			return nullptr;
	}
}

HostBitmap*
TransportButton::MakeBitmap(uint32 mask)
{
	const unsigned char* bits = BitsForMask(mask);
	if (bits == nullptr)
		return nullptr;
	HostRect bounds = Bounds();
	auto bitmap = std::make_unique<HostBitmap>(bounds, HOST_CMAP8);
	if (!bitmap->IsValid())
		return nullptr;
	// One byte per pixel, edges inclusive: bounds of 31 x 21 need 32 * 22 = 704 bytes.
	int32 length = static_cast<int32>((bounds.Width() + 1) * (bounds.Height() + 1));
	bitmap->SetBits(bits, length, 0, HOST_CMAP8);
	HostView* parent = Parent();
	// Transparent pixels take the parent's colour, else the panel colour inside a window, else
	// white.
	HostColor background = parent != nullptr ? parent->ViewColor()
		: Window() != nullptr ? host_panel_background_color() : HostColor { 255, 255, 255, 255 };
	ReplaceTransparentColor(bitmap.get(), background);
	return bitmap.release();
}

void
TransportButton::Draw(HostRect)
{
	uint32 mask = ModeMask();
	HostBitmap* bitmap = fBitmaps->GetBitmap(mask);
	// Pressed while disabled has no image of its own: the disabled one stands for it.
	if (bitmap == nullptr && (mask & 0x1) != 0)
		bitmap = fBitmaps->GetBitmap(0x1);
	if (bitmap != nullptr)
		DrawBitmapAsync(bitmap);
}

void
TransportButton::StartPressing()
{
	SetValue(1);
	if (fStartPressingMessage != nullptr)
		Invoke(fStartPressingMessage.get());
	if (fPressingMessage != nullptr) {
		// A sender left from an earlier press is stopped before the pointer is replaced, so at
		// most one repeats.
		_QuitSender();
		fMessageSender = PeriodicMessageSender::Launch(Messenger(), fPressingMessage.get(),
			fPressingPeriod, fTiming);
	}
}

void
TransportButton::DonePressing()
{
	_QuitSender();
	// The control's own message goes out only here; a cancel skips it.
	Invoke();
	if (fDonePressingMessage != nullptr)
		Invoke(fDonePressingMessage.get());
	SetValue(0);
}

void
TransportButton::MouseCancelPressing()
{
	// While the key holds the press, a mouse cancel is ignored and the key's release completes the
	// press.
	if (!fMouseDown || fKeyDown)
		return;
	fMouseDown = false;
	_QuitSender();
	if (fDonePressingMessage != nullptr)
		Invoke(fDonePressingMessage.get());
	SetValue(0);
}

void
TransportButton::MouseStartPressing()
{
	if (fMouseDown)
		return;
	fMouseDown = true;
	if (!fKeyDown)
		StartPressing();
}

void
TransportButton::MouseDonePressing()
{
	if (!fMouseDown)
		return;
	fMouseDown = false;
	if (!fKeyDown)
		DonePressing();
}

void
TransportButton::MouseDown(HostPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS);
	MouseStartPressing();
}

void
TransportButton::MouseMoved(HostPoint where, uint32, const HostMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Only crossing the edge acts. Dragging out cancels the press, and dragging back in starts a
	// new one, which sends the start message again.
	if (inside == (Value() != 0))
		return;
	if (Value() != 0)
		MouseCancelPressing();
	else
		MouseStartPressing();
}

void
TransportButton::MouseUp(HostPoint where)
{
	if (!IsTracking())
		return;
	if (!Bounds().Contains(where)) {
		MouseCancelPressing();
		// The mouse has let go even where the key still holds the press: the key's release
		// ends it then, rather than leaving it (and its repeat) to a later click.
		fMouseDown = false;
	} else {
		MouseDonePressing();
	}
	SetTracking(false);
}
