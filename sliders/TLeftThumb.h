// The position slider's in-point thumb: a tab 9 x 14 whose flat right edge stands just left of
// its location. Only the tab's visible pixels grab it.
#pragma once

#include "sliders/TimeThumb.h"

class TLeftThumb : public TimeThumb {
public:
	TLeftThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	~TLeftThumb() override;

	void Draw(HostView* view, HostRect bar) override;
	HostRect Frame() const override;
	bool HitTest(HostPoint point) const override;
};
