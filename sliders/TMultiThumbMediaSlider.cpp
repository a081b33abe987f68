/*
 * The position slider, with three time thumbs: index 0 is the playing position, 1 the in-point and
 * 2 the out-point. Many methods here depend on those indices. SetValueFor moves one thumb and
 * pushes the others so that in ≤ position ≤ out, sending a "pushed" modification message for each
 * thumb it moves. Drawing runs in layers: the bar with its in/out range and unavailable part, then
 * the hash marks, then the time read-outs and the thumbs. While the slider is disabled, a drop
 * picture and greyed caps replace the range. Read-outs are drawn from a 5-pixel-high digit strip,
 * with a white-on-dark copy for the thumb being dragged.
 */
#include "sliders/TMultiThumbMediaSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "draw/ColorUtils.h"
#include "host/app/HostMessage.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"
#include "host/interface/HostWindow.h"
#include "sliders/SliderImages.h"
#include "sliders/TCenterThumb.h"
#include "sliders/TLeftThumb.h"
#include "sliders/TRightThumb.h"

namespace {

constexpr HostColor kBlack { 0, 0, 0, 255 };
constexpr HostColor kWhite { 255, 255, 255, 255 };
constexpr HostColor kBarGrey { 153, 153, 153, 255 };
constexpr HostColor kRangeGreen { 171, 221, 161, 255 };
constexpr HostColor kGrooveGreen { 144, 186, 136, 255 };
constexpr HostColor kUnavailable { 144, 136, 186, 255 };
// The caps' inner colour index, and the one it becomes while the slider is disabled.
constexpr uint8 kCapInside = 19;
constexpr uint8 kCapInsideDisabled = 12;

// Copies no more than the bitmap's own buffer holds; an invalid bitmap gives nullptr.
std::unique_ptr<HostBitmap> NewImage(HostRect bounds, const uint8* bits, int32 length)
{
	auto image = std::make_unique<HostBitmap>(bounds, HOST_CMAP8);
	if (!image->IsValid())
		return nullptr;
	image->SetBits(bits, std::min(length, image->BitsLength()), 0, HOST_CMAP8);
	return image;
}

std::unique_ptr<HostBitmap> DisabledCap(const HostBitmap* cap)
{
	if (cap == nullptr)
		return nullptr;
	// A fresh copy each call, with the cap's inside colour index swapped, so the original cap
	// stays unchanged.
	auto copy = NewImage(cap->Bounds(), static_cast<const uint8*>(cap->Bits()), cap->BitsLength());
	if (copy != nullptr)
		ReplaceColor(copy.get(), kCapInside, kCapInsideDisabled);
	return copy;
}

} // namespace

TMultiThumbMediaSlider::TMultiThumbMediaSlider(HostHandler* owner, HostRect frame, const char* name,
	const char* label, int32 minValue, int32 maxValue, uint32 resizingMode, uint32 flags)
	:
	TMultiThumbSlider(frame, name, label, minValue, maxValue, resizingMode, flags),
	fOwner(owner)
{
	SetFont(host_fixed_font);
	// Inclusive rectangles: 0..8 by 0..16 is 9 by 17 pixels, the caps' size.
	fLeftBarCap = NewImage(HostRect(0, 0, 8, 16), kLeftBarCap, sizeof kLeftBarCap);
	fRightBarCap = NewImage(HostRect(0, 0, 8, 16), kRightBarCap, sizeof kRightBarCap);
	fDigitStrip = NewImage(HostRect(0, 0, 43, 4), kNumberStrip, sizeof kNumberStrip);
	// A second copy of the strip whose black becomes white, used for the read-out of the thumb
	// being dragged.
	fLightDigitStrip = NewImage(HostRect(0, 0, 43, 4), kNumberStrip, sizeof kNumberStrip);
	fDropImage = NewImage(HostRect(0, 0, kDropHereWidth - 1, kDropHereHeight - 1), kDropHereBits,
		kDropHereWidth * kDropHereHeight);
	if (fLightDigitStrip != nullptr)
		ReplaceColor(fLightDigitStrip.get(), kBlack, kWhite);
}

TMultiThumbMediaSlider::~TMultiThumbMediaSlider() = default;

