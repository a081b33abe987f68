/*
 * Draws shapes, bitmaps and text straight into a bitmap's pixel memory, either 8-bit colour-map
 * indexes or 32-bit pixels. Bind attaches a target with a whole-pixel offset and a base clipping
 * region. A stack of states carries the origin, clipping, colours, drawing mode and font, and the
 * bottom state is never removed. Shapes turn into horizontal runs through _Span, which clips them
 * against the rectangles that _Clip caches until a state, origin or binding change clears
 * fClipValid. Bitmaps and glyphs clip themselves rectangle by rectangle, and every drawn area is
 * added to fTouched.
 */
#include "host/interface/HostPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/interface/HostScreen.h"

namespace {

// The 32-bit value written for a transparent colour. Its alpha byte is zero, which DrawBitmap
// relies on when it recognises transparent pixels in a 32-bit source.
constexpr uint32 kTransparentValue = 0x00777473;

// Rounds half up through floor(v + 0.5), so 2.5 gives 3 and -2.5 gives -2. Values are clamped to
// ±2^28 first so the cast cannot overflow and later offset sums stay within int32.
int32 Round(float value)
{
	constexpr float kLimit = 1 << 28;
	// The comparison is false only for NaN, which is drawn at 0.
	if (!(value == value))
		return 0;
	return static_cast<int32>(std::floor(std::clamp(value, -kLimit, kLimit) + 0.5f));
}

// Row y & 7 of the 8×8 pattern, read from its top bit: x = 9 gives column 1, which is bit 6.
bool PatternBit(const host_pattern& pattern, int32 x, int32 y)
{
	return (pattern.data[y & 7] >> (7 - (x & 7))) & 1;
}

// A pattern whose rows are all 0xff sets every bit, which lets _Span fill whole runs at once.
bool IsSolidHigh(const host_pattern& pattern)
{
	for (uint8 row : pattern.data) {
		if (row != 0xff)
			return false;
	}
	return true;
}

// Reverses the packing used by _Encode: red from bits 16–23, green from 8–15, blue from 0–7 and
// alpha from 24–31.
HostColor DecodeRgb(uint32 value)
{
	return { static_cast<uint8>(value >> 16), static_cast<uint8>(value >> 8), static_cast<uint8>(value),
		static_cast<uint8>(value >> 24) };
}

} // namespace

// A null or invalid bitmap, one without bits, or any colour space other than CMAP8, RGB32 or
// RGBA32 gives a default target with no bits.
HostPixelTarget HostPixelTarget::ForBitmap(HostBitmap* bitmap)
{
	HostPixelTarget target;
	if (bitmap == nullptr || !bitmap->IsValid() || bitmap->Bits() == nullptr)
		return target;
	host_color_space space = bitmap->ColorSpace();
	if (space != HOST_CMAP8 && space != HOST_RGB32 && space != HOST_RGBA32)
		return target;
	target.bits = static_cast<uint8*>(bitmap->Bits());
	target.bytesPerRow = bitmap->BytesPerRow();
	target.width = bitmap->PixelWidth();
	target.height = bitmap->PixelHeight();
	target.space = space;
	return target;
}

HostPainter::HostPainter()
{
	// The bottom state, which PopState and ResetState both keep.
	fStates.emplace_back();
}

void HostPainter::Bind(const HostPixelTarget& target, HostPoint offset, const HostRegion& clip)
{
	fTarget = target;
	// The offset is rounded to whole pixels so that _X/_Y and the integer offsets in _Clip agree.
	fOffset = { float(Round(offset.x)), float(Round(offset.y)) };
	fBaseClip = clip;
	fClipValid = false;
	// fTouched collects the area drawn since this bind.
	fTouched = HostRect();
}

void HostPainter::Unbind()
{
	fTarget = HostPixelTarget();
	fClipValid = false;
}

