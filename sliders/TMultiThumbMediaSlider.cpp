#include "sliders/TMultiThumbMediaSlider.h"

#include <cinttypes>
#include <cstdio>

#include "draw/ColorUtils.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"

TMultiThumbMediaSlider::TMultiThumbMediaSlider(HostHandler* owner, HostRect frame, const char* name,
	const char* label, int32 minValue, int32 maxValue, uint32 resizingMode, uint32 flags)
	:
	TMultiThumbSlider(frame, name, label, minValue, maxValue, resizingMode, flags),
	fOwner(owner)
{
	HostFont font(*host_fixed_font);
	font.SetSize(9);
	SetFont(&font);
}

TMultiThumbMediaSlider::~TMultiThumbMediaSlider() = default;

void
TMultiThumbMediaSlider::AddThumbs(int32 position, int32 inPoint, int32 outPoint,
	HostMessage* positionMouseDown, HostMessage* positionMessage,
	HostMessage* positionModification, HostMessage* inMouseDown, HostMessage* inMessage,
	HostMessage* inModification, HostMessage* outMouseDown, HostMessage* outMessage,
	HostMessage* outModification)
{
	AddThumb(new TimeThumb(this, positionMouseDown, positionMessage, positionModification), position);
	AddThumb(new TimeThumb(this, inMouseDown, inMessage, inModification), inPoint);
	AddThumb(new TimeThumb(this, outMouseDown, outMessage, outModification), outPoint);
}

void
TMultiThumbMediaSlider::UpdateTime(int64 time, int32 index)
{
	if (auto* thumb = dynamic_cast<TimeThumb*>(ThumbAt(index)))
		thumb->SetTimeValue(time);
}

int64
TMultiThumbMediaSlider::TimeFor(int32 index) const
{
	auto* thumb = dynamic_cast<TimeThumb*>(ThumbAt(index));
	return thumb != nullptr ? thumb->TimeValue() : 0;
}

void
TMultiThumbMediaSlider::SetLabelPlacement(label_placement placement)
{
	if (placement == fLabelPlacement)
		return;
	fLabelPlacement = placement;
	ResizeToPreferred();
}

float
TMultiThumbMediaSlider::LabelHeight() const
{
	return fLabelPlacement == kLabelInside || fLabelPlacement == kLabelInsideTrackingOnly ? 14 : 10;
}

HostRect
TMultiThumbMediaSlider::BarFrame() const
{
	HostRect bar = Bounds();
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
	if (height != nullptr && (fLabelPlacement == kLabelAbove || fLabelPlacement == kLabelBelow))
		*height += LabelHeight();
}

void
TMultiThumbMediaSlider::AttachedToWindow()
{
	ResizeToPreferred();
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	TMultiThumbSlider::AttachedToWindow();
}

void
TMultiThumbMediaSlider::MouseUp(HostPoint where)
{
	TMultiThumbSlider::MouseUp(where);
	Invalidate();
}

// A thumb pushed along by a move; `message` is sent when notifying.
void
TMultiThumbMediaSlider::_Push(int32 value, int32 index, bool notify, HostMessage* message)
{
	TMultiThumbSlider::SetValueFor(value, index, notify, true);
	if (notify && message != nullptr)
		Invoke(message);
}

void
TMultiThumbMediaSlider::SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged)
{
	if (onlyIfChanged && ValueFor(index) == value)
		return;
	TMultiThumbSlider::SetValueFor(value, index, notify, onlyIfChanged);
	if (index == 0) {
		SetValueNoUpdate(value);
		// The position's read-out moves with it.
		if (fLabelPlacement != kLabelNone && fLabelPlacement != kLabelInsideTrackingOnly)
			Invalidate();
	}

	if (ThumbCount() != 3 || !fThumbCollisionDetection)
		return;
	switch (index) {
		case 1:
			if (value > ValueFor(0)) {
				_Push(value, 0, false, nullptr);
				SetValue(value);
				if (notify && ModificationMessageFor(0) != nullptr)
					Invoke(ModificationMessageFor(0));
			}
			if (value + 1 > ValueFor(2))
				_Push(value + 1, 2, notify, MessageFor(2));
			break;
		case 0:
			if (value < ValueFor(1))
				_Push(value, 1, notify, MessageFor(1));
			else if (value > ValueFor(2))
				_Push(value, 2, notify, MessageFor(2));
			break;
		case 2:
			if (value < ValueFor(0)) {
				_Push(value, 0, false, nullptr);
				SetValue(value);
				if (notify && ModificationMessageFor(0) != nullptr)
					Invoke(ModificationMessageFor(0));
			}
			if (value < ValueFor(1))
				_Push(value, 1, notify, MessageFor(1));
			break;
		default:
			break;
	}
}

void
TMultiThumbMediaSlider::DrawBar(HostRect bar)
{
	TMultiThumbSlider::DrawBar(bar);
	if (!IsEnabled() || ThumbCount() != 3)
		return;
	// The range between in-point and out-point in green.
	float left = ThumbAt(1)->Location().x;
	float right = ThumbAt(2)->Location().x - 1;
	if (left <= right) {
		SetHighColor(HostColor { 171, 221, 161, 255 });
		FillRect(HostRect(left, bar.top + 2, right, bar.bottom - 1));
	}
}

void
TMultiThumbMediaSlider::DrawThumbs(HostRect bar, HostRect update)
{
	if (ThumbCount() != 3)
		return;
	// The in- and out-point first, the position over them, then the position's time.
	for (int32 index : { 1, 2, 0 }) {
		TThumb* thumb = ThumbAt(index);
		if (thumb->Frame().Intersects(update))
			thumb->Draw(this, bar);
	}
	if (fLabelPlacement == kLabelNone || fLabelPlacement == kLabelInsideTrackingOnly)
		return;
	int64 time = TimeFor(0);
	if (time < 0)
		time = 0;
	int64 seconds = time / 1000000;
	char text[32];
	std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64,
		seconds / 3600, seconds / 60 % 60, seconds % 60, time / 10000 % 100);
	SetHighColor(HostColor { 0, 0, 0, 255 });
	float x = ThumbAt(0)->Location().x + 8;
	if (x + StringWidth(text) > bar.right)
		x = ThumbAt(0)->Location().x - 8 - StringWidth(text);
	DrawString(text, HostPoint(x, bar.bottom - 5));
}
