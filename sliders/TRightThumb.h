// The position slider's out-point thumb: a tab 9 x 14 whose flat left edge stands at its
// location. Only the tab's visible pixels grab it.
#pragma once

#include "sliders/TimeThumb.h"

class TRightThumb : public TimeThumb {
public:
	TRightThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	~TRightThumb() override;

	void Draw(HostView* view, HostRect bar) override;
	HostRect Frame() const override;
	bool HitTest(HostPoint point) const override;
};
