// The rasteriser behind every view's drawing. A view owns one painter and binds it to a pixel
// target (its window's frame buffer or an offscreen bitmap) for each drawing pass, with the
// view's offset in that target and the area it may touch. The painter keeps the view's drawing
// state as a stack (origin, clipping, high and low colours, drawing mode, pen, font); the state
// outlives the binding, as a view's colours outlive a redraw.
//
// Pixel rules: whole-number coordinates are pixel centres; rectangles include both edges and
// lines both end points. Used only by the thread that holds the owning window's lock.
#pragma once

#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/support/HostColor.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"

// Pixels to draw into: HOST_RGB32/HOST_RGBA32 (blue, green, red, alpha bytes) or HOST_CMAP8.
struct HostPixelTarget {
	uint8* bits { nullptr };
	int32 bytesPerRow { 0 };
	int32 width { 0 };
	int32 height { 0 };
	host_color_space space { HOST_NO_COLOR_SPACE };

	static HostPixelTarget ForBitmap(HostBitmap* bitmap);
	bool IsValid() const { return bits != nullptr && width > 0 && height > 0; }
};

class HostPainter {
public:
	HostPainter();

	// Binding: `offset` moves the view's coordinates into the target's; `clip` (target
	// coordinates) bounds every pixel drawn. Unbound, drawing does nothing.
	void Bind(const HostPixelTarget& target, HostPoint offset, const HostRegion& clip);
	void Unbind();
	bool IsBound() const { return fTarget.IsValid(); }
	// The target area the last drawing calls touched since the binding (target coordinates).
	const HostRect& Touched() const { return fTouched; }
	void ResetTouched() { fTouched = HostRect(); }

	// State.
	void PushState();
	void PopState();
	void ResetState();
	void SetOrigin(HostPoint origin);
	HostPoint Origin() const { return fStates.back().origin; }
	// Narrows drawing to the region (view coordinates at the current origin); null removes the
	// constraint of the current state (those of pushed states remain).
	void ConstrainClippingRegion(const HostRegion* region);
	void SetHighColor(HostColor color) { fStates.back().high = color; }
	void SetLowColor(HostColor color) { fStates.back().low = color; }
	HostColor HighColor() const { return fStates.back().high; }
	HostColor LowColor() const { return fStates.back().low; }
	void SetDrawingMode(host_drawing_mode mode) { fStates.back().mode = mode; }
	host_drawing_mode DrawingMode() const { return fStates.back().mode; }
	void SetFont(const HostFont& font, uint32 mask = HOST_FONT_ALL) { fStates.back().font.SetTo(font, mask); }
	const HostFont& Font() const { return fStates.back().font; }
	void MovePenTo(HostPoint point) { fStates.back().pen = point; }
	HostPoint PenLocation() const { return fStates.back().pen; }
	void SetPenSize(float size) { fStates.back().penSize = size < 1 ? 1 : size; }
	float PenSize() const { return fStates.back().penSize; }

	// Fills the whole bound area with the colour, whatever the state says (the view colour's
	// erase before Draw).
	void Erase(HostColor color);

	// Drawing, in view coordinates.
	void FillRect(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	void StrokeRect(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	void InvertRect(HostRect rect);
	void StrokeLine(HostPoint from, HostPoint to, const host_pattern& pattern = HOST_SOLID_HIGH);
	void FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern = HOST_SOLID_HIGH);
	void StrokeTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern = HOST_SOLID_HIGH);
	void FillEllipse(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	// The source rectangle of the bitmap (its own coordinates) into the destination rectangle,
	// scaled by nearest pixel when the sizes differ.
	void DrawBitmap(const HostBitmap* bitmap, HostRect source, HostRect destination);
	void DrawBitmap(const HostBitmap* bitmap, HostPoint where);
	// The text in the font's encoding with the baseline's left end at `where`; moves the pen
	// past the text.
	void DrawString(const char* text, int32 length, HostPoint where);

	void BeginLineArray(int32 count);
	void AddLine(HostPoint from, HostPoint to, HostColor color);
	void EndLineArray();

private:
	struct State {
		HostPoint origin;        // total origin, view coordinates
		bool hasInherited { false };
		HostRegion inherited;    // clipping of pushed states, view base coordinates
		bool hasOwn { false };
		HostRegion own;          // this state's clipping, view base coordinates
		HostColor high { 0, 0, 0, 255 };
		HostColor low { 255, 255, 255, 255 };
		host_drawing_mode mode { HOST_OP_COPY };
		HostFont font { *host_plain_font };
		HostPoint pen;
		float penSize { 1 };
	};
	struct Line {
		HostPoint from;
		HostPoint to;
		HostColor color;
	};

	const std::vector<host_clipping_rect>& _Clip();
	void _Touch(const host_clipping_rect& r);
	int32 _X(float x) const;
	int32 _Y(float y) const;
	// A horizontal run of pixels, both ends inclusive, already in target coordinates.
	void _Span(int32 y, int32 x0, int32 x1, const host_pattern& pattern);
	void _Pixel(int32 x, int32 y, const host_pattern& pattern);
	void _Line(int32 x0, int32 y0, int32 x1, int32 y1, const host_pattern& pattern);
	void _FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern);
	uint32 _Encode(HostColor color) const;
	void _InvertPixel(uint8* pixel);
	void _DrawGlyphs(const HostPlacedGlyph* placed, size_t count, int32 advance, HostPoint where);

	std::vector<State> fStates;
	HostPixelTarget fTarget;
	HostPoint fOffset;
	HostRegion fBaseClip;
	std::vector<host_clipping_rect> fClip;
	host_clipping_rect fClipFrame { 0, 0, -1, -1 };
	bool fClipValid { false };
	HostRect fTouched;
	std::vector<Line> fLines;
	bool fInLineArray { false };
	std::vector<HostPlacedGlyph> fPlaced;  // a Latin-1 string's glyphs, reused
};
