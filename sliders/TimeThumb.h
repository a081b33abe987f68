// A thumb that also stands for a time (microseconds), which its owner, the media position
// slider, sets; the image kinds of the position slider build on it.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "sliders/TThumb.h"

class TimeThumb : public TThumb {
public:
	TimeThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	~TimeThumb() override;

	int64 TimeValue() const { return fTimeValue; }
	void SetTimeValue(int64 microseconds) { fTimeValue = microseconds; }

protected:
	// The thumb's picture; set by the image kinds, null for a plain time thumb.
	std::unique_ptr<HostBitmap> fImage;

private:
	int64 fTimeValue { 0 };
};