void
TMultiThumbMediaSlider::AddThumbs(int32 position, int32 inPoint, int32 outPoint,
	HostMessage* positionMouseDown, HostMessage* positionMessage,
	HostMessage* positionModification, HostMessage* inMouseDown, HostMessage* inMessage,
	HostMessage* inModification, HostMessage* outMouseDown, HostMessage* outMessage,
	HostMessage* outModification)
{
	// The order of the AddThumb calls fixes the indices: position 0, in-point 1, out-point 2.
	auto* center = new TCenterThumb(this, positionMouseDown, positionMessage, positionModification);
	auto* left = new TLeftThumb(this, inMouseDown, inMessage, inModification);
	auto* right = new TRightThumb(this, outMouseDown, outMessage, outModification);
	AddThumb(center, position);
	AddThumb(left, inPoint);
	AddThumb(right, outPoint);
}

// Times.

void
TMultiThumbMediaSlider::UpdateTime(int64 time, int32 index)
{
	// An index that has no thumb, or a thumb that is not a time thumb, is ignored.
	if (auto* thumb = dynamic_cast<TimeThumb*>(ThumbAt(index)))
		thumb->SetTimeValue(time);
}

void
TMultiThumbMediaSlider::UpdateMainTime(int64 time)
{
	UpdateTime(time, 0);
	// While the position thumb is being dragged, its read-out is repainted so the new time shows.
	if (TrackingThumb(0) && ThumbAt(0) != nullptr)
		Invalidate(TrackingLabelRect(0, BarFrame(), ThumbAt(0)->Location()));
}

void
TMultiThumbMediaSlider::UpdatePosition(float position, int32 index)
{
	// A thumb the user is dragging is not moved by playback.
	if (TrackingThumb(index))
		return;
	// The fraction is held to 0..1, and NaN gives 0 because the comparison is false. With minimum
	// 0 and maximum 1000, 0.25 gives 250.
	double fraction = position > 0 ? std::min(static_cast<double>(position), 1.0) : 0.0;
	int32 value = static_cast<int32>(fraction * (static_cast<double>(MaxValue()) - MinValue()));
	// No message is sent, and nothing happens when the value is unchanged.
	SetValueFor(value, index, false, true);
}

int64
TMultiThumbMediaSlider::TimeFor(int32 index) const
{
	auto* thumb = dynamic_cast<TimeThumb*>(ThumbAt(index));
	return thumb != nullptr ? thumb->TimeValue() : 0;
}

// Settings.

void
TMultiThumbMediaSlider::SetEnabledPortion(float portion)
{
	if (portion == fEnabledPortion || std::isnan(portion))
		return;
	HostWindow* window = Window();
	// Locks the window when attached; if the lock fails, the portion stays as it was.
	if (window != nullptr && !window->Lock())
		return;
	portion = std::clamp(portion, 0.0f, 1.0f);
	float low = std::min(portion, fEnabledPortion);
	float high = std::max(portion, fEnabledPortion);
	// Only the strip between the old and new end is repainted, with 5 pixels to spare on each
	// side. Going from 0.5 to 0.8 repaints from the x of 0.5 × maximum to that of 0.8 × maximum.
	float x1 = PointForValue(static_cast<int32>(low * MaxValue())).x;
	float x2 = PointForValue(static_cast<int32>(high * MaxValue())).x;
	HostRect bounds = Bounds();
	Invalidate(HostRect(x1 - 5, bounds.top, x2 + 5, bounds.bottom));
	fEnabledPortion = portion;
	if (window != nullptr)
		window->Unlock();
}

void
TMultiThumbMediaSlider::SetLabelPlacement(label_placement placement)
{
	if (placement == fLabelPlacement)
		return;
	fLabelPlacement = placement;
	// The preferred height depends on the placement, so the slider is resized at once.
	ResizeToPreferred();
}

float
TMultiThumbMediaSlider::LabelHeight() const
{
	return fLabelPlacement == kLabelInside || fLabelPlacement == kLabelInsideTrackingOnly ? 14 : 10;
}

// Geometry.

HostRect
TMultiThumbMediaSlider::BarFrame() const
{
	HostRect bar = Bounds();
	// 9 pixels on each side are left for the caps. A label outside the bar takes its height from
	// the bar's top or bottom: with bounds 0..30 and the label above, the bar runs from 15 to 29.
	bar.left += 9;
	bar.right -= 9;
	bar.bottom -= fLabelPlacement == kLabelAbove || fLabelPlacement == kLabelBelow ? 1 : 2;
	if (fLabelPlacement == kLabelBelow)
		bar.bottom -= LabelHeight();
	if (fLabelPlacement == kLabelAbove)
		bar.top += LabelHeight() + 1;
	return bar;
}

