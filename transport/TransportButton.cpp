#include "transport/TransportButton.h"

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"

namespace {

constexpr HostColor kFaceColor { 216, 216, 216, 255 };
constexpr HostColor kPressedFaceColor { 168, 168, 168, 255 };
constexpr HostColor kLightEdge { 255, 255, 255, 255 };
constexpr HostColor kDarkEdge { 96, 96, 96, 255 };
constexpr HostColor kInk { 0, 0, 0, 255 };

}  // namespace

TransportButton::TransportButton(HostRect frame, const char* name, const unsigned char* normalBits,
	const unsigned char* pressedBits, const unsigned char* disabledBits, HostMessage* invokeMessage,
	HostMessage* startPressingMessage, HostMessage* pressingMessage,
	HostMessage* donePressingMessage, bigtime_t period, uint32 key, uint32 modifiers,
	uint32 resizingMode)
	:
	HostControl(frame, name, "", invokeMessage, resizingMode, HOST_WILL_DRAW | HOST_NAVIGABLE),
	fNormalBits(normalBits),
	fPressedBits(pressedBits),
	fDisabledBits(disabledBits),
	fStartPressingMessage(startPressingMessage),
	fPressingMessage(pressingMessage),
	fDonePressingMessage(donePressingMessage),
	fPressingPeriod(period),
	fKey(key),
	fModifiers(modifiers)
{
}

TransportButton::~TransportButton() = default;

void
TransportButton::SetStartPressingMessage(HostMessage* message)
{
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
	fPressingPeriod = period;
}

void
TransportButton::SetEnabled(bool enabled)
{
	HostControl::SetEnabled(enabled);
	if (!enabled)
		ShortcutKeyUp();
}

void
TransportButton::ShortcutKeyDown()
{
	if (!IsEnabled() || fKeyDown)
		return;
	fKeyDown = true;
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

void
TransportButton::StartPressing()
{
	SetValue(1);
	if (fStartPressingMessage != nullptr)
		Invoke(fStartPressingMessage.get());
}

void
TransportButton::DonePressing()
{
	Invoke();
	if (fDonePressingMessage != nullptr)
		Invoke(fDonePressingMessage.get());
	SetValue(0);
}

void
TransportButton::MouseCancelPressing()
{
	if (!fMouseDown || fKeyDown)
		return;
	fMouseDown = false;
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
	if (!Bounds().Contains(where))
		MouseCancelPressing();
	else
		MouseDonePressing();
	SetTracking(false);
}

void
TransportButton::Draw(HostRect)
{
	DrawFace(Bounds());
}

void
TransportButton::DrawFace(HostRect bounds)
{
	bool enabled = IsEnabled();
	bool pressed = Value() != 0;
	auto look = [enabled](HostColor color) { return enabled ? color : ShiftColor(color, 0.5f); };

	SetHighColor(look(pressed ? kPressedFaceColor : kFaceColor));
	FillRect(bounds);
	SetHighColor(look(pressed ? kDarkEdge : kLightEdge));
	StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
	StrokeLine(bounds.LeftTop(), bounds.RightTop());
	SetHighColor(look(pressed ? kLightEdge : kDarkEdge));
	StrokeLine(bounds.RightTop(), bounds.RightBottom());
	StrokeLine(bounds.RightBottom(), bounds.LeftBottom());

	HostRect inner = bounds;
	inner.InsetBy(4, 4);
	DrawSign(inner, look(kInk));
}

void
TransportButton::DrawSign(HostRect inner, HostColor ink)
{
	// A button knows its role only by its messages; the stop button has its own message only.
	SetHighColor(ink);
	float middleX = (inner.left + inner.right) / 2;
	float middleY = (inner.top + inner.bottom) / 2;
	float half = inner.Height() / 2;
	if (fPressingMessage != nullptr && fPressingMessage->what == 'back') {
		FillTriangle(HostPoint(middleX - half, middleY), HostPoint(middleX, inner.top),
			HostPoint(middleX, inner.bottom));
		FillTriangle(HostPoint(middleX, middleY), HostPoint(middleX + half, inner.top),
			HostPoint(middleX + half, inner.bottom));
	} else if (fPressingMessage != nullptr) {
		FillTriangle(HostPoint(middleX + half, middleY), HostPoint(middleX, inner.top),
			HostPoint(middleX, inner.bottom));
		FillTriangle(HostPoint(middleX, middleY), HostPoint(middleX - half, inner.top),
			HostPoint(middleX - half, inner.bottom));
	} else {
		FillRect(HostRect(middleX - half, inner.top, middleX + half, inner.bottom));
	}
}
