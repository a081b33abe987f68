/*
 * Implements a scroll bar that keeps a whole-number value in a range and links it both ways with
 * its target view. SetTarget writes the bar into the target's fVerticalBar or fHorizontalBar.
 * SetValue calls ValueChanged, which scrolls the target. When the target scrolls itself it calls
 * _TargetScrolled, which raises fFollowing so the bar's update does not scroll the target again.
 * Clicks pick an arrow, trough or thumb zone from the same geometry that ThumbFrame and _Trough
 * compute. A thumb drag then follows MouseMoved until MouseUp or detaching ends it.
 */
#include "host/interface/HostScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

// The thumb is never shorter than this many pixels unless the trough itself is shorter.
constexpr float kMinThumb = 10;

HostColor Shade(HostColor color, float factor)
{
	// Each component is scaled and clamped, and alpha is forced opaque. Example: 200 times 0.85
	// gives 170.
	auto c = [factor](uint8 v) { return static_cast<uint8>(std::clamp(v * factor, 0.0f, 255.0f)); };
	return { c(color.red), c(color.green), c(color.blue), 255 };
}

} // namespace

HostScrollBar::HostScrollBar(HostRect frame, const char* name, HostView* target, float min, float max,
	host_orientation orientation)
	:
	HostView(frame, name,
		orientation == HOST_VERTICAL ? host_rule(2, 1, 2, 2) : host_rule(1, 2, 2, 2),
		HOST_WILL_DRAW | HOST_FRAME_EVENTS),
	fOrientation(orientation)
{
	SetViewColor(host_panel_background_color());
	// The range is set before the target is linked, so any clamping of the value here scrolls
	// nothing.
	SetRange(min, max);
	SetTarget(target);
}

HostScrollBar::~HostScrollBar()
{
	// Unlinks from the target so the target does not keep a pointer to a destroyed bar.
	SetTarget(nullptr);
}

void HostScrollBar::SetTarget(HostView* target)
{
	if (fTarget != nullptr) {
		// The target's link is cleared only if it still points to this bar, because another bar
		// may have taken the slot.
		if (fOrientation == HOST_VERTICAL && fTarget->fVerticalBar == this)
			fTarget->fVerticalBar = nullptr;
		if (fOrientation == HOST_HORIZONTAL && fTarget->fHorizontalBar == this)
			fTarget->fHorizontalBar = nullptr;
	}
	fTarget = target;
	if (fTarget != nullptr) {
		if (fOrientation == HOST_VERTICAL)
			fTarget->fVerticalBar = this;
		else
			fTarget->fHorizontalBar = this;
	}
}

void HostScrollBar::DetachedFromWindow()
{
	fDragging = false;
}

void HostScrollBar::SetRange(float min, float max)
{
	// NaN bounds are rejected, and a max below min collapses the range to the single value min.
	if (!(min == min) || !(max == max))
		return;
	if (max < min)
		max = min;
	if (min == fMin && max == fMax)
		return;
	fMin = min;
	fMax = max;
	Invalidate();
	// Clamping goes through SetValue, so the target scrolls with it unless the bar is following.
	if (fValue < fMin || fValue > fMax)
		SetValue(std::clamp(fValue, fMin, fMax));
}

void HostScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMin;
	if (max != nullptr)
		*max = fMax;
}

void HostScrollBar::SetSteps(float smallStep, float bigStep)
{
	// A step of zero or less is ignored and the old step is kept.
	if (smallStep > 0)
		fSmallStep = smallStep;
	if (bigStep > 0)
		fBigStep = bigStep;
}

void HostScrollBar::GetSteps(float* smallStep, float* bigStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (bigStep != nullptr)
		*bigStep = fBigStep;
}

void HostScrollBar::SetProportion(float proportion)
{
	if (!(proportion == proportion))
		return;
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}

