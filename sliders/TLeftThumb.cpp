#include "sliders/TLeftThumb.h"

#include "host/interface/HostView.h"
#include "sliders/SliderImages.h"
#include "sliders/TMultiThumbSlider.h"

TLeftThumb::TLeftThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
	:
	TimeThumb(slider, mouseDownMessage, message, modificationMessage)
{
	_SetImage(HostRect(0, 0, 8, 13), kMediaLeftThumb);
}

TLeftThumb::~TLeftThumb() = default;

// Left of the location: the tab covers x - 9 ... x - 1.
HostRect
TLeftThumb::Frame() const
{
	float x = Location().x;
	HostRect bar = Slider() != nullptr ? Slider()->BarFrame() : HostRect(0, 0, 0, 0);
	return HostRect(x - 9, bar.top, x + 1, bar.bottom);
}

bool
TLeftThumb::HitTest(HostPoint point) const
{
	HostRect frame = Frame();
	if (!frame.Contains(point))
		return false;
	// The tab is drawn two pixels below the frame's top.
	return _ImageHit(point, HostPoint(frame.left, frame.top + 2));
}

// The same picture whether the slider is enabled or not.
void
TLeftThumb::Draw(HostView* view, HostRect bar)
{
	if (view != nullptr)
		_DrawImage(view, HostPoint(Location().x - 9, bar.top + 2));
}
