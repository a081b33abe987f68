/*
 * Implements the slider's limits and clamping, the mapping between values and thumb pixels, hash
 * marks, fill colour and thumb style, and its mouse and key handling. Setters that change the look
 * call Invalidate, and Draw goes through DrawSlider. The offscreen bitmap is made in
 * AttachedToWindow, rebuilt on resize and dropped in DetachedFromWindow; without it, DrawSlider
 * draws nothing. ThumbPosition and ValueForPoint both measure from BarFrame, so pointer positions
 * and drawn thumbs agree.
 */
#include "host/interface/HostSlider.h"

#include <algorithm>
#include <cmath>

#include "host/interface/HostScreen.h"
#include "host/interface/HostWindow.h"

namespace {

// The disabled look: every colour half-way to white.
HostColor Lighten(HostColor color)
{
	// Moves each channel half-way to white: 80 becomes 255 - 87.5 = 167.5, truncated to 167. Alpha
	// is kept.
	auto half = [](uint8 c) { return static_cast<uint8>(255 - 0.5 * (255 - c)); };
	return { half(color.red), half(color.green), half(color.blue), color.alpha };
}

constexpr HostColor kWhite { 255, 255, 255, 255 };
constexpr HostColor kShadow { 128, 128, 128, 255 };
constexpr HostColor kDark { 80, 80, 80, 255 };
constexpr HostColor kFace { 224, 224, 224, 255 };
constexpr HostColor kFocus { 0, 0, 229, 255 };
constexpr float kHashLength = 3;

} // namespace

HostSlider::HostSlider(HostRect frame, const char* name, const char* label, HostMessage* message,
	int32 minValue, int32 maxValue, host_thumb_style thumbStyle, uint32 resizingMode, uint32 flags)
	:
	HostControl(frame, name, label, message, resizingMode, flags),
	fMinValue(minValue),
	fMaxValue(std::max(minValue, maxValue)),
	fStyle(thumbStyle)
{
	SetValueNoUpdate(fMinValue);
}

HostSlider::~HostSlider()
{
	_DropOffscreen();
}

void HostSlider::SetModificationMessage(HostMessage* message)
{
	// Resetting with the pointer already held would delete the message still in use; a different
	// message deletes the old one.
	if (message != fModificationMessage.get())
		fModificationMessage.reset(message);
}

void HostSlider::SetValue(int32 value)
{
	HostControl::SetValue(std::clamp(value, fMinValue, fMaxValue));
}

float HostSlider::Position() const
{
	if (fMaxValue <= fMinValue)
		return 0;
	// Computed in double, so even a range spanning all of int32 neither overflows nor loses
	// precision. With limits 0..10 and value 4, the position is 0.4.
	return static_cast<float>((static_cast<double>(Value()) - fMinValue)
		/ (static_cast<double>(fMaxValue) - fMinValue));
}

void HostSlider::SetPosition(float position)
{
	// NaN and infinity leave the value unchanged. With limits 0..10, a position of 0.26 gives 2.6,
	// which rounds to 3.
	if (!std::isfinite(position))
		return;
	double fraction = std::clamp(static_cast<double>(position), 0.0, 1.0);
	SetValue(fMinValue + static_cast<int32>(std::llround(fraction
		* (static_cast<double>(fMaxValue) - fMinValue))));
}

void HostSlider::SetLimits(int32 minValue, int32 maxValue)
{
	maxValue = std::max(minValue, maxValue);
	// Limits that are unchanged after the maximum is raised cost no redraw.
	if (minValue == fMinValue && maxValue == fMaxValue)
		return;
	fMinValue = minValue;
	fMaxValue = maxValue;
	// The value is pulled inside the new limits, and the single Invalidate covers both changes.
	SetValueNoUpdate(std::clamp(Value(), fMinValue, fMaxValue));
	Invalidate();
}

void HostSlider::GetLimits(int32* minValue, int32* maxValue) const
{
	if (minValue != nullptr)
		*minValue = fMinValue;
	if (maxValue != nullptr)
		*maxValue = fMaxValue;
}

