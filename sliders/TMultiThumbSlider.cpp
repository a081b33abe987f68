#include "sliders/TMultiThumbSlider.h"

#include <algorithm>
#include <cmath>

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"

TMultiThumbSlider::TMultiThumbSlider(HostRect frame, const char* name, const char* label,
	int32 minValue, int32 maxValue, uint32 resizingMode, uint32 flags)
	:
	HostControl(frame, name, label, nullptr, resizingMode, flags),
	fMinValue(minValue),
	fMaxValue(maxValue)
{
}

// A slider destroyed in the middle of a drag sends the dragged thumb's release message once.
TMultiThumbSlider::~TMultiThumbSlider()
{
	if (IsTracking() && fTrackingThumb >= 0)
		_InvokeMessage(MessageFor(fTrackingThumb));
	while (!fThumbs.empty())
		fThumbs.pop_back();
}

status_t
TMultiThumbSlider::AddThumb(TThumb* thumb, int32 value)
{
	if (thumb == nullptr)
		return -1;
	fThumbs.emplace_back(thumb);
	SetValueFor(value, ThumbCount() - 1, false, false);
	return 0;
}

status_t
TMultiThumbSlider::AddThumb(int32 value, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
{
	return AddThumb(new TThumb(this, mouseDownMessage, message, modificationMessage), value);
}

TThumb*
TMultiThumbSlider::RemoveThumb(int32 index)
{
	if (index < 0 || index >= ThumbCount())
		return nullptr;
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

void
TMultiThumbSlider::SetValueFor(int32 value, int32 index, bool, bool onlyIfChanged)
{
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
	HostRect newFrame = thumb->Frame();
	// The thumb's triangle reaches below the bar; repaint the whole height of both frames.
	HostRect dirty = oldFrame | newFrame;
	dirty.top = Bounds().top;
	dirty.bottom = Bounds().bottom;
	Invalidate(dirty);
}

int32
TMultiThumbSlider::ValueFor(int32 index) const
{
	TThumb* thumb = ThumbAt(index);
	return thumb != nullptr ? thumb->Value() : -1;
}

// A degenerate bar or range maps everything onto the minimum.
HostPoint
TMultiThumbSlider::PointForValue(int32 value) const
{
	float minPosition = _MinPosition();
	float maxPosition = _MaxPosition();
	if (fMaxValue <= fMinValue || maxPosition <= minPosition)
		return HostPoint(minPosition, 0);
	int32 v = std::clamp(value, fMinValue, fMaxValue);
	float fraction = static_cast<float>(v - fMinValue) / static_cast<float>(fMaxValue - fMinValue);
	double offset = std::ceil(static_cast<double>(fraction) * (maxPosition - minPosition));
	return HostPoint(minPosition + static_cast<float>(offset), 0);
}

int32
TMultiThumbSlider::ValueForPoint(HostPoint point) const
{
	float minPosition = _MinPosition();
	float maxPosition = _MaxPosition();
	if (fMaxValue <= fMinValue || maxPosition <= minPosition)
		return fMinValue;
	float x = std::clamp(point.x, minPosition, maxPosition);
	double r = static_cast<double>(x - minPosition) / (maxPosition - minPosition)
		* (static_cast<double>(fMaxValue) - fMinValue);
	double f = std::floor(r);
	return fMinValue + static_cast<int32>(f + 0.5 > r ? f : std::ceil(r));
}

HostRect
TMultiThumbSlider::BarFrame() const
{
	HostRect bar = Bounds();
	bar.left += 7;
	bar.right -= 7;
	return bar;
}

void
TMultiThumbSlider::SetValue(int32 value)
{
	HostControl::SetValue(std::clamp(value, fMinValue, fMaxValue));
}

void
TMultiThumbSlider::_InvokeMessage(HostMessage* message)
{
	if (message != nullptr)
		Invoke(message);
}

void
TMultiThumbSlider::MouseDown(HostPoint where)
{
	if (!IsEnabled() || ThumbCount() == 0)
		return;
	int32 index = PointInThumb(where);
	bool onBar = index < 0;
	if (onBar)
		index = 0;
	fTrackingThumb = index;
	_InvokeMessage(MouseDownMessageFor(index));
	fDragOffset = onBar ? 0 : _Location(index).x - where.x;
	if (onBar) {
		float x = std::clamp(where.x, _MinPosition(), _MaxPosition());
		SetValueFor(ValueForPoint(HostPoint(x, where.y)), index, true, true);
		_InvokeMessage(ModificationMessageFor(index));
	}
	SetTracking(true);
	SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS | HOST_NO_POINTER_HISTORY);
	ThumbAt(index)->SetInitialLocation(_Location(index));
}

void
TMultiThumbSlider::MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage)
{
	if (!IsTracking()) {
		HostControl::MouseMoved(where, transit, dragMessage);
		return;
	}
	int32 index = fTrackingThumb;
	if (index < 0 || index >= ThumbCount())
		return;
	HostPoint before = _Location(index);
	if (where.x != before.x) {
		float x = std::clamp(where.x + fDragOffset, _MinPosition(), _MaxPosition());
		SetValueFor(ValueForPoint(HostPoint(x, where.y)), index, true, true);
	}
	if (_Location(index) != before)
		_InvokeMessage(ModificationMessageFor(index));
}

