/*
 * Implements a slider with any number of thumbs, each holding a value, a pixel location and three
 * messages: one sent on the press, one on each move and one on the release. Values map to x
 * positions between _MinPosition and _MaxPosition, and back again. Drawing goes through an
 * offscreen bitmap and its view: DrawSlider paints the background, the bar, the hash marks and the
 * thumbs there, then copies the result to the screen. That buffer is built on attach, rebuilt on
 * resize and dropped on detach or destruction. A drag runs MouseDown, then MouseMoved, which calls
 * SetValueFor and sends the move message, then MouseUp, which sends the thumb's message.
 */
#include "sliders/TMultiThumbSlider.h"

#include <algorithm>
#include <cmath>

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"
#include "host/interface/HostScreen.h"
#include "host/kernel/HostKernel.h"

// The control itself gets no message, since every message belongs to a thumb. The bar starts grey
// and the left part has no fill colour.
TMultiThumbSlider::TMultiThumbSlider(HostRect frame, const char* name, const char* label,
	int32 minValue, int32 maxValue, uint32 resizingMode, uint32 flags)
	:
	HostControl(frame, name, label, nullptr, resizingMode, flags),
	fMinValue(minValue),
	fMaxValue(maxValue)
{
	SetBarColor(HostColor { 153, 153, 153, 255 });
	UseFillColor(false);
}

TMultiThumbSlider::~TMultiThumbSlider()
{
	// Ends a drag still in progress by sending the tracked thumb's message, as a release would,
	// before the buffer and the thumbs (owned by fThumbs) are freed.
	if (IsTracking() && fTrackingThumb >= 0)
		Invoke(MessageFor(fTrackingThumb));
	_DropOffscreen();
	while (!fThumbs.empty())
		fThumbs.pop_back();
}

// Thumbs and their messages.

status_t
TMultiThumbSlider::AddThumb(TThumb* thumb, int32 value)
{
	// A null thumb is refused with -1 and nothing is added.
	if (thumb == nullptr)
		return -1;
	fThumbs.emplace_back(thumb);
	// With onlyIfChanged false, the new thumb always gets its location set, even when its stored
	// value already equals `value`. Passing false for notify is ignored by this class's
	// SetValueFor.
	SetValueFor(value, ThumbCount() - 1, false, false);
	return 0;
}