void
TMultiThumbMediaSlider::GetPreferredSize(float* width, float* height)
{
	TMultiThumbSlider::GetPreferredSize(width, height);
	// Only labels outside the bar need extra height.
	if (height != nullptr && (fLabelPlacement == kLabelAbove || fLabelPlacement == kLabelBelow))
		*height += LabelHeight();
}

void
TMultiThumbMediaSlider::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

HostRect
TMultiThumbMediaSlider::FillRect(HostRect r) const
{
	if (ThumbAt(0) == nullptr)
		return HostRect(0, 0, 0, 0);
	// The range runs from the in-point's x to one pixel left of the out-point's.
	float left = ThumbAt(1) != nullptr ? ThumbAt(1)->Location().x : 0;
	float right = ThumbAt(2) != nullptr ? ThumbAt(2)->Location().x - 1 : -1;
	return HostRect(left, r.top, right, r.bottom);
}

HostRect
TMultiThumbMediaSlider::LeftUsedRect(HostRect r) const
{
	if (ThumbAt(1) == nullptr)
		return HostRect(0, 0, 0, 0);
	return HostRect(r.left, r.top, ThumbAt(1)->Location().x, r.bottom);
}

HostRect
TMultiThumbMediaSlider::RightUsedRect(HostRect r) const
{
	if (ThumbAt(2) == nullptr)
		return HostRect(0, 0, 0, 0);
	return HostRect(ThumbAt(2)->Location().x, r.top, r.right, r.bottom);
}

HostRect
TMultiThumbMediaSlider::TrackingLabelRect(int32 index, HostRect bar, HostPoint location) const
{
	// Each read-out box is 50 pixels wide. Below or above the bar it is centred on the thumb.
	// Inside the bar it sits beside the thumb: right of the in-point and left of the out-point. A
	// box is then slid back within the bar: x = 5 with the bar's left at 9 gives 9..59 instead of
	// −20..30.
	float h = LabelHeight();
	float x = location.x;
	float below = bar.bottom + 1;
	HostRect box;
	if (fLabelPlacement == kLabelBelow) {
		box = HostRect(x - 25, below, x + 25, below + h);
	} else if (fLabelPlacement == kLabelNone || fLabelPlacement == kLabelAbove) {
		box = HostRect(x - 25, bar.top - h, x + 25, bar.top);
	} else {
		float top = (below - bar.top) * 0.5f - h * 0.5f - 1;
		if (index == 1)
			box = HostRect(x, top, x + 50, top + h);
		else if (index == 2)
			box = HostRect(x - 50, top, x, top + h);
		else
			box = HostRect(x - 25, top, x + 25, top + h);
	}
	// Held on the bar.
	if (bar.left > box.left)
		box.OffsetTo(bar.left, box.top);
	else if (bar.right < box.right)
		box.OffsetTo(bar.right - 50, box.top);
	return box;
}

// The read-out box goes with its thumb; a push moves other thumbs along, each reporting where
// it went.
void
TMultiThumbMediaSlider::SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged)
{
	TThumb* thumb = ThumbAt(index);
	// Nothing happens for a missing thumb or, when asked, an unchanged value.
	if (thumb == nullptr || (onlyIfChanged && thumb->Value() == value))
		return;
	HostPoint before = thumb->Location();
	TMultiThumbSlider::SetValueFor(value, index, notify, onlyIfChanged);
	if (index == 0)
		SetValueNoUpdate(value);
	// The old box is repainted one pixel taller than the new one.
	_InvalidateLabel(index, before, 1);
	_InvalidateLabel(index, thumb->Location(), 0);

	// Pushing needs exactly three thumbs and collision detection switched on.
	if (ThumbCount() != 3 || !fThumbCollisionDetection)
		return;
	switch (index) {
		case 1:
			if (value > ValueFor(0)) {
				_Push(value, 0, notify);
			}
			// The sum is taken in 64 bits so INT32_MAX + 1 cannot overflow. Example: with the
			// position at 200 and the out-point at 300, moving the in-point to 300 pushes the
			// position to 300 and the out-point to 301.
			if (static_cast<int64>(value) + 1 > ValueFor(2))
				_Push(value == INT32_MAX ? value : value + 1, 2, notify);
			break;
		case 0:
			// Only one bound can be passed at a time, so the else holds as long as in ≤ out.
			if (value < ValueFor(1))
				_Push(value, 1, notify);
			else if (value > ValueFor(2))
				_Push(value, 2, notify);
			break;
		case 2:
			if (value < ValueFor(0))
				_Push(value, 0, notify);
			if (value < ValueFor(1))
				_Push(value, 1, notify);
			break;
		default:
			break;
	}
	// The moved thumb's own message, sent after this, carries its value, not a pushed one's.
	SetValueNoUpdate(value);
}

