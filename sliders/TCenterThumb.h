// The position slider's playing-position thumb: a marker 9 x 18 centred on its location, a
// triangle pointing down onto the bar and one pointing up from below it. Its whole frame grabs
// it, the clear middle included.
#pragma once

#include "sliders/TimeThumb.h"

class TCenterThumb : public TimeThumb {
public:
	TCenterThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	~TCenterThumb() override;

	void Draw(HostView* view, HostRect bar) override;
	HostRect Frame() const override;
	bool HitTest(HostPoint point) const override;
};