void HostSlider::SetKeyIncrementValue(int32 increment)
{
	// An increment below 1 becomes 1, so an arrow key never asks for a step of zero or less.
	fKeyIncrement = std::max(increment, 1);
}

void HostSlider::SetHashMarks(host_hash_mark_location where)
{
	if (where == fHashMarks)
		return;
	fHashMarks = where;
	Invalidate();
}

void HostSlider::SetHashMarkCount(int32 count)
{
	// The count is held to 0..1000, which also bounds the line array that DrawHashMarks requests.
	count = std::clamp(count, 0, 1000);
	if (count == fHashMarkCount)
		return;
	fHashMarkCount = count;
	Invalidate();
}

void HostSlider::SetStyle(host_thumb_style style)
{
	if (style == fStyle)
		return;
	fStyle = style;
	Invalidate();
}

void HostSlider::SetBarColor(HostColor color)
{
	if (color == fBarColor)
		return;
	fBarColor = color;
	Invalidate();
}

void HostSlider::UseFillColor(bool use, const HostColor* color)
{
	fUseFillColor = use;
	// Without a colour, the fill colour kept from before is used. The slider redraws either way.
	if (use && color != nullptr)
		fFillColor = *color;
	Invalidate();
}

bool HostSlider::FillColor(HostColor* color) const
{
	if (fUseFillColor && color != nullptr)
		*color = fFillColor;
	return fUseFillColor;
}

void HostSlider::SetBarThickness(float thickness)
{
	if (!std::isfinite(thickness))
		return;
	// The thickness is rounded to whole pixels and held to 3..64.
	thickness = std::clamp(std::round(thickness), 3.0f, 64.0f);
	if (thickness == fBarThickness)
		return;
	fBarThickness = thickness;
	Invalidate();
}

HostPoint HostSlider::ThumbPosition() const
{
	HostRect bar = BarFrame();
	float fraction = fMaxValue > fMinValue ? Position() : 0;
	// The thumb's x runs over the inside of the bar. With bar.left 7 and bar.right 107, the span
	// is 98: value 5 of 0..10 lands at 8 + 49 = 57, and value 1 of 0..1000 lands at 8 +
	// ceil(0.098) = 9.
	float span = std::max(bar.right - bar.left - 2, 0.0f);
	return HostPoint(bar.left + 1 + static_cast<float>(std::ceil(static_cast<double>(fraction) * span)), 0);
}

int32 HostSlider::ValueForPoint(HostPoint point) const
{
	HostRect bar = BarFrame();
	float first = bar.left + 1;
	float span = bar.right - bar.left - 2;
	// An empty range, a bar with no inside, or a non-finite x gives the minimum.
	if (fMaxValue <= fMinValue || !(span > 0) || !std::isfinite(point.x))
		return fMinValue;
	double x = std::clamp(static_cast<double>(point.x), static_cast<double>(first),
		static_cast<double>(first + span));
	double range = static_cast<double>(fMaxValue) - fMinValue;
	// Example: with limits 0..1000, first 8 and span 98, x 9.4 first rounds to value 14.
	int64 value = fMinValue + std::llround((x - first) / span * range);
	// ThumbPosition rounds up: with more values than pixels the nearest value may land one pixel
	// right of the pointer, so step back to the last value drawn at the pointer's pixel.
	auto pixelOf = [&](int64 v) {
		float fraction = static_cast<float>((static_cast<double>(v) - fMinValue) / range);
		return first + std::ceil(static_cast<double>(fraction) * span);
	};
	double pixel = std::round(x);
	// Continuing the example: value 14 is drawn at pixel 10 but the pointer is at pixel 9. The
	// loop steps down to 10, the largest value drawn at pixel 9 (values 1..10 all are). It stops
	// before a value whose predecessor lies left of the pointer's pixel.
	while (value > fMinValue && pixelOf(value) > pixel && pixelOf(value - 1) >= pixel)
		value--;
	return static_cast<int32>(value);
}

