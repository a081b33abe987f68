// A rectangle in a view's coordinates. Both edges are inside it: (0, 0, 9, 9) covers 10 x 10
// pixels, and its Width() is right - left = 9. A rectangle is valid while left <= right and
// top <= bottom; an invalid one is empty and contains nothing.
#pragma once

#include "host/support/HostPoint.h"

class HostRect {
public:
	constexpr HostRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr HostRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr HostRect(HostPoint leftTop, HostPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	constexpr void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	constexpr HostPoint LeftTop() const { return { left, top }; }
	constexpr HostPoint RightBottom() const { return { right, bottom }; }
	constexpr HostPoint LeftBottom() const { return { left, bottom }; }
	constexpr HostPoint RightTop() const { return { right, top }; }

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// Width and height rounded up to whole numbers (still right - left, not a pixel count).
	constexpr int IntegerWidth() const { return static_cast<int>(__builtin_ceilf(right - left)); }
	constexpr int IntegerHeight() const { return static_cast<int>(__builtin_ceilf(bottom - top)); }

	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr bool Contains(HostPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	constexpr bool Contains(const HostRect& r) const
	{
		return IsValid() && r.IsValid() && r.left >= left && r.right <= right && r.top >= top
			&& r.bottom <= bottom;
	}
	constexpr bool Intersects(const HostRect& r) const
	{
		return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
			&& r.bottom >= top;
	}

	// The common part; invalid when the two do not meet.
	constexpr HostRect operator&(const HostRect& r) const
	{
		return { left > r.left ? left : r.left, top > r.top ? top : r.top,
			right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom };
	}
	// The smallest rectangle holding both; an invalid operand adds nothing.
	constexpr HostRect operator|(const HostRect& r) const
	{
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return { left < r.left ? left : r.left, top < r.top ? top : r.top,
			right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom };
	}
	constexpr HostRect& operator&=(const HostRect& r) { return *this = *this & r; }
	constexpr HostRect& operator|=(const HostRect& r) { return *this = *this | r; }

	// Moves each edge inwards by dx and dy (outwards for negative values).
	constexpr HostRect& InsetBy(float dx, float dy)
	{
		left += dx; right -= dx; top += dy; bottom -= dy;
		return *this;
	}
	constexpr HostRect& InsetBy(HostPoint d) { return InsetBy(d.x, d.y); }
	constexpr HostRect InsetByCopy(float dx, float dy) const { HostRect r = *this; return r.InsetBy(dx, dy); }

	constexpr HostRect& OffsetBy(float dx, float dy)
	{
		left += dx; right += dx; top += dy; bottom += dy;
		return *this;
	}
	constexpr HostRect& OffsetBy(HostPoint d) { return OffsetBy(d.x, d.y); }
	constexpr HostRect OffsetByCopy(float dx, float dy) const { HostRect r = *this; return r.OffsetBy(dx, dy); }
	constexpr HostRect OffsetByCopy(HostPoint d) const { return OffsetByCopy(d.x, d.y); }

	// Moves the left-top corner to the point, keeping the size.
	constexpr HostRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	constexpr HostRect& OffsetTo(HostPoint p) { return OffsetTo(p.x, p.y); }
	constexpr HostRect OffsetToCopy(float x, float y) const { HostRect r = *this; return r.OffsetTo(x, y); }
	constexpr HostRect OffsetToCopy(HostPoint p) const { return OffsetToCopy(p.x, p.y); }

	constexpr bool operator==(const HostRect&) const = default;

	float left;
	float top;
	float right;
	float bottom;
};
