// A set of pixels made of non-overlapping rectangles with whole-number edges (both edges
// inside, as for HostRect). Used for clipping and for a window's areas to redraw.
#pragma once

#include <vector>

#include "host/support/HostRect.h"
#include "host/kernel/HostStatus.h"

// A rectangle of whole pixels, edges inclusive; empty when right < left or bottom < top.
struct host_clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	bool IsValid() const { return left <= right && top <= bottom; }
	bool operator==(const host_clipping_rect&) const = default;
};

// The pixels a HostRect covers: each edge rounded to the nearest whole number.
host_clipping_rect host_pixel_rect(const HostRect& rect);
host_clipping_rect host_intersect(const host_clipping_rect& a, const host_clipping_rect& b);

class HostRegion {
public:
	HostRegion() = default;
	explicit HostRegion(const HostRect& rect);

	void Set(const HostRect& rect);
	void MakeEmpty();
	void Swap(HostRegion& other) { fRects.swap(other.fRects); }

	int32 CountRects() const { return static_cast<int32>(fRects.size()); }
	// The rectangle at the index; an invalid rectangle for an index out of range.
	HostRect RectAt(int32 index) const;
	// The smallest rectangle around the whole region; invalid when it is empty.
	HostRect Frame() const;
	bool IsEmpty() const { return fRects.empty(); }

	bool Contains(HostPoint point) const;
	bool Intersects(const HostRect& rect) const;

	void Include(const HostRect& rect);
	void Include(const HostRegion& region);
	void Exclude(const HostRect& rect);
	void IntersectWith(const HostRect& rect);
	void IntersectWith(const HostRegion& region);
	void OffsetBy(float dx, float dy);

	// Pixel-level access for the painter.
	const std::vector<host_clipping_rect>& ClippingRects() const { return fRects; }
	void Include(const host_clipping_rect& rect);
	void IntersectWith(const host_clipping_rect& rect);
	void OffsetBy(int32 dx, int32 dy);

private:
	void _Exclude(const host_clipping_rect& cut);
	void _AddMerged(host_clipping_rect rect);
	// Invariant: every rectangle valid, no two overlap.
	std::vector<host_clipping_rect> fRects;
};
