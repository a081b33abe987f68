// Regions against a plain grid of pixels: includes, excludes and intersections at random keep
// exactly the pixels the grid says, with no two rectangles overlapping.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "host/interface/HostRegion.h"

namespace {

// Coordinates run from -2 to kSize+1, so rectangles can reach two pixels past every edge of the 24
// by 24 grid and the grid's clamping and the region's clipping both get exercised.
constexpr int kSize = 24;

// Pixel model of the region: pixels[y][x] is true where the region must contain the point (x, y).
struct Grid {
	bool pixels[kSize][kSize] {};
	void Set(HostRect r, bool on)
	{
		// The loops are clamped to 0..kSize-1, so any part outside the grid is dropped; for an
		// inverted rectangle (left > right or top > bottom) a loop never runs and nothing changes.
		host_clipping_rect p = host_pixel_rect(r);
		for (int y = std::max(p.top, 0); y <= std::min(p.bottom, kSize - 1); y++)
			for (int x = std::max(p.left, 0); x <= std::min(p.right, kSize - 1); x++)
				pixels[y][x] = on;
	}
	// Models IntersectWith by clearing every pixel outside r. The test calls it only with valid
	// rectangles: for an inverted one, every x is either below left or above right, so the whole
	// grid would be cleared.
	void Keep(HostRect r)
	{
		host_clipping_rect p = host_pixel_rect(r);
		for (int y = 0; y < kSize; y++)
			for (int x = 0; x < kSize; x++)
				if (x < p.left || x > p.right || y < p.top || y > p.bottom)
					pixels[y][x] = false;
	}
};

TEST(RegionTest, RandomOperationsMatchAPixelGrid)
{
	std::mt19937 random(7);
	// random() % 28 gives 0..27, and subtracting 2 gives -2..25. The four coordinates are drawn
	// independently, so about half the rectangles come out inverted.
	auto coordinate = [&] { return float(int(random() % (kSize + 4)) - 2); };
	HostRegion region;
	Grid grid;
	for (int step = 0; step < 3000; step++) {
		HostRect r(coordinate(), coordinate(), coordinate(), coordinate());
		// Cases 0 and 1 both include, so includes come up twice as often as each other operation
		// and the region does not shrink to nothing.
		switch (random() % 5) {
			case 0:
			case 1:
				region.Include(r);
				grid.Set(r, true);
				break;
			case 2:
				region.Exclude(r);
				grid.Set(r, false);
				break;
			case 3:
				// Intersecting with an inverted rectangle is skipped, so the test makes no claim
				// about that case.
				if (r.IsValid()) {
					region.IntersectWith(r);
					grid.Keep(r);
				}
				break;
			// Splitting the region along r and joining the halves must give back the same pixels,
			// so the grid is left as it was.
			case 4: {
				HostRegion other(r);
				HostRegion copy = region;
				copy.IntersectWith(other);
				region.Exclude(r);
				region.Include(copy); // (A - r) + (A & r) = A
				break;
			}
		}
		// Clip the model's view of the region to the grid, as the grid cannot hold the rest.
		region.IntersectWith(HostRect(0, 0, kSize - 1, kSize - 1));
		// For the rectangle (0,0,3,1), Width()+1 by Height()+1 gives 4*2 = 8 pixels. The inner
		// loop shows the rectangles are disjoint, so this sum is the region's true pixel count.
		int32 counted = 0;
		for (int32 i = 0; i < region.CountRects(); i++) {
			HostRect a = region.RectAt(i);
			counted += int32((a.Width() + 1) * (a.Height() + 1));
			for (int32 j = i + 1; j < region.CountRects(); j++)
				ASSERT_FALSE(a.Intersects(region.RectAt(j))) << "step " << step;
		}
		int32 expected = 0;
		for (int y = 0; y < kSize; y++)
			for (int x = 0; x < kSize; x++) {
				expected += grid.pixels[y][x];
				ASSERT_EQ(region.Contains(HostPoint(float(x), float(y))), grid.pixels[y][x])
					<< "step " << step << " at " << x << "," << y;
			}
		// Each pixel is checked one by one above, and the total must match as well. This catches
		// rectangles that cover pixels only partly or that reach outside the clipped grid.
		ASSERT_EQ(counted, expected) << "step " << step;
	}
	// An index below zero or past the end gives an invalid rectangle instead of failing.
	EXPECT_EQ(region.RectAt(-1).IsValid(), false);
	EXPECT_EQ(region.RectAt(region.CountRects()).IsValid(), false);
}

TEST(RegionTest, InvalidRectanglesAddNothing)
{
	HostRegion region;
	// (5,5,1,1) is inverted and a default HostRect is invalid. Neither adds anything, so the
	// region stays empty and its Frame is invalid.
	region.Include(HostRect(5, 5, 1, 1));
	region.Include(HostRect());
	EXPECT_TRUE(region.IsEmpty());
	EXPECT_FALSE(region.Frame().IsValid());
	region.Include(HostRect(0, 0, 9, 9));
	EXPECT_EQ(region.Frame(), HostRect(0, 0, 9, 9));
	// The offset moves every edge: (0,0,9,9) plus (2,3) gives (2,3,11,12).
	region.OffsetBy(2.0f, 3.0f);
	EXPECT_EQ(region.Frame(), HostRect(2, 3, 11, 12));
}

// Many overlapping rectangles whose union is simple stay a handful of rectangles, however
// they arrive: a region that only grew in pieces would redraw through thousands of them.
TEST(RegionTest, OverlappingIncludesMergeIntoAHandful)
{
	struct Case {
		const char* what;
		std::function<HostRect(int)> rect;
		HostRect frame;
	};
	// Each case adds 2000 rectangles for i = 0..1999. For "sliding right" the last one is
	// (1999,0,2099,20), which gives the frame (0,0,2099,20). For "tiles", i%40*10 reaches x 390
	// and i/40 reaches row 49, so the tiles fill 400 by 500 pixels. For "a drag's rectangles",
	// i*3%300 tops out at 297, plus 12 gives 309.
	const Case cases[] = {
		{ "the same rectangle", [](int) { return HostRect(5, 5, 60, 40); }, HostRect(5, 5, 60, 40) },
		{ "sliding right", [](int i) { return HostRect(i, 0, i + 100, 20); }, HostRect(0, 0, 2099, 20) },
		{ "sliding down", [](int i) { return HostRect(0, i, 30, i + 50); }, HostRect(0, 0, 30, 2049) },
		{ "growing", [](int i) { return HostRect(0, 0, i, i / 2); }, HostRect(0, 0, 1999, 999) },
		{ "tiles row by row", [](int i) { return HostRect(i % 40 * 10, i / 40 * 10, i % 40 * 10 + 9, i / 40 * 10 + 9); },
			HostRect(0, 0, 399, 499) },
		{ "a drag's rectangles", [](int i) { return HostRect(i * 3 % 300, 10, i * 3 % 300 + 12, 22); },
			HostRect(0, 10, 309, 22) },
	};
	for (const Case& c : cases) {
		HostRegion region;
		for (int i = 0; i < 2000; i++)
			region.Include(c.rect(i));
		// However the union was built, it must stay at four rectangles or fewer.
		EXPECT_LE(region.CountRects(), 4) << c.what;
		EXPECT_EQ(region.Frame(), c.frame) << c.what;
		float area = 0;
		for (int32 i = 0; i < region.CountRects(); i++)
			area += (region.RectAt(i).Width() + 1) * (region.RectAt(i).Height() + 1);
		// The rectangles' areas must add up to exactly the frame's area, for example 2100*21 for
		// "sliding right".
		EXPECT_EQ(area, (c.frame.Width() + 1) * (c.frame.Height() + 1)) << c.what;
	}
}

} // namespace
