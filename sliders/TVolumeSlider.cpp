/*
 * Supplies the volume slider's geometry and look on top of the host slider. BarFrame fixes the
 * bar's rectangle and ThumbPosition maps the value into it. ThumbFrame, DrawBar and DrawHashMarks
 * all work from that one x, so the green fill, the tick colours and the thumb image move together.
 * Each Draw method paints into the host slider's offscreen view and returns at once when there is
 * none. The thumb, cap and icon images are built once, from constant 8-bit data.
 */
#include "sliders/TVolumeSlider.h"

#include <algorithm>
#include <cmath>

#include "draw/ColorUtils.h"
#include "host/interface/HostInterfaceDefs.h"
#include "sliders/SliderImages.h"

namespace {

struct BarColors {
	HostColor topEdge;
	HostColor topShadow;
	HostColor bottomLight;
	HostColor bottomEdge;
	HostColor filled;
	HostColor filledShading;
	HostColor empty;
};

// The enabled bar's colours; Disabled derives the disabled set by putting every field through
// ShiftColor 0.5.
constexpr BarColors kEnabledColors {
	{ 184, 184, 184, 255 },
	{ 0, 0, 0, 255 },
	{ 255, 255, 255, 255 },
	{ 224, 224, 224, 255 },
	{ 171, 221, 161, 255 },
	{ 102, 152, 102, 255 },
	{ 153, 153, 153, 255 },
};

constexpr HostColor kTickFilled { 102, 152, 102, 255 };
constexpr HostColor kTickEmpty { 128, 128, 128, 255 };

BarColors Disabled(const BarColors& colors)
{
	return { ShiftColor(colors.topEdge, 0.5f), ShiftColor(colors.topShadow, 0.5f),
		ShiftColor(colors.bottomLight, 0.5f), ShiftColor(colors.bottomEdge, 0.5f),
		ShiftColor(colors.filled, 0.5f), ShiftColor(colors.filledShading, 0.5f),
		ShiftColor(colors.empty, 0.5f) };
}

// Null when the bitmap cannot be made; otherwise the data is copied over the bitmap's full length.
std::unique_ptr<HostBitmap> NewImage(HostRect bounds, const uint8* bits)
{
	auto image = std::make_unique<HostBitmap>(bounds, HOST_CMAP8);
	if (!image->IsValid())
		return nullptr;
	image->SetBits(bits, image->BitsLength(), 0, HOST_CMAP8);
	return image;
}

} // namespace

// The limits are also kept in this class's own fields, for ThumbPosition's arithmetic.
TVolumeSlider::TVolumeSlider(HostRect frame, HostMessage* message, int32 minValue, int32 maxValue,
	HostBitmap* icon, uint32 resizingMode, uint32 flags)
	:
	HostSlider(frame, nullptr, nullptr, message, minValue, maxValue, HOST_BLOCK_THUMB, resizingMode,
		flags),
	fMinValue(minValue),
	fMaxValue(maxValue),
	fThumbImage(NewImage(HostRect(0, 0, 10, 10), kVolumeThumbBits)),
	fLeftCapImage(NewImage(HostRect(0, 0, 5, 14), kVolumeLeftCapBits)),
	fRightCapImage(NewImage(HostRect(0, 0, 5, 14), kVolumeRightCapBits)),
	fIconImage(icon)
{
}

TVolumeSlider::~TVolumeSlider() = default;

HostBitmap*
TVolumeSlider::NewVolumeWidget()
{
	// The caller gets ownership, and the constructor takes it over when the icon is passed in.
	auto* icon = new HostBitmap(HostRect(0, 0, kSpeakerIconBitmapWidth - 1,
		kSpeakerIconBitmapHeight - 1), HOST_CMAP8);
	icon->SetBits(kSpeakerIconBits, kSpeakerIconBitmapWidth * kSpeakerIconBitmapHeight, 0,
		HOST_CMAP8);
	return icon;
}

void
TVolumeSlider::AttachedToWindow()
{
	HostSlider::AttachedToWindow();
	// The bar paints the parent's colour itself; erasing first would only flicker.
	SetViewColor(HOST_TRANSPARENT_COLOR);
	if (fIconImage != nullptr && Parent() != nullptr)
		ReplaceTransparentColor(fIconImage.get(), Parent()->ViewColor());
}

void
TVolumeSlider::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = Bounds().Width();
	if (height != nullptr)
		*height = 15;
}

HostRect
TVolumeSlider::BarFrame() const
{
	// Six units at each end are left for the caps, which DrawBar draws at l - 6 and at r; an icon
	// moves the left end right by its width plus a gap of 4.
	HostRect bar(6, 0, Bounds().Width() - 7, 14);
	if (fIconImage != nullptr)
		bar.left += fIconImage->Bounds().Width() + 4;
	return bar;
}

