#include "sliders/TCenterThumb.h"

#include "host/interface/HostView.h"
#include "sliders/SliderImages.h"
#include "sliders/TMultiThumbSlider.h"

TCenterThumb::TCenterThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
	HostMessage* modificationMessage)
	:
	TimeThumb(slider, mouseDownMessage, message, modificationMessage)
{
	_SetImage(HostRect(0, 0, 8, 17), kMarker);
}

TCenterThumb::~TCenterThumb() = default;

// Centred on the location, from the bar's top to one pixel below it.
HostRect
TCenterThumb::Frame() const
{
	float x = Location().x;
	HostRect bar = Slider() != nullptr ? Slider()->BarFrame() : HostRect(0, 0, 0, 0);
	return HostRect(x - 4, bar.top, x + 4, bar.bottom + 1);
}

bool
TCenterThumb::HitTest(HostPoint point) const
{
	return Frame().Contains(point);
}

// The same picture whether the slider is enabled or not.
void
TCenterThumb::Draw(HostView* view, HostRect bar)
{
	if (view != nullptr)
		_DrawImage(view, HostPoint(Location().x - 4, bar.top));
}
