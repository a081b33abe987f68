#include "sliders/TRightThumb.h"

#include "host/interface/HostView.h"
#include "sliders/SliderImages.h"
#include "sliders/TMultiThumbSlider.h"

TRightThumb::TRightThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
	:
	TimeThumb(slider, mouseDownMessage, message, modificationMessage)
{
	_SetImage(HostRect(0, 0, 8, 13), kMediaRightThumb);
}

TRightThumb::~TRightThumb() = default;

// Its flat side at the location: the tab covers x ... x + 8.
HostRect
TRightThumb::Frame() const
{
	float x = Location().x;
	HostRect bar = Slider() != nullptr ? Slider()->BarFrame() : HostRect(0, 0, 0, 0);
	return HostRect(x, bar.top, x + 9, bar.bottom);
}

bool
TRightThumb::HitTest(HostPoint point) const
{
	HostRect frame = Frame();
	if (!frame.Contains(point))
		return false;
	// The tab is drawn two pixels below the frame's top.
	return _ImageHit(point, HostPoint(frame.left, frame.top + 2));
}

// The same picture whether the slider is enabled or not.
void
TRightThumb::Draw(HostView* view, HostRect bar)
{
	if (view != nullptr)
		_DrawImage(view, HostPoint(Location().x, bar.top + 2));
}