void HostScrollBar::SetValue(float value)
{
	if (!(value == value))
		return;
	// The value is rounded first and then clamped. Example: 3.6 in the range 0 to 3 rounds to 4
	// and clamps to 3.
	value = std::clamp(std::round(value), fMin, fMax);
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
	if (!fFollowing)
		ValueChanged(value);
}

void HostScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// Only the bar's own axis changes; the other axis keeps the target's current scroll position.
	HostPoint scroll = fTarget->Bounds().LeftTop();
	if (fOrientation == HOST_VERTICAL)
		scroll.y = newValue;
	else
		scroll.x = newValue;
	fTarget->ScrollTo(scroll);
}

void HostScrollBar::_TargetScrolled(float position)
{
	fFollowing = true;
	// A target scrolled past the end widens the range rather than being clamped back. Positions
	// below min are still clamped by SetValue.
	if (position > fMax)
		SetRange(fMin, position);
	SetValue(position);
	fFollowing = false;
}

void HostScrollBar::_Wheel(float lines)
{
	// Example: one wheel line with a small step of 1 moves the value by 3.
	SetValue(fValue + lines * fSmallStep * 3);
}

float HostScrollBar::_Length() const
{
	HostRect bounds = Bounds();
	return fOrientation == HOST_VERTICAL ? bounds.Height() : bounds.Width();
}

float HostScrollBar::_Trough() const
{
	HostRect bounds = Bounds();
	// Each arrow square is the bar's breadth in pixels, which is Width() + 1 because edges are
	// inclusive.
	float arrow = fOrientation == HOST_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
	// Example: a vertical bar with bounds 0..14 by 0..99 has arrows of 15, so the trough is 100 -
	// 30 = 70 pixels.
	return std::max(0.0f, _Length() + 1 - 2 * arrow);
}

HostRect HostScrollBar::ThumbFrame() const
{
	HostRect bounds = Bounds();
	float arrow = fOrientation == HOST_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
	float trough = _Trough();
	// With an empty range the thumb fills the whole trough. Continuing the example above, a
	// proportion of 0.5 gives a thumb of 35 pixels.
	float thumb = fMax > fMin ? std::max(kMinThumb, std::round(trough * fProportion)) : trough;
	thumb = std::min(thumb, trough);
	// With range 0..100 and value 50, the position is round(0.5 * 35) = 18, so the thumb spans 33
	// to 67.
	float position = fMax > fMin ? std::round((fValue - fMin) / (fMax - fMin) * (trough - thumb)) : 0;
	float start = arrow + position;
	if (fOrientation == HOST_VERTICAL)
		return HostRect(bounds.left, bounds.top + start, bounds.right, bounds.top + start + thumb - 1);
	return HostRect(bounds.left + start, bounds.top, bounds.left + start + thumb - 1, bounds.bottom);
}