void HostPainter::PushState()
{
	// The new state copies the top one and folds its own clipping into the inherited one, so
	// nested states can only narrow the clipping. The effective clip is unchanged by the push,
	// which is why the cache stays valid.
	State next = fStates.back();
	if (next.hasOwn) {
		if (next.hasInherited)
			next.inherited.IntersectWith(next.own);
		else
			next.inherited = next.own;
		next.hasInherited = true;
	}
	next.hasOwn = false;
	next.own.MakeEmpty();
	fStates.push_back(std::move(next));
}

void HostPainter::PopState()
{
	// The bottom state stays: an unmatched pop is ignored rather than leaving no state.
	if (fStates.size() > 1) {
		fStates.pop_back();
		fClipValid = false;
	}
}

void HostPainter::ResetState()
{
	fStates.clear();
	fStates.emplace_back();
	fClipValid = false;
}

void HostPainter::SetOrigin(HostPoint origin)
{
	if (!std::isfinite(origin.x) || !std::isfinite(origin.y))
		return;
	// Origins of pushed states add up.
	HostPoint base;
	// The origin is relative to the state below, whose origin already includes its own parents.
	// For example, a parent at (10,5) with SetOrigin(3,3) gives (13,8).
	if (fStates.size() > 1)
		base = fStates[fStates.size() - 2].origin;
	fStates.back().origin = base + origin;
	fClipValid = false;
}

void HostPainter::ConstrainClippingRegion(const HostRegion* region)
{
	State& state = fStates.back();
	if (region == nullptr) {
		state.hasOwn = false;
		state.own.MakeEmpty();
	} else {
		state.hasOwn = true;
		state.own = *region;
		// The region is given in local coordinates and shifted by the origin at the time of the
		// call. A later SetOrigin does not move it.
		state.own.OffsetBy(state.origin.x, state.origin.y);
	}
	fClipValid = false;
}

const std::vector<host_clipping_rect>& HostPainter::_Clip()
{
	// The cache holds the base clip limited to the target bounds, intersected with the inherited
	// and own regions after the bind offset is applied. It also keeps the bounding frame of the
	// result.
	if (fClipValid)
		return fClip;
	HostRegion clip = fBaseClip;
	clip.IntersectWith(host_clipping_rect { 0, 0, fTarget.width - 1, fTarget.height - 1 });
	const State& state = fStates.back();
	int32 dx = static_cast<int32>(fOffset.x);
	int32 dy = static_cast<int32>(fOffset.y);
	if (state.hasInherited) {
		HostRegion inherited = state.inherited;
		inherited.OffsetBy(dx, dy);
		clip.IntersectWith(inherited);
	}
	if (state.hasOwn) {
		HostRegion own = state.own;
		own.OffsetBy(dx, dy);
		clip.IntersectWith(own);
	}
	fClip = clip.ClippingRects();
	// The frame starts invalid so the first rectangle seeds it. With an empty clip it stays at top
	// 0 and bottom -1, so every row misses the check in _Span.
	fClipFrame = { 0, 0, -1, -1 };
	for (const host_clipping_rect& r : fClip) {
		fClipFrame = fClipFrame.IsValid()
			? host_clipping_rect { std::min(fClipFrame.left, r.left), std::min(fClipFrame.top, r.top),
				std::max(fClipFrame.right, r.right), std::max(fClipFrame.bottom, r.bottom) }
			: r;
	}
	fClipValid = true;
	return fClip;
}

void HostPainter::_Touch(const host_clipping_rect& r)
{
	// The rectangle is limited to the target before it joins fTouched.
	host_clipping_rect bounded = host_intersect(r, { 0, 0, fTarget.width - 1, fTarget.height - 1 });
	if (bounded.IsValid())
		fTouched = fTouched | HostRect(bounded.left, bounded.top, bounded.right, bounded.bottom);
}

int32 HostPainter::_X(float x) const
{
	// Converts a local x to a target column by adding the state origin and the bind offset, then
	// rounding.
	return Round(x + fStates.back().origin.x + fOffset.x);
}

