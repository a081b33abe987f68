// A thumb that also stands for a time (microseconds), which its owner, the media position
// slider, sets. It draws and hit-tests as a plain thumb; the image kinds of the position slider
// build on it and keep their picture here.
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

	// The thumb's picture; null for a plain time thumb.
	const HostBitmap* Image() const { return fImage.get(); }

protected:
	// Builds the picture from constant HOST_CMAP8 data of the bitmap's full length.
	void _SetImage(HostRect bounds, const uint8* bits);
	// Whether the picture, drawn with its left-top at `origin`, has a visible pixel under the
	// point (rounded down to the pixel); false outside it.
	bool _ImageHit(HostPoint point, HostPoint origin) const;
	// Draws the picture over the view, its transparent pixels left out.
	void _DrawImage(HostView* view, HostPoint origin) const;

private:
	std::unique_ptr<HostBitmap> fImage;
	int64 fTimeValue { 0 };
};