HostRect HostSlider::BarFrame() const
{
	HostRect bounds = Bounds();
	// The bar sits seven pixels in from each side and is centred vertically. Bounds 0..20 with
	// thickness 6 give a middle of 10 and a bar from row 7 to row 12, six rows.
	float middle = std::floor((bounds.top + bounds.bottom) / 2);
	float top = middle - std::floor(fBarThickness / 2);
	return HostRect(bounds.left + 7, top, bounds.right - 7, top + fBarThickness - 1);
}

HostRect HostSlider::ThumbFrame() const
{
	HostRect bar = BarFrame();
	float x = ThumbPosition().x;
	if (fStyle == HOST_TRIANGLE_THUMB) {
		// The triangle's tip is on the bar's middle row, and the triangle is 13 wide and 7 tall.
		// The block thumb below is 11 wide and reaches 4 pixels above and below the bar.
		float top = bar.top + std::floor((bar.bottom - bar.top) / 2);
		return HostRect(x - 6, top, x + 6, top + 6);
	}
	return HostRect(x - 5, bar.top - 4, x + 5, bar.bottom + 4);
}

void HostSlider::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = std::max(Bounds().Width(), 40.0f);
	if (height != nullptr)
		*height = fBarThickness + 9 + (fHashMarks != HOST_HASH_MARKS_NONE ? 2 * (kHashLength + 3) : 0);
}

// Offscreen picture.

