/*
 * Holds the picture that image thumbs set in their constructors and use to hit-test and draw.
 * _ImageHit looks at the picture's own pixels, so a subclass can make only the visible part of its
 * shape grab the mouse.
 */
#include "sliders/TimeThumb.h"

#include <cmath>

#include "host/interface/HostScreen.h"
#include "host/interface/HostView.h"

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

void
TimeThumb::_SetImage(HostRect bounds, const uint8* bits)
{
	auto image = std::make_unique<HostBitmap>(bounds, HOST_CMAP8);
	// An invalid bitmap leaves the earlier picture, or none, in place.
	if (!image->IsValid())
		return;
	image->SetBits(bits, image->BitsLength(), 0, HOST_CMAP8);
	fImage = std::move(image);
}

bool
TimeThumb::_ImageHit(HostPoint point, HostPoint origin) const
{
	// Infinite or NaN coordinates are turned away before anything is converted to an integer
	// index.
	if (fImage == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y))
		return false;
	// Rounded down: a point at (12.7, 5.2) with its origin at (10, 2) reads column 2, row 3.
	double column = std::floor(static_cast<double>(point.x) - origin.x);
	double row = std::floor(static_cast<double>(point.y) - origin.y);
	if (column < 0 || column >= fImage->PixelWidth() || row < 0 || row >= fImage->PixelHeight())
		return false;
	const uint8* bits = static_cast<const uint8*>(fImage->Bits());
	// Rows lie BytesPerRow apart, and each 8-bit pixel takes one byte.
	return bits[static_cast<int32>(row) * fImage->BytesPerRow() + static_cast<int32>(column)]
		!= HOST_TRANSPARENT_8_BIT;
}

void
TimeThumb::_DrawImage(HostView* view, HostPoint origin) const
{
	if (fImage == nullptr)
		return;
	view->PushState();
	view->SetDrawingMode(HOST_OP_OVER);
	view->DrawBitmap(fImage.get(), origin);
	view->PopState();
}
