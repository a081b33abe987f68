/*
 * Keeps a set of pixels as a list of disjoint rectangles and edits it with rectangle arithmetic.
 * Float rectangles become whole pixels through host_pixel_rect, which rounds each edge, and every
 * edit then works on host_clipping_rect values. Subtract splits one rectangle around another into
 * at most four disjoint bands; both Include and Exclude are built on it, so neither ever creates
 * overlap. Include also joins pieces that share a whole side through _AddMerged, which keeps the
 * list short. The order of rectangles in the list is not kept across edits.
 */
#include "host/interface/HostRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32 RoundEdge(float value)
{
	// Rectangles far off any surface clamp rather than overflow.
	constexpr float kLimit = 1 << 28;
	// NaN is the only value unequal to itself; it becomes 0.
	if (!(value == value))
		return 0;
	value = std::clamp(value, -kLimit, kLimit);
	// Halves round up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
	return static_cast<int32>(std::floor(value + 0.5f));
}

// The parts of r outside cut, appended to out (at most four).
void Subtract(const host_clipping_rect& r, const host_clipping_rect& cut,
	std::vector<host_clipping_rect>& out)
{
	host_clipping_rect common = host_intersect(r, cut);
	if (!common.IsValid()) {
		out.push_back(r);
		return;
	}
	// The top and bottom bands take r's full width, and the side bands only the rows of the
	// overlap, so the pieces never overlap. Example: r {0,0,9,9} minus cut {3,3,5,5} gives
	// {0,0,9,2}, {0,6,9,9}, {0,3,2,5} and {6,3,9,5}.
	if (r.top < common.top)
		out.push_back({ r.left, r.top, r.right, common.top - 1 });
	if (common.bottom < r.bottom)
		out.push_back({ r.left, common.bottom + 1, r.right, r.bottom });
	if (r.left < common.left)
		out.push_back({ r.left, common.top, common.left - 1, common.bottom });
	if (common.right < r.right)
		out.push_back({ common.right + 1, common.top, r.right, common.bottom });
}

} // namespace

host_clipping_rect host_pixel_rect(const HostRect& rect)
{
	// An invalid rectangle maps to the empty {0,0,-1,-1}. That makes Intersects false and
	// IntersectWith empty the region.
	if (!rect.IsValid())
		return { 0, 0, -1, -1 };
	return { RoundEdge(rect.left), RoundEdge(rect.top), RoundEdge(rect.right), RoundEdge(rect.bottom) };
}

host_clipping_rect host_intersect(const host_clipping_rect& a, const host_clipping_rect& b)
{
	// The result is invalid when a and b do not meet, and callers test it with IsValid.
	return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom) };
}

HostRegion::HostRegion(const HostRect& rect)
{
	Set(rect);
}

void HostRegion::Set(const HostRect& rect)
{
	fRects.clear();
	Include(rect);
}

void HostRegion::MakeEmpty()
{
	fRects.clear();
}

HostRect HostRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= CountRects())
		return HostRect();
	const host_clipping_rect& r = fRects[index];
	return HostRect(r.left, r.top, r.right, r.bottom);
}

HostRect HostRegion::Frame() const
{
	HostRect frame;
	for (int32 i = 0; i < CountRects(); i++)
		frame = frame | RectAt(i);
	return frame;
}

bool HostRegion::Contains(HostPoint point) const
{
	// The point is rounded to its nearest pixel centre, as the rectangle edges are.
	int32 x = RoundEdge(point.x);
	int32 y = RoundEdge(point.y);
	for (const host_clipping_rect& r : fRects) {
		if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
			return true;
	}
	return false;
}

bool HostRegion::Intersects(const HostRect& rect) const
{
	host_clipping_rect pixels = host_pixel_rect(rect);
	for (const host_clipping_rect& r : fRects) {
		if (host_intersect(r, pixels).IsValid())
			return true;
	}
	return false;
}

void HostRegion::Include(const HostRect& rect)
{
	Include(host_pixel_rect(rect));
}