// Computed in double precision from the value's distance to the minimum, so extreme limits
// neither overflow nor divide by zero (equal limits put the thumb at the minimum).
HostPoint
TVolumeSlider::ThumbPosition() const
{
	HostRect bar = BarFrame();
	float fraction = 0;
	if (fMaxValue > fMinValue) {
		// Clamping first keeps a value outside the limits from putting the thumb off the bar.
		double value = std::clamp<double>(Value(), fMinValue, fMaxValue);
		fraction = static_cast<float>((value - fMinValue)
			/ (static_cast<double>(fMaxValue) - fMinValue));
	}
	// For a bar from 6 to 106 the span is 98: the middle of the range gives ceil(49) = 49 and x =
	// 56, the minimum 7 and the maximum 105.
	double span = bar.right - bar.left - 2;
	return HostPoint(bar.left + 1 + static_cast<float>(std::ceil(fraction * span)), 0);
}

HostRect
TVolumeSlider::ThumbFrame() const
{
	float x = ThumbPosition().x;
	// DrawThumb puts the image's left-top here, so the image starts six units left of the thumb's
	// x.
	return HostRect(x - 6, 2, x + 4, 12);
}

void
TVolumeSlider::ValueUpdated(float position)
{
	// During a drag an update from elsewhere would pull the thumb away from the mouse, so it is
	// dropped.
	if (!IsTracking())
		SetPosition(position);
}

void
TVolumeSlider::DrawBar()
{
	HostView* view = OffscreenView();
	if (view == nullptr)
		return;
	BarColors colors = IsEnabled() ? kEnabledColors : Disabled(kEnabledColors);
	HostRect bar = BarFrame();
	float x = ThumbPosition().x;
	float l = bar.left;
	float t = bar.top;
	float r = bar.right;
	float b = bar.bottom;

	view->PushState();
	view->SetDrawingMode(HOST_OP_COPY);
	// The whole view is first painted in the parent's colour, because the view's own colour is
	// transparent and nothing else erases it.
	view->SetHighColor(Parent() != nullptr ? Parent()->ViewColor() : ViewColor());
	view->FillRect(view->Bounds());
	if (fIconImage != nullptr)
		view->DrawBitmap(fIconImage.get(), HostPoint(0, 2));
	view->SetHighColor(colors.filled);
	// Green left of the thumb's x and grey right of it; both leave two rows at the top and bottom
	// for the edge lines below.
	view->FillRect(HostRect(l, t + 2, x, b - 2));
	view->SetHighColor(colors.empty);
	view->FillRect(HostRect(x, t + 2, r, b - 2));
	view->BeginLineArray(8);
	view->AddLine(HostPoint(l, t + 2), HostPoint(x, t + 2), colors.filledShading);
	view->AddLine(HostPoint(l, t + 3), HostPoint(x, t + 3), colors.filledShading);
	view->AddLine(HostPoint(l, t), HostPoint(r, t), colors.topEdge);
	view->AddLine(HostPoint(l, t + 1), HostPoint(r, t + 1), colors.topShadow);
	view->AddLine(HostPoint(l, b - 1), HostPoint(r, b - 1), colors.bottomLight);
	view->AddLine(HostPoint(l, b), HostPoint(r, b), colors.bottomEdge);
	view->EndLineArray();
	// The caps go in OVER mode, so their transparent pixels keep the background just painted.
	view->SetDrawingMode(HOST_OP_OVER);
	view->DrawBitmap(fLeftCapImage.get(), HostPoint(l - 6, 0));
	view->DrawBitmap(fRightCapImage.get(), HostPoint(r, 0));
	view->PopState();
}

void
TVolumeSlider::DrawHashMarks()
{
	HostView* view = OffscreenView();
	if (view == nullptr)
		return;
	HostRect bar = BarFrame();
	if (bar.right - bar.left <= 6)
		return;
	float thumbX = ThumbPosition().x;
	// Two lines per four units of width are reserved, more than the loop adds at one tick per five
	// units: a bar from 6 to 100 reserves 46 and gets 19 ticks, at 10, 15, …, 100.
	view->BeginLineArray(2 * static_cast<int32>((bar.right - bar.left) / 4));
	for (float x = bar.left + 4; x <= bar.right; x += 5) {
		view->AddLine(HostPoint(x, bar.top + 7), HostPoint(x, bar.top + 8),
			x <= thumbX ? kTickFilled : kTickEmpty);
	}
	view->EndLineArray();
}

void
TVolumeSlider::DrawThumb()
{
	HostView* view = OffscreenView();
	if (view == nullptr)
		return;
	view->PushState();
	view->SetDrawingMode(HOST_OP_OVER);
	view->DrawBitmap(fThumbImage.get(), ThumbFrame().LeftTop());
	view->PopState();
}

// No focus mark is drawn.
void
TVolumeSlider::DrawFocusMark()
{
}
