/*
 * Wraps a target view in a bordered view with optional scroll bars. The constructor grows the
 * frame around the target, moves the target inside the border, places the bars beside it, and only
 * then tells the target of its scroll view. Draw paints the border style fixed at construction.
 */
#include "host/HostScrollView.h"

namespace {

// Example: a 100 by 50 target with only a vertical bar and a fancy border widens by
// HOST_V_SCROLL_BAR_WIDTH, then grows by 2 on every side.
HostRect FrameAround(HostView* target, bool horizontal, bool vertical, float border)
{
	HostRect frame = target != nullptr ? target->Frame() : HostRect(0, 0, 0, 0);
	if (vertical)
		frame.right += HOST_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += HOST_H_SCROLL_BAR_HEIGHT;
	frame.InsetBy(-border, -border);
	return frame;
}

} // namespace

float HostScrollView::BorderSize(host_border_style border)
{
	switch (border) {
		case HOST_FANCY_BORDER: return 2;
		case HOST_PLAIN_BORDER: return 1;
		default: return 0;
	}
}

HostScrollView::HostScrollView(const char* name, HostView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, host_border_style border)
	:
	HostView(FrameAround(target, horizontal, vertical, BorderSize(border)), name, resizingMode,
		flags | HOST_WILL_DRAW | HOST_FRAME_EVENTS),
	fTarget(target),
	fBorder(border)
{
	SetViewColor(host_panel_background_color());
	float b = BorderSize(border);
	HostRect inner(b, b, b, b);
	if (target != nullptr) {
		HostRect frame = target->Frame();
		// The target sits at the border's inner corner and follows all sides, so it resizes with
		// the scroll view.
		target->MoveTo(b, b);
		target->SetResizingMode(HOST_FOLLOW_ALL_SIDES);
		inner = HostRect(b, b, b + frame.Width(), b + frame.Height());
		AddChild(target);
	}
	if (vertical) {
		// Each bar starts one pixel past the target's edge and spans the target's height or width.
		HostRect barFrame(inner.right + 1, inner.top, inner.right + HOST_V_SCROLL_BAR_WIDTH, inner.bottom);
		fVertical = new HostScrollBar(barFrame, "_VSB_", target, 0, 0, HOST_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		HostRect barFrame(inner.left, inner.bottom + 1, inner.right, inner.bottom + HOST_H_SCROLL_BAR_HEIGHT);
		fHorizontal = new HostScrollBar(barFrame, "_HSB_", target, 0, 0, HOST_HORIZONTAL);
		AddChild(fHorizontal);
	}
	if (target != nullptr)
		target->TargetedByScrollView(this);
}

HostScrollView::~HostScrollView() = default;

HostScrollBar* HostScrollView::ScrollBar(host_orientation orientation) const
{
	return orientation == HOST_VERTICAL ? fVertical : fHorizontal;
}

void HostScrollView::AttachedToWindow()
{
	// Replaces the panel colour set in the constructor with the parent's colour; without a parent
	// the panel colour stays.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
}

void HostScrollView::Draw(HostRect)
{
	HostRect bounds = Bounds();
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	// The one-point StrokeLine calls continue from the end of the line before, so each colour
	// draws an L-shaped pair of edges.
	if (fBorder == HOST_FANCY_BORDER) {
		// A sunken frame: shadow above and left, light below and right, twice.
		SetHighColor(152, 152, 152);
		StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
		StrokeLine(bounds.RightTop());
		SetHighColor(255, 255, 255);
		StrokeLine(HostPoint(bounds.left + 1, bounds.bottom), bounds.RightBottom());
		StrokeLine(HostPoint(bounds.right, bounds.top + 1));
		HostRect inner = bounds.InsetByCopy(1, 1);
		SetHighColor(96, 96, 96);
		StrokeLine(inner.LeftBottom(), inner.LeftTop());
		StrokeLine(inner.RightTop());
		SetHighColor(216, 216, 216);
		StrokeLine(HostPoint(inner.left + 1, inner.bottom), inner.RightBottom());
		StrokeLine(HostPoint(inner.right, inner.top + 1));
	} else if (fBorder == HOST_PLAIN_BORDER) {
		SetHighColor(96, 96, 96);
		StrokeRect(bounds);
	}
	PopState();
}
