#include "sliders/TVolumeSlider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"

namespace {

constexpr int32 kSpeakerIconWidth = 16;
constexpr int32 kSpeakerIconHeight = 9;
constexpr uint8 kT = 0xff;  // transparent

// The speaker icon, colour-map indices, rows padded to four bytes (16 needs no padding).
constexpr uint8 kSpeakerIconBits[kSpeakerIconWidth * kSpeakerIconHeight] = {
	kT, kT, kT, kT, kT, 0x10, 0x10, kT, kT, kT, kT, 0x10, kT, kT, kT, kT,
	0x10, 0x10, 0x10, kT, 0x10, 0x1d, 0x10, kT, kT, kT, kT, kT, 0x10, kT, kT, kT,
	0x10, 0x1d, 0x10, 0x10, 0x1d, 0x1d, 0x10, kT, kT, 0x10, kT, kT, 0x10, kT, kT, kT,
	0x10, 0x1d, 0x10, 0x1d, 0x1d, 0x1d, 0x10, kT, kT, kT, 0x10, kT, kT, 0x10, kT, kT,
	0x10, 0x1d, 0x10, 0x1d, 0x1d, 0x1d, 0x10, kT, 0x10, kT, 0x10, kT, kT, 0x10, kT, kT,
	0x10, 0x1d, 0x10, 0x1d, 0x1d, 0x1d, 0x10, kT, kT, kT, 0x10, kT, kT, 0x10, kT, kT,
	0x10, 0x1d, 0x10, 0x10, 0x1d, 0x1d, 0x10, kT, kT, 0x10, kT, kT, 0x10, kT, kT, kT,
	0x10, 0x10, 0x10, kT, 0x10, 0x1d, 0x10, kT, kT, kT, kT, kT, 0x10, kT, kT, kT,
	kT, kT, kT, kT, kT, 0x10, 0x10, kT, kT, kT, kT, 0x10, kT, kT, kT, kT,
};

constexpr float kIconRoom = kSpeakerIconWidth + 4;

}  // namespace

TVolumeSlider::TVolumeSlider(HostRect frame, HostMessage* message, int32 minValue, int32 maxValue,
	HostBitmap* icon, uint32 resizingMode, uint32 flags)
	:
	HostControl(frame, "volume", nullptr, message, resizingMode, flags),
	fMinValue(minValue),
	fMaxValue(maxValue),
	fIconImage(icon)
{
}

TVolumeSlider::~TVolumeSlider() = default;

HostBitmap*
TVolumeSlider::NewVolumeWidget()
{
	auto* icon = new HostBitmap(HostRect(0, 0, kSpeakerIconWidth - 1, kSpeakerIconHeight - 1),
		HOST_CMAP8);
	icon->SetBits(kSpeakerIconBits, sizeof kSpeakerIconBits, 0, HOST_CMAP8);
	return icon;
}

void
TVolumeSlider::SetModificationMessage(HostMessage* message)
{
	fModificationMessage.reset(message);
}

void
TVolumeSlider::SetValue(int32 value)
{
	HostControl::SetValue(std::clamp(value, fMinValue, fMaxValue));
}

void
TVolumeSlider::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = Bounds().Width();
	if (height != nullptr)
		*height = 15;
}

void
TVolumeSlider::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

HostRect
TVolumeSlider::BarFrame() const
{
	HostRect bar = Bounds();
	bar.left += kIconRoom;
	bar.top = std::floor((bar.top + bar.bottom) / 2) - 3;
	bar.bottom = bar.top + 6;
	return bar;
}

float
TVolumeSlider::ThumbX() const
{
	HostRect bar = BarFrame();
	if (fMaxValue <= fMinValue)
		return bar.left + 5;
	double fraction = static_cast<double>(std::clamp(Value(), fMinValue, fMaxValue) - fMinValue)
		/ (static_cast<double>(fMaxValue) - fMinValue);
	return bar.left + 5 + std::floor(static_cast<float>(fraction) * (bar.Width() - 10));
}

int32
TVolumeSlider::_ValueForX(float x) const
{
	HostRect bar = BarFrame();
	float span = bar.Width() - 10;
	if (span <= 0 || fMaxValue <= fMinValue)
		return fMinValue;
	double fraction = std::clamp((x - bar.left - 5) / span, 0.0f, 1.0f);
	return fMinValue + static_cast<int32>(std::lround(fraction * (static_cast<double>(fMaxValue) - fMinValue)));
}

void
TVolumeSlider::Draw(HostRect)
{
	bool enabled = IsEnabled();
	auto look = [enabled](HostColor color) { return enabled ? color : ShiftColor(color, 0.5f); };
	HostRect bounds = Bounds();
	SetHighColor(Parent() != nullptr ? Parent()->ViewColor() : ViewColor());
	FillRect(bounds);

	if (fIconImage != nullptr) {
		PushState();
		SetDrawingMode(HOST_OP_OVER);
		DrawBitmap(fIconImage.get(), HostPoint(0, std::floor((bounds.Height() - kSpeakerIconHeight + 1) / 2)));
		PopState();
	}

	HostRect bar = BarFrame();
	float thumbX = ThumbX();
	SetHighColor(look({ 171, 221, 161, 255 }));
	FillRect(HostRect(bar.left, bar.top, thumbX, bar.bottom));
	SetHighColor(look({ 153, 153, 153, 255 }));
	FillRect(HostRect(thumbX + 1, bar.top, bar.right, bar.bottom));
	SetHighColor(look({ 0, 0, 0, 255 }));
	StrokeLine(bar.LeftTop(), bar.RightTop());
	SetHighColor(look({ 255, 255, 255, 255 }));
	StrokeLine(bar.LeftBottom(), bar.RightBottom());

	float middle = (bar.top + bar.bottom) / 2;
	HostRect thumb(thumbX - 5, middle - 5, thumbX + 5, middle + 5);
	SetHighColor(look({ 216, 216, 216, 255 }));
	FillEllipse(thumb);
	SetHighColor(look({ 96, 96, 96, 255 }));
	StrokeLine(HostPoint(thumbX, middle - 3), HostPoint(thumbX, middle + 3));
}

void
TVolumeSlider::MouseDown(HostPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS);
	MouseMoved(where, HOST_INSIDE_VIEW, nullptr);
}

void
TVolumeSlider::MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage)
{
	if (!IsTracking()) {
		HostControl::MouseMoved(where, transit, dragMessage);
		return;
	}
	int32 value = _ValueForX(where.x);
	if (value == Value())
		return;
	SetValue(value);
	if (fModificationMessage != nullptr)
		Invoke(fModificationMessage.get());
}

void
TVolumeSlider::MouseUp(HostPoint where)
{
	if (!IsTracking()) {
		HostControl::MouseUp(where);
		return;
	}
	SetTracking(false);
	Invoke();
}
