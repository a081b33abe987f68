/*
 * Gives a thumb its default shape and the ownership of its three messages. The slider sets the
 * value and location; Frame takes its height from the slider's bar and centres itself on the
 * location, HitTest compares only x against that frame, and Draw paints a small triangle across
 * the bar's bottom edge, in colours put through ShiftColor 0.5 when the slider is disabled.
 */
#include "sliders/TThumb.h"

#include "draw/ColorUtils.h"
#include "host/interface/HostView.h"
#include "sliders/TMultiThumbSlider.h"

// The slider pointer is kept without ownership; each message moves into a unique pointer.
TThumb::TThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
	:
	fSlider(slider),
	fMouseDownMessage(mouseDownMessage),
	fMessage(message),
	fModificationMessage(modificationMessage)
{
}

// Messages go in the order mouse-down, message, modification.
TThumb::~TThumb()
{
	fMouseDownMessage.reset();
	fMessage.reset();
	fModificationMessage.reset();
}

void
TThumb::SetLocation(HostPoint location)
{
	if (location != fLocation)
		fLocation = location;
}

void
TThumb::SetInitialLocation(HostPoint location)
{
	if (location != fInitialLocation)
		fInitialLocation = location;
}

void
TThumb::SetMouseDownMessage(HostMessage* message)
{
	// The comparison matters: resetting to the pointer already held would delete the message it is
	// meant to keep. The two setters below work the same way.
	if (message != fMouseDownMessage.get())
		fMouseDownMessage.reset(message);
}

void
TThumb::SetMessage(HostMessage* message)
{
	if (message != fMessage.get())
		fMessage.reset(message);
}

void
TThumb::SetModificationMessage(HostMessage* message)
{
	if (message != fModificationMessage.get())
		fModificationMessage.reset(message);
}

HostRect
TThumb::Frame() const
{
	float x = Location().x;
	// Without a slider the bar is a default rectangle, and the frame takes its height from that.
	HostRect bar = fSlider != nullptr ? fSlider->BarFrame() : HostRect();
	// Twelve units wide around x: for x = 50 the frame spans 44 to 56.
	return HostRect(x - 6, bar.top, x + 6, bar.bottom);
}

bool
TThumb::HitTest(HostPoint point) const
{
	HostRect frame = Frame();
	// y is never looked at, so any point in the frame's column grabs the thumb; both edges count,
	// so x = 44 and x = 56 hit a thumb at 50.
	return point.x >= frame.left && point.x <= frame.right;
}

void
TThumb::Draw(HostView* view, HostRect bar)
{
	bool disabled = fSlider != nullptr && !fSlider->IsEnabled();
	auto look = [disabled](HostColor color) { return disabled ? ShiftColor(color, 0.5f) : color; };
	float x = Location().x;
	float b = bar.bottom;

	view->SetHighColor(look(HostColor { 235, 235, 235, 255 }));
	// Apex three units above the bar's bottom, base three below it, six units to each side.
	view->FillTriangle(HostPoint(x, b - 3), HostPoint(x - 6, b + 3), HostPoint(x + 6, b + 3));

	HostColor c { 0, 0, 0, 255 };
	c = look(c);
	view->BeginLineArray(6);
	view->AddLine(HostPoint(x, b - 3), HostPoint(x + 6, b + 3), c);
	view->AddLine(HostPoint(x - 6, b + 4), HostPoint(x + 6, b + 4), c);
	c.red = c.green = c.blue = 120;
	c = look(c);
	view->AddLine(HostPoint(x - 6, b + 3), HostPoint(x - 1, b - 2), c);
	c = look(c);
	view->AddLine(HostPoint(x - 6, b + 3), HostPoint(x + 5, b + 3), c);
	c.red = c.green = c.blue = 200;
	c = look(c);
	view->AddLine(HostPoint(x, b - 2), HostPoint(x + 4, b + 2), c);
	c = look(c);
	view->AddLine(HostPoint(x - 3, b + 2), HostPoint(x + 4, b + 2), c);
	view->EndLineArray();
}
