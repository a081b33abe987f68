/*
 * A two-state switch control drawn with three pictures built from the constant 8-bit bitmaps. The
 * state shown on screen is kept apart from the control's value. A press shows the half-way
 * picture, moves show the picture for the third under the pointer, and the release either toggles
 * the value and invokes, or restores the picture that matches the value.
 */
#include "sliders/KnobSwitch.h"

#include <cmath>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "sliders/SliderImages.h"

namespace {

// The bitmap rectangle uses inclusive coordinates, hence width − 1 and height − 1. An invalid
// bitmap gives nullptr, and DrawInState then draws nothing for that state.
std::unique_ptr<HostBitmap> NewPicture(int32 width, int32 height, host_color_space space,
	const uint8* bits, int32 size)
{
	auto picture = std::make_unique<HostBitmap>(HostRect(0, 0, width - 1, height - 1), space);
	if (!picture->IsValid())
		return nullptr;
	picture->SetBits(bits, size, 0, space);
	return picture;
}

} // namespace

KnobSwitch::KnobSwitch(HostRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	HostControl(frame, name, "", nullptr, resizingMode, flags),
	fUpImage(NewPicture(kUpBitmapWidth, kUpBitmapHeight, kUpBitmapColorSpace, kUpBitmapBits,
		kUpBitmapBitsSize)),
	fMiddleImage(NewPicture(kMiddleBitmapWidth, kMiddleBitmapHeight, kMiddleBitmapColorSpace,
		kMiddleBitmapBits, kMiddleBitmapBitsSize)),
	fDownImage(NewPicture(kDownBitmapWidth, kDownBitmapHeight, kDownBitmapColorSpace,
		kDownBitmapBits, kDownBitmapBitsSize))
{
	SetViewColor(HOST_TRANSPARENT_COLOR);
}

KnobSwitch::~KnobSwitch() = default;

// Only the target: the pictures cover the control, so it keeps its transparent view colour.
void
KnobSwitch::AttachedToWindow()
{
	// Messages go to the window unless a target was already set.
	if (!HasTarget() && Window() != nullptr)
		SetTarget(Window());
}

void
KnobSwitch::_Show(State state)
{
	// Repaints only on a real change of picture.
	if (state == fShownState)
		return;
	fShownState = state;
	Invalidate();
}

void
KnobSwitch::SetValue(int32 value)
{
	// The picture is chosen before the base class stores the value.
	_Show(value != 0 ? kDown : kUp);
	HostControl::SetValue(value);
}

void
KnobSwitch::Draw(HostRect)
{
	DrawInState(fShownState);
}

void
KnobSwitch::DrawInState(State state)
{
	const HostBitmap* picture = state == kUp ? fUpImage.get()
		: state == kMiddle ? fMiddleImage.get() : fDownImage.get();
	if (picture == nullptr)
		return;
	SetDrawingMode(HOST_OP_COPY);
	DrawBitmap(picture, HostPoint(0, 0));
}

KnobSwitch::State
KnobSwitch::StateForPosition(HostPoint point)
{
	HostRect bounds = Bounds();
	// Example: with bounds 0 to 20, a third is about 6.67. y below 6.67 is up, y up to 13.33 is
	// half-way, and anything further down is down.
	float third = (bounds.bottom - bounds.top) / 3;
	if (point.y < bounds.top + third)
		return kUp;
	if (point.y <= bounds.bottom - third)
		return kMiddle;
	return kDown;
}

void
KnobSwitch::GetPreferredSize(float* width, float* height)
{
	// Without the up picture, the control's own bounds stand in. Inclusive coordinates make 16
	// pixels measure as 15.
	HostRect bounds = fUpImage != nullptr ? fUpImage->Bounds() : Bounds();
	if (width != nullptr)
		*width = std::ceil(bounds.right - bounds.left);
	if (height != nullptr)
		*height = std::ceil(bounds.bottom - bounds.top);
}

void
KnobSwitch::MouseDown(HostPoint where)
{
	if (!IsEnabled())
		return;
	// Pointer events keep coming to the control after the pointer leaves it, until the button is
	// released.
	SetMouseEventMask(HOST_POINTER_EVENTS,
		HOST_LOCK_WINDOW_FOCUS | HOST_SUSPEND_VIEW_FOCUS | HOST_NO_POINTER_HISTORY);
	fMouseDownPoint = where;
	fTracking = true;
	fDragged = false;
	fStateAtMouseDown = fShownState;
	_Show(kMiddle);
}

void
KnobSwitch::MouseMoved(HostPoint where, uint32, const HostMessage*)
{
	if (!fTracking)
		return;
	// A move of more than 2 pixels on either axis makes the press a drag.
	if (!fDragged && (std::fabs(where.x - fMouseDownPoint.x) > 2
			|| std::fabs(where.y - fMouseDownPoint.y) > 2))
		fDragged = true;
	_Show(StateForPosition(where));
}

// A drag that ends in its starting third changes nothing; the knob then shows its value again
// (the last move may have left it half-way when no move reached that third before the release).
void
KnobSwitch::MouseUp(HostPoint where)
{
	if (!fTracking)
		return;
	fTracking = false;
	State state = StateForPosition(where);
	if (fDragged && state == fStateAtMouseDown) {
		_Show(Value() != 0 ? kDown : kUp);
		return;
	}
	// A click, or a drag ending outside its starting third, toggles the value and sends the
	// message.
	SetValue(Value() == 0 ? 1 : 0);
	Invoke();
}

void
KnobSwitch::KeyDown(const char* bytes, int32 numBytes)
{
	HostControl::KeyDown(bytes, numBytes);
	// Repaints after the base control has handled the key.
	Invalidate();
}