int32 HostPainter::_Y(float y) const
{
	return Round(y + fStates.back().origin.y + fOffset.y);
}

uint32 HostPainter::_Encode(HostColor color) const
{
	// On an 8-bit target a transparent colour is mapped to the 32-bit transparent constant before
	// the nearest index is looked up. On a 32-bit target alpha is 0xff with red, green and blue
	// packed below it.
	if (fTarget.space == HOST_CMAP8)
		return HostScreen().IndexForColor(host_is_transparent(color) ? HOST_TRANSPARENT_32_BIT : color);
	if (host_is_transparent(color))
		return kTransparentValue;
	return 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
}

void HostPainter::_InvertPixel(uint8* pixel)
{
	if (fTarget.space == HOST_CMAP8) {
		// An 8-bit pixel becomes the index nearest to the complement of its map colour. A 32-bit
		// pixel has its three colour bytes flipped while its alpha byte is kept.
		HostColor c = host_system_colors().color_list[*pixel];
		*pixel = HostScreen().IndexForColor(static_cast<uint8>(255 - c.red),
			static_cast<uint8>(255 - c.green), static_cast<uint8>(255 - c.blue));
	} else {
		uint32 value;
		std::memcpy(&value, pixel, 4);
		value ^= 0x00ffffffu;
		std::memcpy(pixel, &value, 4);
	}
}

void HostPainter::_Span(int32 y, int32 x0, int32 x1, const host_pattern& pattern)
{
	// Draws columns x0..x1 on row y, both ends included. The clip frame lies inside the target, so
	// rows and columns outside it never reach pixel memory.
	if (!IsBound() || x0 > x1)
		return;
	// Most calls of a clipped shape miss the clipping entirely: leave before any other work.
	const auto& clipRects = _Clip();
	if (y < fClipFrame.top || y > fClipFrame.bottom || x1 < fClipFrame.left || x0 > fClipFrame.right)
		return;
	const State& state = fStates.back();
	const bool eightBit = fTarget.space == HOST_CMAP8;
	const bool solid = IsSolidHigh(pattern);
	const bool highTransparent = host_is_transparent(state.high);
	// In OVER mode every set bit would write transparent and unset bits are skipped, so nothing
	// would change.
	if (state.mode == HOST_OP_OVER && highTransparent)
		return;
	const uint32 high = _Encode(state.high);
	// The low colour is needed only when COPY writes unset bits.
	const uint32 low = state.mode == HOST_OP_COPY ? _Encode(state.low) : 0;
	// Patterns line up with the view's own pixels, not the target's: a view draws the same
	// wherever it lies.
	const int32 px = -static_cast<int32>(fOffset.x);
	// Pattern coordinates come from view pixels. With an offset.x of 5, target column 7 reads
	// pattern column 2.
	const int32 py = y - static_cast<int32>(fOffset.y);
	bool touched = false;
	for (const host_clipping_rect& clip : clipRects) {
		if (y < clip.top || y > clip.bottom)
			continue;
		int32 a = std::max(x0, clip.left);
		int32 b = std::min(x1, clip.right);
		if (a > b)
			continue;
		touched = true;
		uint8* row = fTarget.bits + static_cast<ptrdiff_t>(y) * fTarget.bytesPerRow;
		if (state.mode == HOST_OP_INVERT) {
			for (int32 x = a; x <= b; x++) {
				if (PatternBit(pattern, x + px, py))
					_InvertPixel(row + (eightBit ? x : x * 4));
			}
			continue;
		}
		// In a solid pattern every bit picks the high colour, so the run becomes a block fill.
		if (solid) {
			if (eightBit)
				std::memset(row + a, static_cast<uint8>(high), b - a + 1);
			else
				std::fill_n(reinterpret_cast<uint32*>(row) + a, b - a + 1, high);
			continue;
		}
		for (int32 x = a; x <= b; x++) {
			bool bit = PatternBit(pattern, x + px, py);
			if (!bit && state.mode == HOST_OP_OVER)
				continue;
			uint32 value = bit ? high : low;
			if (eightBit)
				row[x] = static_cast<uint8>(value);
			else
				reinterpret_cast<uint32*>(row)[x] = value;
		}
	}
	// Once any part is drawn, the whole requested run, limited to the target, is recorded.
	if (touched)
		_Touch({ x0, y, x1, y });
}

