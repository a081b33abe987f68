/*
 * Draws a panel with a border and an optional label on its top edge. The constructor forces
 * HOST_WILL_DRAW and gives the box the panel background colour. The setters redraw only when the
 * value really changes. Draw moves the border's top edge down to the middle of the label's line,
 * then paints a gap of the view colour behind the label text.
 */
#include "host/interface/HostBox.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales each channel and clamps it, with full alpha. For a channel of 216, a factor of 0.62 gives
// 133 (truncated from 133.92) and 1.2 gives 259.2, clamped to 255.
HostColor Shade(HostColor color, float factor)
{
	auto c = [factor](uint8 v) { return static_cast<uint8>(std::clamp(v * factor, 0.0f, 255.0f)); };
	return { c(color.red), c(color.green), c(color.blue), 255 };
}

} // namespace

HostBox::HostBox(HostRect frame, const char* name, uint32 resizingMode, uint32 flags, host_border_style border)
	:
	HostView(frame, name, resizingMode, flags | HOST_WILL_DRAW),
	fBorder(border)
{
	SetViewColor(host_panel_background_color());
}

HostBox::~HostBox() = default;

void HostBox::SetBorder(host_border_style border)
{
	if (border == fBorder)
		return;
	fBorder = border;
	Invalidate();
}

void HostBox::SetLabel(const char* label)
{
	std::string next = label != nullptr ? label : "";
	if (next == fLabel)
		return;
	fLabel = next;
	Invalidate();
}

void HostBox::AttachedToWindow()
{
	// With the view colour as low colour, text drawn later has the panel colour as its background.
	SetLowColor(ViewColor());
}

void HostBox::FrameResized(float, float)
{
	// The border runs along the edges, so a resize changes pixels far from the new area.
	Invalidate();
}

void HostBox::Draw(HostRect)
{
	HostRect bounds = Bounds();
	float top = bounds.top;
	host_font_height height {};
	if (!fLabel.empty()) {
		GetFontHeight(&height);
		// With ascent 10 and descent 3 the top edge sits at floor(6.5) = 6, level with the label's
		// middle.
		top = std::floor(bounds.top + (height.ascent + height.descent) / 2);
	}
	HostRect frame(bounds.left, top, bounds.right, bounds.bottom);
	// PushState and PopState keep the colour and mode changes of this drawing from reaching later
	// drawing.
	PushState();
	SetDrawingMode(HOST_OP_COPY);
	HostColor base = ViewColor();
	if (fBorder == HOST_FANCY_BORDER) {
		// Engraved: a dark line with a light line just inside it, below and to the right.
		SetHighColor(Shade(base, 0.62f));
		// The dark rectangle stops one pixel short at the right and bottom; the light lines that
		// follow fill the inner top-left and the outer bottom-right.
		StrokeRect(HostRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1));
		SetHighColor(Shade(base, 1.2f));
		StrokeLine(HostPoint(frame.left + 1, frame.bottom - 2), HostPoint(frame.left + 1, frame.top + 1));
		StrokeLine(HostPoint(frame.right - 2, frame.top + 1));
		StrokeLine(HostPoint(frame.left, frame.bottom), frame.RightBottom());
		StrokeLine(HostPoint(frame.right, frame.top));
	} else if (fBorder == HOST_PLAIN_BORDER) {
		SetHighColor(Shade(base, 0.62f));
		StrokeRect(frame);
	}
	if (!fLabel.empty()) {
		float width = StringWidth(fLabel.c_str());
		SetHighColor(base);
		// The gap runs 2 pixels beyond the text on each side (the text starts at left + 10), which
		// hides the border under the label.
		FillRect(HostRect(bounds.left + 8, bounds.top, bounds.left + 12 + width, bounds.top + height.ascent + height.descent));
		SetHighColor(0, 0, 0);
		SetLowColor(base);
		DrawString(fLabel.c_str(), HostPoint(bounds.left + 10, bounds.top + height.ascent));
	}
	PopState();
}