status_t
TMultiThumbSlider::AddThumb(int32 value, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
{
	return AddThumb(new TThumb(this, mouseDownMessage, message, modificationMessage), value);
}

// The tracking thumb is left as it is, so a thumb removed during a drag leaves the drag on
// whichever thumb takes its index, or on none when the index is now past the end.
TThumb*
TMultiThumbSlider::RemoveThumb(int32 index)
{
	if (index < 0 || index >= ThumbCount())
		return nullptr;
	// release() hands ownership to the caller first, so the erase below does not delete the thumb;
	// the caller must delete it.
	TThumb* thumb = fThumbs[index].release();
	fThumbs.erase(fThumbs.begin() + index);
	return thumb;
}

TThumb*
TMultiThumbSlider::ThumbAt(int32 index) const
{
	if (index < 0 || index >= ThumbCount())
		return nullptr;
	return fThumbs[index].get();
}

int32
TMultiThumbSlider::PointInThumb(HostPoint point) const
{
	// Where thumbs overlap, the lowest index wins.
	for (int32 i = 0; i < ThumbCount(); i++) {
		if (fThumbs[i]->HitTest(point))
			return i;
	}
	return -1;
}

void
TMultiThumbSlider::SetMouseDownMessageFor(HostMessage* message, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetMouseDownMessage(message);
}

void
TMultiThumbSlider::SetMessageFor(HostMessage* message, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetMessage(message);
}

void
TMultiThumbSlider::SetModificationMessageFor(HostMessage* message, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetModificationMessage(message);
}

HostMessage*
TMultiThumbSlider::MouseDownMessageFor(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->MouseDownMessage() : nullptr;
}

HostMessage*
TMultiThumbSlider::MessageFor(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->Message() : nullptr;
}

HostMessage*
TMultiThumbSlider::ModificationMessageFor(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->ModificationMessage() : nullptr;
}

HostPoint
TMultiThumbSlider::_Location(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->Location() : HostPoint(0, 0);
}

void
TMultiThumbSlider::_SetLocation(HostPoint point, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetLocation(point);
}

HostPoint
TMultiThumbSlider::_InitialLocation(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->InitialLocation() : HostPoint(0, 0);
}

void
TMultiThumbSlider::_SetInitialLocation(HostPoint point, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetInitialLocation(point);
}

int32
TMultiThumbSlider::_Value(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	// A missing thumb reads as -1, which cannot be told apart from a thumb whose value is -1.
	return thumb != nullptr ? thumb->Value() : -1;
}

void
TMultiThumbSlider::_SetValue(int32 value, int32 index)
{
	if (TThumb* thumb = ThumbAt(index))
		thumb->SetValue(value);
}

// Values and positions.

void
TMultiThumbSlider::SetValueFor(int32 value, int32 index, bool, bool onlyIfChanged)
{
	// The notify argument is ignored here, so no message is sent. SetValueNoUpdate also makes the
	// control's Value() follow whichever thumb was set last.
	TThumb* thumb = ThumbAt(index);
	if (thumb == nullptr)
		return;
	if (onlyIfChanged && thumb->Value() == value)
		return;
	HostPoint location = PointForValue(value);
	HostRect oldFrame = thumb->Frame();
	thumb->SetLocation(location);
	thumb->SetValue(value);
	SetValueNoUpdate(value);
	// A plain thumb's triangle reaches below its frame; repaint the frames' whole height.
	HostRect dirty = oldFrame | thumb->Frame();
	dirty.top = std::min(dirty.top, Bounds().top);
	dirty.bottom = std::max(dirty.bottom, Bounds().bottom);
	Invalidate(dirty);
}

int32
TMultiThumbSlider::ValueFor(int32 index) const
{
	return _Value(index);
}

HostPoint
TMultiThumbSlider::PointForValue(int32 value) const
{
	float minPosition = _MinPosition();
	float maxPosition = _MaxPosition();
	// An empty value range or a bar with no width maps every value to the bar's first position.
	if (fMaxValue <= fMinValue || !(maxPosition > minPosition))
		return HostPoint(minPosition, 0);
	int32 v = std::clamp(value, fMinValue, fMaxValue);
	// The difference of two int32 may not fit one; take it in 64 bits.
	float fraction = static_cast<float>(static_cast<int64>(v) - fMinValue)
		/ static_cast<float>(static_cast<int64>(fMaxValue) - fMinValue);
	// The pixel offset is rounded up. Example: range 0..100 over a 99-pixel span; value 50 gives
	// 0.5 * 99 = 49.5, which becomes 50 pixels past the first position.
	double offset = std::ceil(static_cast<double>(fraction) * (maxPosition - minPosition));
	return HostPoint(minPosition + static_cast<float>(offset), 0);
}

int32
TMultiThumbSlider::ValueForPoint(HostPoint point) const
{
	float minPosition = _MinPosition();
	float maxPosition = _MaxPosition();
	// A non-finite x, such as a NaN pointer coordinate, yields the minimum value instead of an
	// undefined cast.
	if (fMaxValue <= fMinValue || !(maxPosition > minPosition) || !std::isfinite(point.x))
		return fMinValue;
	float x = std::clamp(point.x, minPosition, maxPosition);
	double r = static_cast<double>(x - minPosition) / (maxPosition - minPosition)
		* (static_cast<double>(fMaxValue) - fMinValue);
	double f = std::floor(r);
	// Rounds half up. Example: positions 10..110 and range 0..1000; x = 60.25 gives r = 502.5, and
	// because 502 + 0.5 is not greater than 502.5 the result is ceil, 503. For r = 502.4 it is
	// 502.
	double offset = f + 0.5 > r ? f : std::ceil(r);
	return static_cast<int32>(fMinValue + static_cast<int64>(offset));
}

int32
TMultiThumbSlider::ValueForPoint(HostPoint point, int32) const
{
	return ValueForPoint(point);
}

void
TMultiThumbSlider::SetValue(int32 value)
{
	// Taking the max keeps std::clamp's upper bound at or above its lower bound even when the
	// maximum is below the minimum.
	HostControl::SetValue(std::clamp(value, fMinValue, std::max(fMinValue, fMaxValue)));
}

float
TMultiThumbSlider::Position() const
{
	// Divides by fMaxValue, not by the range width. A zero maximum gives 0.
	return fMaxValue != 0 ? static_cast<float>(Value()) / static_cast<float>(fMaxValue) : 0;
}

float
TMultiThumbSlider::Position(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	if (thumb == nullptr)
		return -1;
	return fMaxValue != 0 ? static_cast<float>(thumb->Value()) / static_cast<float>(fMaxValue) : 0;
}

// NaN counts as 0; the product is truncated towards zero.
static int32
ValueOfPosition(float position, int32 minValue, int32 maxValue)
{
	// The position is clamped to 0...1. Example: 0.5 with range 0..1000 gives 500.
	double fraction = position > 0 ? std::min(static_cast<double>(position), 1.0) : 0.0;
	return static_cast<int32>(fraction * (static_cast<double>(maxValue) - minValue));
}

void
TMultiThumbSlider::SetPosition(float position)
{
	SetValue(ValueOfPosition(position, fMinValue, fMaxValue));
}

void
TMultiThumbSlider::SetPosition(float position, int32 index)
{
	// Passing onlyIfChanged as true means a position that maps to the thumb's current value does
	// nothing.
	SetValueFor(ValueOfPosition(position, fMinValue, fMaxValue), index, true, true);
}

// Geometry and tuning.

HostRect
TMultiThumbSlider::BarFrame() const
{
	// The bar is the bounds inset 7 pixels on the left and right.
	HostRect bar = Bounds();
	bar.left += 7;
	bar.right -= 7;
	return bar;
}

HostRect
TMultiThumbSlider::ThumbFrame() const
{
	float x = _Location().x;
	float bottom = BarFrame().bottom;
	// A 12-by-6 box centred on the bar's bottom edge at the x that _Location() gives.
	return HostRect(x - 6, bottom - 3, x + 6, bottom + 3);
}

void
TMultiThumbSlider::SetSnoozeAmount(int32 microseconds)
{
	// Limited to 5 ms ... 1 s. MouseDown pauses for this long after a jump.
	fSnoozeAmount = std::clamp(microseconds, 5000, 1000000);
}

void
TMultiThumbSlider::SetKeyIncrementValue(int32 increment)
{
	fKeyIncrement = increment;
}

void
TMultiThumbSlider::SetBarColor(HostColor color)
{
	fBarColor = color;
}

void
TMultiThumbSlider::UseFillColor(bool use, const HostColor* color)
{
	// A null colour leaves the stored fill colour as it was.
	fUseFillColor = use;
	if (use && color != nullptr)
		fFillColor = *color;
}

bool
TMultiThumbSlider::FillColor(HostColor* color) const
{
	// `color` is written only while the fill is in use; the return value says whether it was.
	if (fUseFillColor && color != nullptr)
		*color = fFillColor;
	return fUseFillColor;
}

void
TMultiThumbSlider::GetPreferredSize(float* width, float* height)
{
	// Keeps the current width, but at least 32 pixels. The height is always 18.
	if (width != nullptr)
		*width = std::max(Bounds().Width(), 32.0f);
	if (height != nullptr)
		*height = 18;
}

void
TMultiThumbSlider::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// Attaching and the offscreen buffer.

void
TMultiThumbSlider::_MakeOffscreen()
{
	HostRect bounds = Bounds();
	// The view is created once and reused across rebuilds. The bitmap is made only for valid
	// bounds; if creation fails it stays null and DrawSlider draws nothing.
	if (fOffscreenView == nullptr)
		fOffscreenView = new HostView(bounds, "", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	if (fOffscreenBitmap == nullptr && bounds.IsValid()) {
		auto bitmap = std::make_unique<HostBitmap>(bounds, HostScreen().ColorSpace(), true);
		if (bitmap->IsValid())
			fOffscreenBitmap = std::move(bitmap);
	}
	if (fOffscreenBitmap != nullptr)
		fOffscreenBitmap->AddChild(fOffscreenView);
}

void
TMultiThumbSlider::_DropOffscreen()
{
	// The view is taken out of the bitmap before the bitmap is freed, so it is deleted here,
	// exactly once.
	if (fOffscreenBitmap != nullptr && fOffscreenView != nullptr)
		fOffscreenBitmap->RemoveChild(fOffscreenView);
	fOffscreenBitmap.reset();
	delete fOffscreenView;
	fOffscreenView = nullptr;
}

void
TMultiThumbSlider::AttachedToWindow()
{
	// Resizing comes before _MakeOffscreen so the buffer is built at the final size.
	// GetPreferredSize is virtual, so a subclass's size applies.
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
	_MakeOffscreen();
	HostControl::AttachedToWindow();
}

// Out of the window the release can never come: the drag ends here, as a release would end it.
void
TMultiThumbSlider::DetachedFromWindow()
{
	if (IsTracking() && fTrackingThumb != -1)
		Invoke(MessageFor(fTrackingThumb));
	SetTracking(false);
	fTrackingThumb = -1;
	HostControl::DetachedFromWindow();
	_DropOffscreen();
}

void
TMultiThumbSlider::FrameMoved(HostPoint newPosition)
{
	HostControl::FrameMoved(newPosition);
}

void
TMultiThumbSlider::FrameResized(float width, float height)
{
	// For valid bounds, the buffer is rebuilt at the new size and each thumb's location is
	// recomputed from its value.
	HostRect bounds = Bounds();
	if (bounds.IsValid()) {
		if (fOffscreenBitmap != nullptr) {
			fOffscreenBitmap->RemoveChild(fOffscreenView);
			fOffscreenBitmap.reset();
			fOffscreenView->ResizeTo(bounds.Width(), bounds.Height());
			_MakeOffscreen();
		}
		for (int32 i = 0; i < ThumbCount(); i++)
			_SetLocation(PointForValue(ValueFor(i)), i);
	}
	HostControl::FrameResized(width, height);
	Invalidate();
}

void
TMultiThumbSlider::MessageReceived(HostMessage* message)
{
	HostControl::MessageReceived(message);
}

void
TMultiThumbSlider::SetEnabled(bool enabled)
{
	HostControl::SetEnabled(enabled);
}

status_t
TMultiThumbSlider::Invoke(HostMessage* message)
{
	return HostControl::Invoke(message);
}

void
TMultiThumbSlider::_InvokeMessage(HostMessage* message)
{
	// A null message is skipped here, whereas MouseUp calls Invoke even with none.
	if (message != nullptr)
		Invoke(message);
}

// Drawing.

void
TMultiThumbSlider::Draw(HostRect update)
{
	DrawSlider(update);
}

void
TMultiThumbSlider::DrawSlider(HostRect update)
{
	HostRect bounds = Bounds();
	if (!bounds.IsValid() || fOffscreenBitmap == nullptr || fOffscreenView == nullptr)
		return;
	// A resize that brought no frame event leaves the buffer at its old size.
	if (fOffscreenBitmap->Bounds() != bounds) {
		fOffscreenBitmap->RemoveChild(fOffscreenView);
		fOffscreenBitmap.reset();
		fOffscreenView->ResizeTo(bounds.Width(), bounds.Height());
		_MakeOffscreen();
		if (fOffscreenBitmap == nullptr)
			return;
	}
	// The bitmap stays locked for all drawing into its view, until after the copy to the screen.
	if (!fOffscreenBitmap->Lock())
		return;
	HostRect bar = BarFrame();
	HostView* view = fOffscreenView;
	// Only the update area reaches the screen, so only it is painted: a thumb's move repaints a
	// strip, not the whole slider once for every piece of the area the window redraws.
	view->PushState();
	HostRegion area(update & bounds);
	view->ConstrainClippingRegion(&area);
	// Background first, then the bar, the marks and the thumbs, so the thumbs lie on top.
	view->SetHighColor(ViewColor());
	view->FillRect(view->Bounds());
	DrawBar(view, bar);
	DrawHashMarks(view, bar, update);
	DrawThumb(view, bar, update);
	view->PopState();
	// Sync makes the offscreen drawing finish before the bitmap is copied onto the control.
	view->Sync();
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	DrawBitmap(fOffscreenBitmap.get(), HostPoint(0, 0));
	PopState();
	fOffscreenBitmap->Unlock();
}

// A sunken trough: soft corners, a dark inner shadow along the top and left, a white highlight
// along the bottom and right, the bar colour inside.
void
TMultiThumbSlider::DrawBar(HostView* view, HostRect bar)
{
	if (view == nullptr)
		return;
	bool enabled = IsEnabled();
	// When disabled, every colour, the bar colour included, is passed through ShiftColor with 0.5.
	auto look = [enabled](HostColor color) { return enabled ? color : ShiftColor(color, 0.5f); };
	const HostColor lightGrey = look({ 184, 184, 184, 255 });
	const HostColor midGrey = look({ 144, 144, 144, 255 });
	const HostColor black = look({ 0, 0, 0, 255 });
	const HostColor white = look({ 255, 255, 255, 255 });
	float l = bar.left;
	float t = bar.top;
	float r = bar.right;
	float b = bar.bottom;
	// Nine lines: three light-grey corner pixels, a mid-grey outer shadow and a black inner shadow
	// on the top and left, and a white highlight on the bottom and right.
	view->BeginLineArray(9);
	view->AddLine(HostPoint(l, t), HostPoint(l, t), lightGrey);
	view->AddLine(HostPoint(l, b), HostPoint(l, b), lightGrey);
	view->AddLine(HostPoint(r, t), HostPoint(r, t), lightGrey);
	view->AddLine(HostPoint(l, t + 1), HostPoint(l, b - 1), midGrey);
	view->AddLine(HostPoint(l + 1, t), HostPoint(r - 1, t), midGrey);
	view->AddLine(HostPoint(l + 1, t + 2), HostPoint(l + 1, b - 1), black);
	view->AddLine(HostPoint(l + 1, t + 1), HostPoint(r - 1, t + 1), black);
	view->AddLine(HostPoint(l + 1, b), HostPoint(r, b), white);
	view->AddLine(HostPoint(r, t + 1), HostPoint(r, b - 1), white);
	view->EndLineArray();
	view->SetHighColor(look(fBarColor));
	view->FillRect(HostRect(l + 2, t + 2, r - 1, b - 1));
	HostColor fill;
	if (enabled && FillColor(&fill)) {
		float x = _Location().x;
		view->SetHighColor(fill);
		// The fill runs from the left edge to the thumb's x, but stops at r - 2 once the thumb
		// reaches r - 1 or beyond.
		view->FillRect(HostRect(l + 2, t + 2, x < r - 1 ? x : r - 2, b - 1));
	}
}

void
TMultiThumbSlider::DrawHashMarks(HostView*, HostRect, HostRect)
{
}

void
TMultiThumbSlider::DrawThumb(HostView* view, HostRect bar, HostRect update)
{
	// Thumbs are not drawn for an empty value range, and only those whose frame meets the update
	// area are drawn.
	if (view == nullptr || fMinValue >= fMaxValue)
		return;
	for (auto& thumb : fThumbs) {
		if (thumb->Frame().Intersects(update))
			thumb->Draw(view, bar);
	}
}

// Mouse and keys.

float
TMultiThumbSlider::_ClampToBar(float x) const
{
	if (_MinPosition() >= x)
		return _MinPosition();
	if (x >= _MaxPosition())
		return _MaxPosition();
	return x;
}

// A press on a thumb starts tracking it; a press beside every thumb first makes thumb 0 jump
// to the pointer (when the button is still down at the first look), pauses for the snooze
// amount, then tracks it the same way.
void
TMultiThumbSlider::MouseDown(HostPoint where)
{
	// A disabled slider or one without thumbs ignores the press.
	if (!IsEnabled() || ThumbCount() == 0)
		return;
	int32 index = PointInThumb(where);
	bool onBar = index < 0;
	if (onBar)
		index = 0;
	fTrackingThumb = index;
	_InvokeMessage(MouseDownMessageFor(index));
	// The offset keeps the grabbed point under the pointer, so the thumb does not jump. A press on
	// the bar uses offset 0, so thumb 0 centres on the pointer.
	fDragOffset = onBar ? 0 : _Location(index).x - where.x;
	HostPoint last = _Location(index);
	bool jumped = false;
	while (true) {
		HostPoint pointer;
		uint32 buttons = 0;
		GetMouse(&pointer, &buttons, true);
		// A release before tracking begins counts as a click: the move message is sent and no
		// tracking starts.
		if (buttons == 0) {
			_InvokeMessage(ModificationMessageFor(index));
			break;
		}
		if (!onBar || jumped) {
			SetTracking(true);
			// Pointer events keep arriving during the drag even outside the view, so MouseMoved
			// and MouseUp see the whole drag.
			SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS | HOST_NO_POINTER_HISTORY);
			DrawSlider(Bounds());
			break;
		}
		// On the first pass after a press on the bar, thumb 0 jumps to the pointer and sends its
		// move message. The next pass either starts tracking or ends on a release.
		float x = _ClampToBar(pointer.x + fDragOffset);
		SetValueFor(ValueForPoint(HostPoint(x, pointer.y)), index, true, true);
		_InvokeMessage(ModificationMessageFor(index));
		snooze(fSnoozeAmount);
		last = HostPoint(x, pointer.y);
		jumped = true;
	}
	// Records where the thumb stood when tracking began: its own spot, or the jump target.
	_SetInitialLocation(last, index);
}

void
TMultiThumbSlider::MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage)
{
	if (!IsTracking()) {
		HostControl::MouseMoved(where, transit, dragMessage);
		return;
	}
	int32 index = fTrackingThumb;
	if (ThumbAt(index) == nullptr)
		return;
	HostPoint before = _Location(index);
	// Only horizontal motion moves the thumb. A move that rounds to the same value leaves the
	// location unchanged, so no move message is sent.
	if (where.x != before.x) {
		float x = _ClampToBar(where.x + fDragOffset);
		SetValueFor(ValueForPoint(HostPoint(x, where.y)), index, true, true);
	}
	if (_Location(index) != before)
		_InvokeMessage(ModificationMessageFor(index));
}

// The release sends the tracked thumb's message (Invoke with none when the thumb has none).
void
TMultiThumbSlider::MouseUp(HostPoint where)
{
	if (!IsTracking()) {
		HostControl::MouseUp(where);
		return;
	}
	// The message is sent before tracking is cleared. fTrackingThumb is reset to -1 so a later
	// release finds no thumb.
	if (fTrackingThumb != -1)
		Invoke(MessageFor(fTrackingThumb));
	SetTracking(false);
	fTrackingThumb = -1;
}

// No key moves a thumb: Enter, space and the arrows are swallowed so that they do not reach
// the window's own keys; a disabled or hidden slider swallows every key.
void
TMultiThumbSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || IsHidden())
		return;
	// The length check guards the read of the first byte; other keys pass on to HostControl.
	if (bytes != nullptr && numBytes > 0) {
		int8 first = static_cast<int8>(bytes[0]);
		if (first == 0x0a || (first >= 0x1c && first <= 0x20))
			return;
	}
	HostControl::KeyDown(bytes, numBytes);
}