void
TMultiThumbMediaSlider::_Push(int32 value, int32 index, bool notify)
{
	// Only reached with three thumbs, so the thumb exists.
	TThumb* thumb = ThumbAt(index);
	HostPoint before = thumb->Location();
	TMultiThumbSlider::SetValueFor(value, index, notify, true);
	_InvalidateLabel(index, before, 1);
	_InvalidateLabel(index, thumb->Location(), 0);
	// The control's own value follows the position thumb.
	if (index == 0)
		SetValue(value);
	HostMessage* message = ModificationMessageFor(index);
	if (!notify || message == nullptr)
		return;
	// The listener may treat a push differently from a drag: a pushed position thumb has
	// been let go at its new place, however the user's drag of the other thumb goes on.
	HostMessage pushed(*message);
	pushed.AddBool("pushed", true);
	Invoke(&pushed);
}

void
TMultiThumbMediaSlider::_InvalidateLabel(int32 index, HostPoint location, float extraBottom)
{
	HostRect box = TrackingLabelRect(index, BarFrame(), location);
	box.bottom += extraBottom;
	Invalidate(box);
}

// Hooks.

void
TMultiThumbMediaSlider::AttachedToWindow()
{
	TMultiThumbSlider::AttachedToWindow();
	// The bar paints the parent's colour itself.
	SetViewColor(HOST_TRANSPARENT_COLOR);
}

void
TMultiThumbMediaSlider::MouseUp(HostPoint where)
{
	TMultiThumbSlider::MouseUp(where);
	// The dragged thumb's read-out goes at once.
	DrawSlider(Bounds());
}

// Drawing.

float
TMultiThumbMediaSlider::_EnabledEnd(HostRect bar) const
{
	// Example: a bar from 9 to 291 with portion 0.5 ends the enabled part at 150.
	return bar.left + (bar.right - bar.left) * fEnabledPortion;
}

void
TMultiThumbMediaSlider::DrawBar(HostView* view, HostRect bar)
{
	if (view == nullptr)
		return;
	// The view colour is transparent, so nothing else erases the background; the parent's colour
	// is filled first.
	view->SetHighColor(Parent() != nullptr ? Parent()->ViewColor() : ViewColor());
	view->FillRect(view->Bounds());
	view->PushState();
	view->SetHighColor(kBarGrey);
	if (IsEnabled()) {
		TThumb* in = ThumbAt(1);
		TThumb* out = ThumbAt(2);
		bool range = in != nullptr && out != nullptr;
		if (range) {
			float l = in->Location().x;
			float r = out->Location().x;
			view->FillRect(HostRect(bar.left, bar.top, l, bar.bottom));
			view->FillRect(HostRect(r, bar.top, bar.right, bar.bottom));
			HostRect available(l, bar.top, r - 1, bar.bottom);
			float e = _EnabledEnd(bar);
			// The range is cut only when the enabled end falls strictly inside it. The green then
			// stops there, and the rest is filled with mixed colours.
			bool cut = l < e && e < r - 1;
			if (cut)
				available.right = e;
			view->SetHighColor(kRangeGreen);
			view->FillRect(available);
			if (cut && fEnabledPortion < 1) {
				view->SetLowColor(kUnavailable);
				view->FillRect(HostRect(e + 1, bar.top, r - 1, bar.bottom), HOST_MIXED_COLORS);
			}
			// Room for the four groove lines here plus the three edge lines below; the disabled
			// branches need three.
			view->BeginLineArray(7);
			view->AddLine(HostPoint(l, bar.top), HostPoint(l, bar.bottom), kGrooveGreen);
			view->AddLine(HostPoint(l + 1, bar.top), HostPoint(l + 1, bar.bottom), kGrooveGreen);
			view->AddLine(HostPoint(l, bar.top + 2), HostPoint(r - 1, bar.top + 2), kGrooveGreen);
			view->AddLine(HostPoint(l, bar.top + 3), HostPoint(r - 1, bar.top + 3), kGrooveGreen);
		} else {
			view->BeginLineArray(7);
		}
	} else if (fDropImage != nullptr) {
		// Clipped to 3 pixels around the bar, and centred with a 4-pixel shift to the right.
		HostRegion clip(HostRect(bar.left - 3, bar.top - 3, bar.right + 3, bar.bottom + 3));
		view->ConstrainClippingRegion(&clip);
		view->SetDrawingMode(HOST_OP_OVER);
		float width = fDropImage->Bounds().Width();
		view->DrawBitmap(fDropImage.get(), HostPoint(
			std::floor(bar.left + ((bar.right - bar.left) - width) / 2 + 4), bar.top + 2));
		view->ConstrainClippingRegion(nullptr);
		view->SetDrawingMode(HOST_OP_COPY);
		view->BeginLineArray(3);
	} else {
		view->BeginLineArray(3);
	}
	view->AddLine(HostPoint(bar.left, bar.top), HostPoint(bar.right, bar.top), { 184, 184, 184, 255 });
	view->AddLine(HostPoint(bar.left, bar.top + 1), HostPoint(bar.right, bar.top + 1), kBlack);
	view->AddLine(HostPoint(bar.left, bar.bottom), HostPoint(bar.right, bar.bottom), kWhite);
	view->EndLineArray();

	view->SetDrawingMode(HOST_OP_OVER);
	if (IsEnabled()) {
		view->DrawBitmap(fLeftBarCap.get(), HostPoint(0, bar.top));
		view->DrawBitmap(fRightBarCap.get(), HostPoint(bar.right, bar.top));
	} else {
		// Greyed copies are made on each disabled draw and freed when the function ends.
		std::unique_ptr<HostBitmap> left = DisabledCap(fLeftBarCap.get());
		std::unique_ptr<HostBitmap> right = DisabledCap(fRightBarCap.get());
		view->DrawBitmap(left.get(), HostPoint(0, bar.top));
		view->DrawBitmap(right.get(), HostPoint(bar.right, bar.top));
	}
	view->PopState();
}