void HostSlider::_MakeOffscreen()
{
	HostRect bounds = Bounds();
	// Empty bounds or a failed bitmap leave both offscreen pointers null, and DrawSlider then
	// returns without drawing.
	if (!bounds.IsValid())
		return;
	auto bitmap = std::make_unique<HostBitmap>(bounds, HostScreen().ColorSpace(), true);
	if (!bitmap->IsValid())
		return;
	auto* view = new HostView(bounds, "", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	// The bitmap takes the view as its child and owns it; only a raw pointer is kept here.
	bitmap->AddChild(view);
	fOffscreenBitmap = std::move(bitmap);
	fOffscreenView = view;
}

void HostSlider::_DropOffscreen()
{
	// The view pointer is cleared before the bitmap that owns the view is freed.
	fOffscreenView = nullptr;
	fOffscreenBitmap.reset();
}

void HostSlider::AttachedToWindow()
{
	HostControl::AttachedToWindow();
	_MakeOffscreen();
}

void HostSlider::DetachedFromWindow()
{
	_DropOffscreen();
	HostControl::DetachedFromWindow();
}

void HostSlider::FrameResized(float width, float height)
{
	// The bitmap is rebuilt only when one exists, so a slider outside a window does not gain one,
	// and the new bitmap matches the new bounds.
	if (fOffscreenBitmap != nullptr) {
		_DropOffscreen();
		_MakeOffscreen();
	}
	HostControl::FrameResized(width, height);
	Invalidate();
}

void HostSlider::Draw(HostRect)
{
	DrawSlider();
}

void HostSlider::DrawSlider()
{
	// The offscreen view is drawn into only with its bitmap locked; a failed lock skips this
	// picture.
	if (!Bounds().IsValid() || fOffscreenBitmap == nullptr || fOffscreenView == nullptr
		|| !fOffscreenBitmap->Lock())
		return;
	DrawBar();
	DrawHashMarks();
	DrawThumb();
	DrawFocusMark();
	// Sync makes the offscreen drawing finish before the bitmap is copied.
	fOffscreenView->Sync();
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	DrawBitmap(fOffscreenBitmap.get(), HostPoint(0, 0));
	PopState();
	fOffscreenBitmap->Unlock();
}

HostColor HostSlider::_Look(HostColor color) const
{
	return IsEnabled() ? color : Lighten(color);
}

// Our own look: a sunken groove with the bar colour inside, and the fill colour up to the thumb.
void HostSlider::DrawBar()
{
	HostView* view = OffscreenView();
	if (view == nullptr)
		return;
	HostColor background = ViewColor();
	// A transparent view colour is replaced by the parent's, so the offscreen background matches
	// what shows through.
	if (host_is_transparent(background) && Parent() != nullptr)
		background = Parent()->ViewColor();
	view->SetHighColor(background);
	// The whole offscreen view is repainted, so nothing of the previous picture remains.
	view->FillRect(view->Bounds());

	HostRect bar = BarFrame();
	if (!bar.IsValid())
		return;
	view->SetHighColor(_Look(fBarColor));
	view->FillRect(bar);
	HostColor fill;
	if (FillColor(&fill)) {
		view->SetHighColor(_Look(fill));
		// The fill stops at the thumb's x, so it grows with the value.
		view->FillRect(HostRect(bar.left, bar.top, ThumbPosition().x, bar.bottom));
	}
	view->BeginLineArray(4);
	// Shadowed top and left edges with lit bottom and right edges make the groove look sunken.
	view->AddLine(bar.LeftTop(), bar.RightTop(), _Look(kShadow));
	view->AddLine(bar.LeftTop(), bar.LeftBottom(), _Look(kShadow));
	view->AddLine(bar.LeftBottom(), bar.RightBottom(), _Look(kWhite));
	view->AddLine(bar.RightTop(), bar.RightBottom(), _Look(kWhite));
	view->EndLineArray();
}

void HostSlider::DrawHashMarks()
{
	HostView* view = OffscreenView();
	if (view == nullptr || fHashMarks == HOST_HASH_MARKS_NONE || fHashMarkCount < 1)
		return;
	HostRect bar = BarFrame();
	HostRect thumb = ThumbFrame();
	float first = bar.left + 1;
	float span = bar.right - bar.left - 2;
	view->BeginLineArray(2 * fHashMarkCount);
	for (int32 i = 0; i < fHashMarkCount; i++) {
		// A single mark sits mid-bar. Otherwise the first and last marks meet the bar's ends: a
		// count of 3 over span 98 puts marks at first + 0, 49 and 98.
		float x = fHashMarkCount == 1 ? first + std::round(span / 2)
			: first + std::round(span * i / (fHashMarkCount - 1));
		if (fHashMarks & HOST_HASH_MARKS_TOP) {
			// Top marks end two pixels above whichever of the bar and thumb reaches higher; bottom
			// marks mirror this below.
			float bottom = std::min(bar.top, thumb.top) - 2;
			view->AddLine(HostPoint(x, bottom - kHashLength + 1), HostPoint(x, bottom), _Look(kDark));
		}
		if (fHashMarks & HOST_HASH_MARKS_BOTTOM) {
			float top = std::max(bar.bottom, thumb.bottom) + 2;
			view->AddLine(HostPoint(x, top), HostPoint(x, top + kHashLength - 1), _Look(kDark));
		}
	}
	view->EndLineArray();
}

// A raised block standing across the bar, or a raised triangle pointing up at its middle.
void HostSlider::DrawThumb()
{
	HostView* view = OffscreenView();
	if (view == nullptr)
		return;
	HostRect frame = ThumbFrame();
	if (!frame.IsValid())
		return;
	if (fStyle == HOST_TRIANGLE_THUMB) {
		float x = (frame.left + frame.right) / 2;
		HostPoint tip(x, frame.top);
		HostPoint left(frame.left, frame.bottom);
		HostPoint right(frame.right, frame.bottom);
		view->SetHighColor(_Look(kFace));
		view->FillTriangle(tip, left, right);
		view->BeginLineArray(3);
		view->AddLine(left, tip, _Look(kWhite));
		view->AddLine(tip, right, _Look(kDark));
		view->AddLine(left, right, _Look(kDark));
		view->EndLineArray();
		return;
	}
	view->SetHighColor(_Look(kFace));
	view->FillRect(frame);
	float middle = (frame.left + frame.right) / 2;
	view->BeginLineArray(7);
	view->AddLine(frame.LeftTop(), frame.RightTop(), _Look(kDark));
	view->AddLine(frame.LeftBottom(), frame.RightBottom(), _Look(kDark));
	view->AddLine(frame.LeftTop(), frame.LeftBottom(), _Look(kDark));
	view->AddLine(frame.RightTop(), frame.RightBottom(), _Look(kDark));
	view->AddLine(HostPoint(frame.left + 1, frame.top + 1), HostPoint(frame.right - 1, frame.top + 1),
		_Look(kWhite));
	view->AddLine(HostPoint(frame.left + 1, frame.bottom - 1), HostPoint(frame.right - 1, frame.bottom - 1),
		_Look(kShadow));
	view->AddLine(HostPoint(middle, frame.top + 3), HostPoint(middle, frame.bottom - 3), _Look(kShadow));
	view->EndLineArray();
}

// A line under the thumb while the slider has the keyboard in an active window.
void HostSlider::DrawFocusMark()
{
	HostView* view = OffscreenView();
	if (view == nullptr || !IsFocus() || Window() == nullptr || !Window()->IsActive())
		return;
	HostRect frame = ThumbFrame();
	// The line goes two pixels under the thumb, but never below the view's last row.
	float y = std::min(frame.bottom + 2, Bounds().bottom);
	view->SetHighColor(kFocus);
	view->StrokeLine(HostPoint(frame.left, y), HostPoint(frame.right, y));
}

// Mouse and keys.

void HostSlider::MouseDown(HostPoint where)
{
	if (!IsEnabled())
		return;
	HostRect thumb = ThumbFrame();
	// Pressing off the thumb moves the value to the pointer at once, with no offset.
	if (thumb.Contains(where)) {
		// Grabbing the thumb off its middle keeps that distance while it is dragged.
		fDragOffset = ThumbPosition().x - where.x;
	} else {
		fDragOffset = 0;
		_TrackTo(where);
	}
	// While tracking, MouseMoved and MouseUp follow the drag instead of passing to HostControl.
	SetTracking(true);
	SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS | HOST_NO_POINTER_HISTORY);
}