void HostPainter::_Pixel(int32 x, int32 y, const host_pattern& pattern)
{
	_Span(y, x, x, pattern);
}

// Fills the base clip inside the target with the colour. It ignores the state's origin, clipping,
// mode and pattern.
void HostPainter::Erase(HostColor color)
{
	if (!IsBound())
		return;
	const uint32 value = _Encode(color);
	HostRegion area = fBaseClip;
	area.IntersectWith(host_clipping_rect { 0, 0, fTarget.width - 1, fTarget.height - 1 });
	for (const host_clipping_rect& r : area.ClippingRects()) {
		for (int32 y = r.top; y <= r.bottom; y++) {
			uint8* row = fTarget.bits + static_cast<ptrdiff_t>(y) * fTarget.bytesPerRow;
			if (fTarget.space == HOST_CMAP8)
				std::memset(row + r.left, static_cast<uint8>(value), r.right - r.left + 1);
			else
				std::fill_n(reinterpret_cast<uint32*>(row) + r.left, r.right - r.left + 1, value);
		}
		_Touch(r);
	}
}

void HostPainter::FillRect(HostRect rect, const host_pattern& pattern)
{
	if (!IsBound() || !rect.IsValid())
		return;
	int32 left = _X(rect.left), right = _X(rect.right);
	// Rows are clamped to the target before the loop, so a huge rectangle costs at most the
	// target's height. _Span clamps the columns.
	int32 top = std::max(_Y(rect.top), 0), bottom = std::min(_Y(rect.bottom), fTarget.height - 1);
	for (int32 y = top; y <= bottom; y++)
		_Span(y, left, right, pattern);
}

void HostPainter::StrokeRect(HostRect rect, const host_pattern& pattern)
{
	if (!IsBound() || !rect.IsValid())
		return;
	int32 left = _X(rect.left), right = _X(rect.right);
	int32 top = _Y(rect.top), bottom = _Y(rect.bottom);
	// A one-row rectangle draws its row once. The side loop covers only the rows between top and
	// bottom, clamped to the target, and a one-column rectangle draws each side pixel once.
	_Span(top, left, right, pattern);
	if (bottom != top)
		_Span(bottom, left, right, pattern);
	for (int32 y = std::max(top + 1, 0); y < std::min(bottom, fTarget.height); y++) {
		_Pixel(left, y, pattern);
		if (right != left)
			_Pixel(right, y, pattern);
	}
}

void HostPainter::InvertRect(HostRect rect)
{
	// Inverts every pixel in the rectangle with a solid fill in INVERT mode, then puts the
	// previous mode back.
	host_drawing_mode mode = DrawingMode();
	SetDrawingMode(HOST_OP_INVERT);
	FillRect(rect, HOST_SOLID_HIGH);
	SetDrawingMode(mode);
}

