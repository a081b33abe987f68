#include "sliders/TimeThumb.h"

TimeThumb::TimeThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage,
	HostMessage* message, HostMessage* modificationMessage)
	:
	TThumb(slider, mouseDownMessage, message, modificationMessage)
{
}

// The image goes first, then the base deletes the messages.
TimeThumb::~TimeThumb()
{
	fImage.reset();
}