void HostSlider::_TrackTo(HostPoint where)
{
	// Adding back the press offset keeps the grabbed point of the thumb under the pointer.
	int32 value = ValueForPoint(HostPoint(where.x + fDragOffset, where.y));
	// A move that lands on the same value sends nothing.
	if (value == Value())
		return;
	SetValue(value);
	if (fModificationMessage != nullptr)
		Invoke(fModificationMessage.get());
}

void HostSlider::MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage)
{
	if (!IsTracking()) {
		HostControl::MouseMoved(where, transit, dragMessage);
		return;
	}
	_TrackTo(where);
}

void HostSlider::MouseUp(HostPoint where)
{
	if (!IsTracking()) {
		HostControl::MouseUp(where);
		return;
	}
	// The release point counts as a last move, and then the control's own message is sent once.
	_TrackTo(where);
	SetTracking(false);
	Invoke();
}

// The arrows step by the key increment (left and down lower, right and up raise), Home and End
// go to the limits; each change sends the message, as a release would.
void HostSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || IsHidden() || numBytes < 1 || bytes == nullptr) {
		HostControl::KeyDown(bytes, numBytes);
		return;
	}
	// Working in int64 means the maximum plus the increment cannot overflow before the clamp.
	int64 value = Value();
	switch (static_cast<uint8>(bytes[0])) {
		case HOST_LEFT_ARROW:
		case HOST_DOWN_ARROW:
			value -= fKeyIncrement;
			break;
		case HOST_RIGHT_ARROW:
		case HOST_UP_ARROW:
			value += fKeyIncrement;
			break;
		case HOST_HOME:
			value = fMinValue;
			break;
		case HOST_END:
			value = fMaxValue;
			break;
		default:
			HostControl::KeyDown(bytes, numBytes);
			return;
	}
	int32 clamped = static_cast<int32>(std::clamp<int64>(value, fMinValue, fMaxValue));
	// Home at the minimum, or an arrow stopped by a limit, changes nothing and sends nothing.
	if (clamped == Value())
		return;
	SetValue(clamped);
	Invoke();
}