void HostPainter::_Line(int32 x0, int32 y0, int32 x1, int32 y1, const host_pattern& pattern)
{
	if (y0 == y1) {
		_Span(y0, std::min(x0, x1), std::max(x0, x1), pattern);
		return;
	}
	// Bresenham, both end points included. Lines far outside the target are clipped to the
	// target's rows first so a huge coordinate cannot make the loop long.
	int64 dx = std::abs(int64(x1) - x0), dy = -std::abs(int64(y1) - y0);
	int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	// The threshold is 4·(width+height)+16. On a 100×50 target a 1000-pixel line is above the
	// threshold of 616, so it is sampled as 601 evenly spaced points.
	if (std::max<int64>(dx, -dy) > 4 * int64(fTarget.width + fTarget.height) + 16) {
		// Sample the long line at the target's scale instead.
		int32 steps = 4 * (fTarget.width + fTarget.height);
		for (int32 i = 0; i <= steps; i++) {
			double t = double(i) / steps;
			_Pixel(int32(std::lround(x0 + (double(x1) - x0) * t)), int32(std::lround(y0 + (double(y1) - y0) * t)),
				pattern);
		}
		return;
	}
	// Bresenham with one error term: dx is positive and dy is negative. int64 keeps 2·error exact
	// for rounded coordinates up to ±2^28.
	int64 error = dx + dy;
	int32 x = x0, y = y0;
	for (;;) {
		_Pixel(x, y, pattern);
		if (x == x1 && y == y1)
			break;
		int64 e2 = 2 * error;
		if (e2 >= dy) {
			error += dy;
			x += sx;
		}
		if (e2 <= dx) {
			error += dx;
			y += sy;
		}
	}
}

void HostPainter::StrokeLine(HostPoint from, HostPoint to, const host_pattern& pattern)
{
	if (IsBound())
		_Line(_X(from.x), _Y(from.y), _X(to.x), _Y(to.y), pattern);
	// The pen moves even when nothing is bound.
	MovePenTo(to);
}

void HostPainter::_FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern)
{
	// Target coordinates, rounded to pixel centres like every other shape.
	HostPoint p[3] = { { float(_X(a.x)), float(_Y(a.y)) }, { float(_X(b.x)), float(_Y(b.y)) },
		{ float(_X(c.x)), float(_Y(c.y)) } };
	// Scanline fill: each row meets the three edges, and a horizontal edge lying on the row adds
	// both of its ends. Rows are limited to the target.
	int32 top = int32(std::min({ p[0].y, p[1].y, p[2].y }));
	int32 bottom = int32(std::max({ p[0].y, p[1].y, p[2].y }));
	top = std::max(top, 0);
	bottom = std::min(bottom, fTarget.height - 1);
	for (int32 y = top; y <= bottom; y++) {
		float minX = 1e30f, maxX = -1e30f;
		for (int i = 0; i < 3; i++) {
			HostPoint u = p[i], v = p[(i + 1) % 3];
			if ((y < std::min(u.y, v.y)) || (y > std::max(u.y, v.y)))
				continue;
			if (u.y == v.y) {
				minX = std::min({ minX, u.x, v.x });
				maxX = std::max({ maxX, u.x, v.x });
				continue;
			}
			float x = u.x + (y - u.y) * (v.x - u.x) / (v.y - u.y);
			minX = std::min(minX, x);
			maxX = std::max(maxX, x);
		}
		if (minX <= maxX)
			_Span(y, int32(std::ceil(minX - 0.001f)), int32(std::floor(maxX + 0.001f)), pattern);
	}
}

void HostPainter::FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern)
{
	if (!IsBound())
		return;
	_FillTriangle(a, b, c, pattern);
	// The edges belong to the triangle, so thin and slanted ones stay closed.
	_Line(_X(a.x), _Y(a.y), _X(b.x), _Y(b.y), pattern);
	_Line(_X(b.x), _Y(b.y), _X(c.x), _Y(c.y), pattern);
	_Line(_X(c.x), _Y(c.y), _X(a.x), _Y(a.y), pattern);
}

void HostPainter::StrokeTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern)
{
	if (!IsBound())
		return;
	_Line(_X(a.x), _Y(a.y), _X(b.x), _Y(b.y), pattern);
	_Line(_X(b.x), _Y(b.y), _X(c.x), _Y(c.y), pattern);
	_Line(_X(c.x), _Y(c.y), _X(a.x), _Y(a.y), pattern);
}