// A groove of short double lines every six pixels: grey outside the range, green inside it,
// a deeper green past the available part.
void
TMultiThumbMediaSlider::DrawHashMarks(HostView* view, HostRect bar, HostRect)
{
	// Skipped while disabled or when the bar is 6 pixels wide or less.
	if (view == nullptr || !IsEnabled() || bar.right - bar.left <= 6)
		return;
	view->PushState();
	// Each mark is two lines every 6 pixels, so one line per 2 pixels of width leaves room to
	// spare.
	view->BeginLineArray(2 * static_cast<int32>((bar.right - bar.left) * 0.25f));
	HostRect range = FillRect(bar);
	float e = _EnabledEnd(bar);
	for (float x = bar.left + 3; x <= bar.right; x += 6) {
		HostColor dark { 128, 128, 128, 255 };
		HostColor light { 179, 179, 179, 255 };
		if (x >= range.left && x <= range.right) {
			if (x < e) {
				dark = { 144, 186, 136, 255 };
				light = { 169, 224, 158, 255 };
			} else {
				dark = { 124, 166, 116, 255 };
				light = { 189, 244, 178, 255 };
			}
		}
		view->AddLine(HostPoint(x, bar.top + 6), HostPoint(x, bar.top + 12), dark);
		view->AddLine(HostPoint(x + 1, bar.top + 6), HostPoint(x + 1, bar.top + 12), light);
	}
	view->EndLineArray();
	view->PopState();
}

// The read-outs first, then the in- and out-point, and the position over them all.
void
TMultiThumbMediaSlider::DrawThumb(HostView* view, HostRect bar, HostRect update)
{
	// Thumb 0 is drawn last so the position thumb lies over the others. Read-outs are drawn before
	// any thumb.
	if (view == nullptr || !IsEnabled() || ThumbCount() != 3)
		return;
	DrawLabel(view, bar);
	for (int32 index : { 1, 2, 0 }) {
		TThumb* thumb = ThumbAt(index);
		if (thumb->Frame().Intersects(update))
			thumb->Draw(view, bar);
	}
}

