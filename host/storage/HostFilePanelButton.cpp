/*
 * A flat push button for the own open panel: grey while pressed, grey frame and text when
 * disabled, label centred, invoking on a release inside it.
 */
#include "host/storage/HostFilePanelButton.h"

HostFilePanelButton::HostFilePanelButton(HostRect frame, const char* name, const char* label,
	HostMessage* message, uint32 resizingMode)
	:
	HostControl(frame, name, label, message, resizingMode, HOST_WILL_DRAW | HOST_NAVIGABLE)
{
	SetViewColor(host_panel_background_color());
}

void HostFilePanelButton::Draw(HostRect)
{
	const HostRect bounds = Bounds();
	SetHighColor(fPressed ? HostColor { 170, 170, 170, 255 } : HostColor { 240, 240, 240, 255 });
	FillRect(bounds);
	SetHighColor(IsEnabled() ? HostColor { 80, 80, 80, 255 } : HostColor { 160, 160, 160, 255 });
	StrokeRect(bounds);
	host_font_height height;
	GetFontHeight(&height);
	const float width = StringWidth(Label());
	SetHighColor(IsEnabled() ? HostColor { 0, 0, 0, 255 } : HostColor { 140, 140, 140, 255 });
	// The baseline centres the text's height: with a height of 20, ascent 12 and descent 3, y =
	// top + (20 + 12 − 3) / 2 = top + 14.5.
	DrawString(Label(), HostPoint(bounds.left + (bounds.Width() - width) / 2,
		bounds.top + (bounds.Height() + height.ascent - height.descent) / 2));
}

void HostFilePanelButton::MouseDown(HostPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	// Asks for pointer events while pressed so the release is seen even off the button; MouseUp
	// then only clears the press.
	SetMouseEventMask(HOST_POINTER_EVENTS);
	Invalidate();
}

void HostFilePanelButton::MouseUp(HostPoint where)
{
	if (!fPressed)
		return;
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where))
		Invoke();
}