// For rect columns 0..4 the centre is 2 and rx is 2.5. The middle row spans ceil(-0.5)=0 to
// floor(4.5)=4, and the top row (d = -0.8, half 1.5) spans 1..3.
void HostPainter::FillEllipse(HostRect rect, const host_pattern& pattern)
{
	if (!IsBound() || !rect.IsValid())
		return;
	float left = float(_X(rect.left)), right = float(_X(rect.right));
	int32 top = _Y(rect.top), bottom = _Y(rect.bottom);
	float cx = (left + right) / 2, cy = (top + bottom) / 2.0f;
	float rx = (right - left) / 2 + 0.5f, ry = (bottom - top) / 2.0f + 0.5f;
	for (int32 y = std::max(top, 0); y <= std::min(bottom, fTarget.height - 1); y++) {
		float d = (y - cy) / ry;
		float half = rx * std::sqrt(std::max(0.0f, 1 - d * d));
		_Span(y, int32(std::ceil(cx - half)), int32(std::floor(cx + half)), pattern);
	}
}

void HostPainter::DrawBitmap(const HostBitmap* bitmap, HostPoint where)
{
	if (bitmap == nullptr)
		return;
	// The whole bitmap is drawn at its own size with its top-left corner at where.
	HostRect bounds = bitmap->Bounds();
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void HostPainter::DrawBitmap(const HostBitmap* bitmap, HostRect source, HostRect destination)
{
	if (!IsBound() || bitmap == nullptr || !bitmap->IsValid() || bitmap->Bits() == nullptr
		|| !source.IsValid() || !destination.IsValid())
		return;
	const host_color_space sourceSpace = bitmap->ColorSpace();
	const bool sourceEightBit = sourceSpace == HOST_CMAP8;
	if (!sourceEightBit && sourceSpace != HOST_RGB32 && sourceSpace != HOST_RGBA32)
		return;
	const HostRect bounds = bitmap->Bounds();
	// Source sizes are inclusive and measured from the bitmap's bounds. The source rectangle is
	// not clamped here: out-of-range source pixels are skipped one by one below.
	const int32 sx0 = Round(source.left - bounds.left), sy0 = Round(source.top - bounds.top);
	const int32 sw = Round(source.right - bounds.left) - sx0 + 1;
	const int32 sh = Round(source.bottom - bounds.top) - sy0 + 1;
	const int32 dx0 = _X(destination.left), dy0 = _Y(destination.top);
	const int32 dw = _X(destination.right) - dx0 + 1, dh = _Y(destination.bottom) - dy0 + 1;
	if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
		return;

	const State& state = fStates.back();
	const bool eightBit = fTarget.space == HOST_CMAP8;
	const uint8* sourceBits = static_cast<const uint8*>(bitmap->Bits());
	const int32 sourceRow = bitmap->BytesPerRow();
	const int32 sourceWidth = bitmap->PixelWidth(), sourceHeight = bitmap->PixelHeight();

	// Colour-map entries in the target's encoding: an 8-bit target keeps the index, a 32-bit
	// one takes the map's colours, encoded once for every call (the map is constant).
	static const std::array<uint32, 256> kIdentity = [] {
		std::array<uint32, 256> values {};
		for (int i = 0; i < 256; i++)
			values[i] = uint32(i);
		return values;
	}();
	static const std::array<uint32, 256> kMapColors = [] {
		std::array<uint32, 256> values {};
		const host_color_map& map = host_system_colors();
		for (int i = 0; i < 256; i++) {
			const HostColor& color = map.color_list[i];
			values[i] = host_is_transparent(color) ? kTransparentValue
				: 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
		}
		return values;
	}();
	const uint32* mapValues = eightBit ? kIdentity.data() : kMapColors.data();
	const bool over = state.mode == HOST_OP_OVER;
	const bool invert = state.mode == HOST_OP_INVERT;

	for (const host_clipping_rect& clip : _Clip()) {
		host_clipping_rect area = host_intersect(clip, { dx0, dy0, dx0 + dw - 1, dy0 + dh - 1 });
		if (!area.IsValid())
			continue;
		bool any = false;
		for (int32 y = area.top; y <= area.bottom; y++) {
			// Nearest-neighbour scaling uses int64 products. With sh 4 and dh 8, each source row
			// fills two target rows.
			int32 sy = sy0 + int32((int64(y - dy0) * sh) / dh);
			if (sy < 0 || sy >= sourceHeight)
				continue;
			const uint8* sourceLine = sourceBits + static_cast<ptrdiff_t>(sy) * sourceRow;
			uint8* targetLine = fTarget.bits + static_cast<ptrdiff_t>(y) * fTarget.bytesPerRow;
			for (int32 x = area.left; x <= area.right; x++) {
				int32 sx = sx0 + int32((int64(x - dx0) * sw) / dw);
				if (sx < 0 || sx >= sourceWidth)
					continue;
				uint32 value;
				bool transparent;
				if (sourceEightBit) {
					uint8 index = sourceLine[sx];
					transparent = index == HOST_TRANSPARENT_8_BIT;
					value = mapValues[index];
				} else {
					std::memcpy(&value, sourceLine + sx * 4, 4);
					uint32 alpha = value >> 24;
					// An RGBA32 source is transparent wherever alpha is 0. An RGB32 source is
					// transparent only where alpha is 0 and the colour bits equal the transparent
					// constant.
					transparent = (alpha == 0 && ((value & 0xffffff) == kTransparentValue || sourceSpace == HOST_RGBA32));
					if (eightBit)
						value = transparent ? HOST_TRANSPARENT_8_BIT : HostScreen().IndexForColor(DecodeRgb(value));
				}
				// Transparent pixels are skipped in OVER and INVERT. COPY writes them: an 8-bit
				// target gets the transparent index, and a 32-bit target gets the raw value.
				if (transparent && (over || invert))
					continue;
				any = true;
				if (invert) {
					_InvertPixel(targetLine + (eightBit ? x : x * 4));
				} else if (eightBit) {
					targetLine[x] = static_cast<uint8>(value);
				} else {
					std::memcpy(targetLine + x * 4, &value, 4);
				}
			}
		}
		if (any)
			_Touch(area);
	}
}

void HostPainter::DrawString(const char* text, int32 length, HostPoint where)
{
	// length counts bytes. Null or empty text only moves the pen.
	if (text == nullptr || length <= 0) {
		MovePenTo(where);
		return;
	}
	const State& state = fStates.back();
	// Shaped text brings its own glyph placement and total advance.
	if (state.font.NeedsShaping(text, length)) {
		HostShapedText shaped;
		state.font.Shape(text, length, &shaped);
		_DrawGlyphs(shaped.glyphs.data(), shaped.glyphs.size(), shaped.advance, where);
		return;
	}
	// Latin-1 text: one glyph of the font's table per byte.
	const HostGlyphSet& glyphs = state.font.Glyphs();
	// The member vector is reused so that repeated calls do not allocate.
	std::vector<HostPlacedGlyph>& placed = fPlaced;
	placed.clear();
	int32 pen = 0;
	for (int32 i = 0; i < length; i++) {
		const HostGlyph& glyph = glyphs.glyphs[static_cast<uint8>(text[i])];
		placed.push_back({ &glyph, glyphs.coverage.data() + glyph.offset, pen, 0, i });
		pen += glyph.advance;
	}
	_DrawGlyphs(placed.data(), placed.size(), pen, where);
}

// Each glyph's box is set from the pen plus its placed offset, with its top at the baseline minus
// glyph.top. Drawing modes other than INVERT are treated alike, and the pen moves by the advance
// even when nothing is drawn.
void HostPainter::_DrawGlyphs(const HostPlacedGlyph* placed, size_t count, int32 advance, HostPoint where)
{
	const State& state = fStates.back();
	HostPoint end(where.x + advance, where.y);
	if (!IsBound() || (state.mode != HOST_OP_INVERT && host_is_transparent(state.high))) {
		MovePenTo(end);
		return;
	}
	const bool eightBit = fTarget.space == HOST_CMAP8;
	const bool invert = state.mode == HOST_OP_INVERT;
	const uint32 highIndex = eightBit ? _Encode(state.high) : 0;
	const HostColor high = state.high;
	const int32 baseline = _Y(where.y);
	const int32 start = _X(where.x);
	const auto& clipRects = _Clip();
	for (size_t i = 0; i < count; i++) {
		const HostGlyph& glyph = *placed[i].glyph;
		if (glyph.width <= 0 || glyph.height <= 0)
			continue;
		const int32 pen = start + placed[i].x;
		const int32 top = baseline + placed[i].y - glyph.top;
		const host_clipping_rect box { pen + glyph.left, top, pen + glyph.left + glyph.width - 1,
			top + glyph.height - 1 };
		for (const host_clipping_rect& clip : clipRects) {
			host_clipping_rect area = host_intersect(clip, box);
			if (!area.IsValid())
				continue;
			// The whole intersected box is recorded, including pixels whose coverage is zero.
			_Touch(area);
			for (int32 y = area.top; y <= area.bottom; y++) {
				const uint8* coverage = placed[i].coverage + static_cast<size_t>(y - box.top) * glyph.width;
				uint8* line = fTarget.bits + static_cast<ptrdiff_t>(y) * fTarget.bytesPerRow;
				for (int32 x = area.left; x <= area.right; x++) {
					uint32 c = coverage[x - box.left];
					if (c == 0)
						continue;
					if (invert) {
						// 8-bit and INVERT drawing has no blending, so coverage of 128 or more
						// counts as set.
						if (c >= 128)
							_InvertPixel(line + (eightBit ? x : x * 4));
					} else if (eightBit) {
						if (c >= 128)
							line[x] = static_cast<uint8>(highIndex);
					} else {
						uint8* p = line + x * 4;
						// 32-bit pixels blend toward the high colour by coverage/255, with blue,
						// green and red in bytes 0, 1 and 2. For example, 0 toward 255 at coverage
						// 128 gives 128.
						p[0] = static_cast<uint8>(p[0] + ((int32(high.blue) - p[0]) * int32(c)) / 255);
						p[1] = static_cast<uint8>(p[1] + ((int32(high.green) - p[1]) * int32(c)) / 255);
						p[2] = static_cast<uint8>(p[2] + ((int32(high.red) - p[2]) * int32(c)) / 255);
						p[3] = 0xff;
					}
				}
			}
		}
	}
	MovePenTo(end);
}

void HostPainter::BeginLineArray(int32 count)
{
	fLines.clear();
	// Only counts from 1 to 65535 reserve space up front, so a huge count cannot force a large
	// allocation.
	if (count > 0 && count < 1 << 16)
		fLines.reserve(count);
	fInLineArray = true;
}

void HostPainter::AddLine(HostPoint from, HostPoint to, HostColor color)
{
	// Lines added outside a batch are drawn at once, as a batch of one.
	if (!fInLineArray) {
		// Draws the line at once in the given colour, then restores the high colour.
		HostColor high = HighColor();
		SetHighColor(color);
		StrokeLine(from, to);
		SetHighColor(high);
		return;
	}
	fLines.push_back({ from, to, color });
}

void HostPainter::EndLineArray()
{
	// Each line is drawn solid in its own colour, and the high colour is restored afterwards. When
	// nothing is bound the list is still emptied. Unlike StrokeLine, this does not move the pen.
	fInLineArray = false;
	HostColor high = HighColor();
	for (const Line& line : fLines) {
		SetHighColor(line.color);
		if (IsBound())
			_Line(_X(line.from.x), _Y(line.from.y), _X(line.to.x), _Y(line.to.y), HOST_SOLID_HIGH);
	}
	SetHighColor(high);
	fLines.clear();
}