void
TMultiThumbMediaSlider::DrawLabel(HostView* view, HostRect bar)
{
	if (view == nullptr || !IsEnabled() || fLabelPlacement == kLabelNone || ThumbCount() == 0)
		return;
	int32 tracked = TrackingThumbIndex();
	bool tracking = tracked >= 0 && tracked <= 2 && ThumbAt(tracked) != nullptr;
	// The main (position) box is wanted unless the position thumb itself is being dragged; in that
	// case only its tracking box shows.
	bool mainWanted = tracked != 0;
	if (!tracking && !mainWanted)
		return;
	HostRect trackingBox;
	if (tracking)
		trackingBox = TrackingLabelRect(tracked, bar, ThumbAt(tracked)->Location());
	HostRect mainBox = TrackingLabelRect(0, bar, ThumbAt(0)->Location());
	bool drawMain = mainWanted && fLabelPlacement != kLabelInsideTrackingOnly;
	// The main box steps aside where it would hide the dragged thumb's box's near corner.
	if (drawMain && tracking && tracked == 1 && mainBox.Contains(trackingBox.LeftTop()))
		drawMain = false;
	if (drawMain && tracking && tracked == 2 && mainBox.Contains(trackingBox.RightTop()))
		drawMain = false;
	if (drawMain) {
		DrawLabelBox(view, mainBox, { 216, 216, 216, 255 }, { 255, 255, 255, 255 }, { 128, 128, 128, 255 });
		DrawText(view, mainBox, false, TimeFor(0), { 216, 216, 216, 255 });
	}
	if (tracking) {
		DrawLabelBox(view, trackingBox, { 48, 48, 241, 255 }, { 146, 146, 214, 255 }, { 0, 0, 140, 255 });
		DrawText(view, trackingBox, true, TimeFor(tracked), { 48, 48, 241, 255 });
	}
}

void
TMultiThumbMediaSlider::DrawLabelBox(HostView* view, HostRect box, HostColor fill, HostColor light,
	HostColor shadow)
{
	if (view == nullptr)
		return;
	view->PushState();
	view->SetHighColor(fill);
	view->FillRect(box);
	view->SetHighColor(shadow);
	view->StrokeLine(box.LeftBottom(), box.RightBottom());
	view->StrokeLine(box.RightBottom(), box.RightTop());
	view->SetHighColor(light);
	view->StrokeLine(box.LeftBottom(), box.LeftTop());
	// The top edge is lit only when the label is above the bar.
	if (fLabelPlacement == kLabelAbove)
		view->StrokeLine(box.LeftTop(), box.RightTop());
	view->PopState();
}

// hh:mm:ss:cc, 45 pixels wide; a negative field shows as 00.
void
TMultiThumbMediaSlider::DrawText(HostView* view, HostRect box, bool light, int64 time, HostColor)
{
	if (view == nullptr)
		return;
	// The time is in microseconds. Example: 3,725,430,000 gives fields {1, 2, 5, 43}, which reads
	// 01:02:05:43.
	int64 seconds = time / 1000000;
	int64 minutes = seconds / 60;
	int64 hours = minutes / 60;
	int64 fields[4] = { hours, minutes - 60 * hours, seconds - 60 * (seconds / 60),
		(time / 10000) % 100 };
	const HostBitmap* strip = light ? fLightDigitStrip.get() : fDigitStrip.get();
	view->PushState();
	HostPoint pen(box.left + 3, box.top + (box.bottom - box.top) * 0.5f - 2);
	for (int32 i = 0; i < 4; i++) {
		int64 field = fields[i] < 0 ? 0 : fields[i];
		// The fields are joined by the separator, 3 pixels wide. Each field is two 4-pixel digits
		// with a 1-pixel gap between them: 9 + 3 × 12 = 45.
		if (i > 0)
			pen.x += DrawDigit(view, strip, -1, pen);
		pen.x += DrawDigit(view, strip, static_cast<int32>(std::min<int64>(field / 10, 10)), pen) + 1;
		pen.x += DrawDigit(view, strip, static_cast<int32>(field % 10), pen);
	}
	view->PopState();
}

float
TMultiThumbMediaSlider::DrawDigit(HostView* view, const HostBitmap* strip, int32 digit, HostPoint where)
{
	// The strip holds the separator in columns 0–2, then each digit d in columns 3 + 4d to 6 + 4d;
	// digit 7 is 31 to 34. Any other value draws the separator.
	HostRect source(0, 0, 2, 4);
	float advance = 3;
	if (digit >= 0 && digit <= 9) {
		source = HostRect(3 + 4 * digit, 0, 6 + 4 * digit, 4);
		advance = 4;
	}
	if (view != nullptr && strip != nullptr) {
		view->SetDrawingMode(HOST_OP_OVER);
		view->SetLowColor(HOST_TRANSPARENT_COLOR);
		// Source and destination are the same size, so the glyph is copied unscaled.
		view->DrawBitmap(strip, source, HostRect(where.x, where.y, where.x + advance - 1, where.y + 4));
	}
	return advance;
}
