/*
 * Draws an alert's push button and tracks a mouse press on it: the face darkens while the pointer
 * is held over it, and releasing inside invokes the control's message; the default button gets a
 * second border.
 */
#include "host/interface/HostAlertButton.h"

#include <algorithm>
#include <cmath>

HostAlertButton::HostAlertButton(HostRect frame, const char* label, HostMessage* message, bool isDefault)
	:
	HostControl(frame, "_alert_button", label, message, HOST_FOLLOW_RIGHT | HOST_FOLLOW_BOTTOM,
		HOST_WILL_DRAW | HOST_NAVIGABLE),
	fDefault(isDefault)
{
}

HostAlertButton::~HostAlertButton() = default;

void HostAlertButton::GetPreferredSize(float* width, float* height)
{
	host_font_height font {};
	GetFontHeight(&font);
	if (width != nullptr)
		*width = std::max(74.0f, std::ceil(StringWidth(Label()) + 24));
	if (height != nullptr)
		*height = std::ceil(font.ascent + font.descent) + 10;
}

void HostAlertButton::Draw(HostRect)
{
	HostRect bounds = Bounds();
	PushState();
	// The darker face shows only while the pointer is held over the button.
	HostColor face = fPressed ? HostColor { 190, 200, 220, 255 } : HostColor { 245, 245, 245, 255 };
	SetHighColor(face);
	FillRect(bounds);
	SetHighColor(110, 110, 110);
	StrokeRect(bounds);
	if (fDefault)
		StrokeRect(bounds.InsetByCopy(1, 1));
	host_font_height font {};
	GetFontHeight(&font);
	float width = StringWidth(Label());
	// The label is centred on whole pixels; the +1 turns Width() into a count that includes both
	// edge pixels.
	float x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
	float y = std::floor(bounds.top + (bounds.Height() + 1 - (font.ascent + font.descent)) / 2 + font.ascent);
	SetHighColor(IsEnabled() ? HostColor { 0, 0, 0, 255 } : HostColor { 150, 150, 150, 255 });
	SetLowColor(face);
	DrawString(Label(), HostPoint(x, y));
	PopState();
}

void HostAlertButton::MouseDown(HostPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	// Tracking plus the pointer mask keep MouseMoved and MouseUp coming while the button is held,
	// even after the pointer leaves it.
	SetTracking(true);
	SetMouseEventMask(HOST_POINTER_EVENTS);
	Invalidate();
}

void HostAlertButton::MouseMoved(HostPoint where, uint32, const HostMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Redraws only when the pointer crosses the edge, not on every move.
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void HostAlertButton::MouseUp(HostPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressed = false;
	Invalidate();
	// Releasing outside the button cancels the press.
	if (Bounds().Contains(where))
		Invoke();
}