void HostScrollBar::Draw(HostRect)
{
	HostRect bounds = Bounds();
	HostColor base = ViewColor();
	bool enabled = fMax > fMin;
	// The state is saved so the colours and mode changed here do not leak into the view's later
	// drawing.
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	// Trough.
	SetHighColor(Shade(base, 0.85f));
	FillRect(bounds);
	// Arrows: a raised square at each end with a triangle.
	float size = fOrientation == HOST_VERTICAL ? bounds.Width() : bounds.Height();
	// Both squares span size + 1 pixels, matching the arrow length used by ThumbFrame and
	// MouseDown.
	HostRect first = fOrientation == HOST_VERTICAL
		? HostRect(bounds.left, bounds.top, bounds.right, bounds.top + size)
		: HostRect(bounds.left, bounds.top, bounds.left + size, bounds.bottom);
	HostRect last = fOrientation == HOST_VERTICAL
		? HostRect(bounds.left, bounds.bottom - size, bounds.right, bounds.bottom)
		: HostRect(bounds.right - size, bounds.top, bounds.right, bounds.bottom);
	HostColor arrowColor = enabled ? HostColor { 80, 80, 80, 255 } : Shade(base, 0.7f);
	for (int i = 0; i < 2; i++) {
		HostRect r = i == 0 ? first : last;
		SetHighColor(base);
		FillRect(r);
		SetHighColor(Shade(base, 0.6f));
		StrokeRect(r);
		float cx = std::round((r.left + r.right) / 2), cy = std::round((r.top + r.bottom) / 2);
		SetHighColor(arrowColor);
		if (fOrientation == HOST_VERTICAL) {
			// The sign of d flips the apex. For the first arrow the apex sits 2 pixels before the
			// centre, pointing toward the bar's start.
			float d = i == 0 ? -2 : 2;
			FillTriangle(HostPoint(cx - 3, cy - d / 2), HostPoint(cx + 3, cy - d / 2), HostPoint(cx, cy + d));
		} else {
			float d = i == 0 ? -2 : 2;
			FillTriangle(HostPoint(cx - d / 2, cy - 3), HostPoint(cx - d / 2, cy + 3), HostPoint(cx + d, cy));
		}
	}
	// Thumb.
	if (enabled) {
		HostRect thumb = ThumbFrame();
		if (thumb.IsValid()) {
			SetHighColor(base);
			FillRect(thumb);
			SetHighColor(Shade(base, 0.6f));
			StrokeRect(thumb);
			SetHighColor(255, 255, 255);
			StrokeLine(HostPoint(thumb.left + 1, thumb.bottom - 1), HostPoint(thumb.left + 1, thumb.top + 1));
			StrokeLine(HostPoint(thumb.right - 1, thumb.top + 1));
		}
	}
	PopState();
}

void HostScrollBar::MouseDown(HostPoint where)
{
	if (fMax <= fMin)
		return;
	HostRect bounds = Bounds();
	float along = fOrientation == HOST_VERTICAL ? where.y - bounds.top : where.x - bounds.left;
	float arrow = (fOrientation == HOST_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
	HostRect thumb = ThumbFrame();
	float thumbStart = fOrientation == HOST_VERTICAL ? thumb.top - bounds.top : thumb.left - bounds.left;
	float thumbEnd = fOrientation == HOST_VERTICAL ? thumb.bottom - bounds.top : thumb.right - bounds.left;
	// With the example geometry, along < 15 steps back and along > 84 steps forward. The trough on
	// either side of the thumb steps by the big step.
	if (along < arrow)
		SetValue(fValue - fSmallStep);
	else if (along > _Length() - arrow)
		SetValue(fValue + fSmallStep);
	else if (along < thumbStart)
		SetValue(fValue - fBigStep);
	else if (along > thumbEnd)
		SetValue(fValue + fBigStep);
	else {
		fDragging = true;
		// The grab point within the thumb is kept so the thumb does not jump under the pointer
		// while dragging.
		fDragOffset = along - thumbStart;
		SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS);
	}
}

void HostScrollBar::MouseMoved(HostPoint where, uint32, const HostMessage*)
{
	if (!fDragging)
		return;
	HostRect bounds = Bounds();
	float along = fOrientation == HOST_VERTICAL ? where.y - bounds.top : where.x - bounds.left;
	float arrow = (fOrientation == HOST_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
	HostRect thumb = ThumbFrame();
	float thumbLength = (fOrientation == HOST_VERTICAL ? thumb.Height() : thumb.Width()) + 1;
	// When the thumb fills the trough there is no room to move it, so dragging does nothing.
	float room = _Trough() - thumbLength;
	if (room <= 0)
		return;
	float position = std::clamp(along - fDragOffset - arrow, 0.0f, room);
	// The thumb's offset maps linearly onto the range. Example: 17.5 of a 35-pixel room gives 50
	// in the range 0..100.
	SetValue(fMin + position / room * (fMax - fMin));
}

void HostScrollBar::MouseUp(HostPoint)
{
	// Ends the drag, so later moves no longer change the value.
	fDragging = false;
}