void
TMultiThumbSlider::MouseUp(HostPoint where)
{
	if (!IsTracking()) {
		HostControl::MouseUp(where);
		return;
	}
	if (fTrackingThumb >= 0)
		_InvokeMessage(MessageFor(fTrackingThumb));
	SetTracking(false);
	fTrackingThumb = -1;
}

void
TMultiThumbSlider::FrameResized(float width, float height)
{
	if (Bounds().IsValid()) {
		for (int32 i = 0; i < ThumbCount(); i++)
			_SetLocation(PointForValue(ValueFor(i)), i);
	}
	HostControl::FrameResized(width, height);
	Invalidate();
}

void
TMultiThumbSlider::GetPreferredSize(float* width, float* height)
{
	HostRect bounds = Bounds();
	if (width != nullptr)
		*width = std::max(bounds.Width(), 32.0f);
	if (height != nullptr)
		*height = 18;
}

void
TMultiThumbSlider::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void
TMultiThumbSlider::Draw(HostRect update)
{
	HostRect bar = BarFrame();
	if (!Bounds().IsValid() || !bar.IsValid())
		return;
	DrawBar(bar);
	if (IsEnabled() && fMinValue < fMaxValue)
		DrawThumbs(bar, update);
}

void
TMultiThumbSlider::DrawBar(HostRect bar)
{
	bool enabled = IsEnabled();
	auto look = [enabled](HostColor color) { return enabled ? color : ShiftColor(color, 0.5f); };
	SetHighColor(ViewColor());
	FillRect(Bounds());
	float l = bar.left;
	float t = bar.top;
	float r = bar.right;
	float b = bar.bottom;
	BeginLineArray(9);
	AddLine(HostPoint(l, t), HostPoint(l, t), look({ 184, 184, 184, 255 }));
	AddLine(HostPoint(l, b), HostPoint(l, b), look({ 184, 184, 184, 255 }));
	AddLine(HostPoint(r, t), HostPoint(r, t), look({ 184, 184, 184, 255 }));
	AddLine(HostPoint(l, t + 1), HostPoint(l, b - 1), look({ 144, 144, 144, 255 }));
	AddLine(HostPoint(l + 1, t), HostPoint(r - 1, t), look({ 144, 144, 144, 255 }));
	AddLine(HostPoint(l + 1, t + 2), HostPoint(l + 1, b - 1), look({ 0, 0, 0, 255 }));
	AddLine(HostPoint(l + 1, t + 1), HostPoint(r - 1, t + 1), look({ 0, 0, 0, 255 }));
	AddLine(HostPoint(l + 1, b), HostPoint(r, b), look({ 255, 255, 255, 255 }));
	AddLine(HostPoint(r, t + 1), HostPoint(r, b - 1), look({ 255, 255, 255, 255 }));
	EndLineArray();
	SetHighColor(look({ 153, 153, 153, 255 }));
	FillRect(HostRect(l + 2, t + 2, r - 1, b - 1));
}

void
TMultiThumbSlider::DrawThumbs(HostRect bar, HostRect update)
{
	for (auto& thumb : fThumbs) {
		if (thumb->Frame().Intersects(update))
			thumb->Draw(this, bar);
	}
}