void HostRegion::Include(const host_clipping_rect& rect)
{
	if (!rect.IsValid())
		return;
	// Rectangles the new one covers go: it replaces them whole.
	std::erase_if(fRects, [&](const host_clipping_rect& r) {
		return r.left >= rect.left && r.right <= rect.right && r.top >= rect.top && r.bottom <= rect.bottom;
	});
	// Add only the parts of the new rectangle not yet covered, so rectangles never overlap.
	std::vector<host_clipping_rect> pieces { rect };
	std::vector<host_clipping_rect> next;
	// Each existing rectangle cuts away its share of the remaining pieces. When nothing is left,
	// the rectangle was already fully covered and the region stays as it was.
	for (const host_clipping_rect& existing : fRects) {
		if (pieces.empty())
			return;
		next.clear();
		for (const host_clipping_rect& piece : pieces)
			Subtract(piece, existing, next);
		pieces.swap(next);
	}
	for (const host_clipping_rect& piece : pieces)
		_AddMerged(piece);
}

void HostRegion::_AddMerged(host_clipping_rect rect)
{
	// A piece that continues a rectangle along a whole side joins it, and the joined one may
	// then continue another: overlapping includes stay a few rectangles, not thousands.
	for (size_t i = 0; i < fRects.size();) {
		const host_clipping_rect& r = fRects[i];
		const bool sideBySide = r.top == rect.top && r.bottom == rect.bottom
			&& (r.right + 1 == rect.left || rect.right + 1 == r.left);
		const bool stacked = r.left == rect.left && r.right == rect.right
			&& (r.bottom + 1 == rect.top || rect.bottom + 1 == r.top);
		if (!sideBySide && !stacked) {
			i++;
			continue;
		}
		rect = { std::min(r.left, rect.left), std::min(r.top, rect.top), std::max(r.right, rect.right),
			std::max(r.bottom, rect.bottom) };
		// The merged rectangle is removed by swapping in the last one. The scan then restarts from
		// 0, because the grown rectangle may now share a whole side with one already passed.
		fRects[i] = fRects.back();
		fRects.pop_back();
		i = 0;
	}
	fRects.push_back(rect);
}

void HostRegion::Include(const HostRegion& region)
{
	for (const host_clipping_rect& r : region.fRects)
		Include(r);
}

void HostRegion::Exclude(const HostRect& rect)
{
	host_clipping_rect cut = host_pixel_rect(rect);
	if (cut.IsValid())
		_Exclude(cut);
}

void HostRegion::_Exclude(const host_clipping_rect& cut)
{
	std::vector<host_clipping_rect> out;
	// Each rectangle yields at most four pieces, so this reserve is only a first guess at the
	// size.
	out.reserve(fRects.size() + 4);
	for (const host_clipping_rect& r : fRects)
		Subtract(r, cut, out);
	fRects.swap(out);
}

void HostRegion::IntersectWith(const HostRect& rect)
{
	IntersectWith(host_pixel_rect(rect));
}

// Clipping disjoint rectangles against one rectangle keeps them disjoint, so no merging is needed.
void HostRegion::IntersectWith(const host_clipping_rect& rect)
{
	std::vector<host_clipping_rect> out;
	for (const host_clipping_rect& r : fRects) {
		host_clipping_rect common = host_intersect(r, rect);
		if (common.IsValid())
			out.push_back(common);
	}
	fRects.swap(out);
}

void HostRegion::IntersectWith(const HostRegion& region)
{
	// Pairwise intersections of two sets of disjoint rectangles are disjoint.
	std::vector<host_clipping_rect> out;
	for (const host_clipping_rect& a : fRects) {
		for (const host_clipping_rect& b : region.fRects) {
			host_clipping_rect common = host_intersect(a, b);
			if (common.IsValid())
				out.push_back(common);
		}
	}
	fRects.swap(out);
}

void HostRegion::OffsetBy(float dx, float dy)
{
	// Offsets round like the edges: 0.5 moves by 1 and -0.5 by 0.
	OffsetBy(RoundEdge(dx), RoundEdge(dy));
}

void HostRegion::OffsetBy(int32 dx, int32 dy)
{
	for (host_clipping_rect& r : fRects) {
		r.left += dx;
		r.right += dx;
		r.top += dy;
		r.bottom += dy;
	}
}
