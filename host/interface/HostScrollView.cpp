/*
 * Wraps a target view in a frame big enough for the target, optional vertical and horizontal
 * scroll bars, and a border. The constructor computes the outer frame from the target's frame
 * before the target is added as a child. It then moves the target to the border's inset corner and
 * places each bar one pixel past the target's right or bottom edge. Draw paints only the border;
 * the target and bars are child views.
 */
#include "host/interface/HostScrollView.h"

namespace {

// The outer frame is the target's frame, widened by a bar's width on the right and made taller by
// a bar's height at the bottom, then grown by the border on every side. For a frame (0,0,100,50)
// with only a vertical bar and border 2, the result is (-2,-2,102+HOST_V_SCROLL_BAR_WIDTH,52).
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

// One ring of a sunken frame: `shadow` along the left and top, `light` along the bottom and
// right.
void StrokeSunkenEdge(HostView* view, HostRect rect, HostColor shadow, HostColor light)
{
	view->SetHighColor(shadow);
	view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
	view->StrokeLine(rect.RightTop());
	view->SetHighColor(light);
	// The light bottom edge starts at left + 1, so the bottom-left corner keeps the shadow colour.
	view->StrokeLine(HostPoint(rect.left + 1, rect.bottom), rect.RightBottom());
	// Ending at top + 1 leaves the top-right corner in the shadow colour too.
	view->StrokeLine(HostPoint(rect.right, rect.top + 1));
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
	// With no target, the bars are laid out against an empty rectangle at the border's corner.
	HostRect inner(b, b, b, b);
	if (target != nullptr) {
		HostRect frame = target->Frame();
		target->MoveTo(b, b);
		target->SetResizingMode(HOST_FOLLOW_ALL_SIDES);
		inner = HostRect(b, b, b + frame.Width(), b + frame.Height());
		AddChild(target);
	}
	if (vertical) {
		// Each bar starts one pixel past the target's edge and spans the target's full height or
		// width.
		HostRect barFrame(inner.right + 1, inner.top, inner.right + HOST_V_SCROLL_BAR_WIDTH, inner.bottom);
		fVertical = new HostScrollBar(barFrame, "_VSB_", target, 0, 0, HOST_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		HostRect barFrame(inner.left, inner.bottom + 1, inner.right, inner.bottom + HOST_H_SCROLL_BAR_HEIGHT);
		fHorizontal = new HostScrollBar(barFrame, "_HSB_", target, 0, 0, HOST_HORIZONTAL);
		AddChild(fHorizontal);
	}
	// Called last, once any bars have been created and added.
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
	// Replaces the panel colour set in the constructor with the parent's colour.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
}

void HostScrollView::Draw(HostRect)
{
	HostRect bounds = Bounds();
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	if (fBorder == HOST_FANCY_BORDER) {
		// A sunken frame: shadow above and left, light below and right, twice.
		StrokeSunkenEdge(this, bounds, HostColor { 152, 152, 152, 255 },
			HostColor { 255, 255, 255, 255 });
		StrokeSunkenEdge(this, bounds.InsetByCopy(1, 1), HostColor { 96, 96, 96, 255 },
			HostColor { 216, 216, 216, 255 });
	} else if (fBorder == HOST_PLAIN_BORDER) {
		SetHighColor(96, 96, 96);
		StrokeRect(bounds);
	}
	PopState();
}
