/*
 * Checks the host graphics value types against fixed expectations: HostRect geometry with
 * inclusive edges, HostScreen's two-way mapping between 8-bit indices and 32-bit colours, and
 * HostBitmap's storage and SetBits copying. Bitmap bounds are inclusive too, so bounds from 0 to 8
 * hold 9 pixels, and a CMAP8 row of 9 bytes is padded to 12. The conversion case ties the three
 * together: indices written into an RGB32 bitmap must come out as the colours HostScreen gives for
 * them, and converting back must recover the indices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "host/interface/HostBitmap.h"
#include "host/support/HostRect.h"
#include "host/interface/HostScreen.h"

// Width is right minus left, 9 here, yet the far corner (9, 9) is inside and a rect touching only
// at that corner intersects; a default rect is invalid and contains nothing.
TEST(HostRect, EdgesAreInclusive)
{
	HostRect r(0, 0, 9, 9);
	EXPECT_EQ(r.Width(), 9);
	EXPECT_TRUE(r.Contains(HostPoint(9, 9)));
	EXPECT_FALSE(r.Contains(HostPoint(9.5f, 0)));
	EXPECT_TRUE(r.Intersects(HostRect(9, 9, 20, 20)));
	EXPECT_FALSE(r.Intersects(HostRect(10, 0, 20, 9)));
	EXPECT_FALSE(HostRect().IsValid());
	EXPECT_FALSE(HostRect().Contains(HostPoint(-0.5f, -0.5f)));
}

TEST(HostRect, Arithmetic)
{
	struct Case { HostRect a, b, intersection, unionRect; };
	// The third case pairs a with a default rect: the intersection comes out as 0,0,-1,-1 and the
	// union leaves a unchanged.
	const Case cases[] = {
		{ { 0, 0, 10, 10 }, { 5, 5, 20, 20 }, { 5, 5, 10, 10 }, { 0, 0, 20, 20 } },
		{ { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, { 2, 3, 4, 5 }, { 0, 0, 10, 10 } },
		{ { 0, 0, 10, 10 }, HostRect(), { 0, 0, -1, -1 }, { 0, 0, 10, 10 } },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.a & c.b, c.intersection);
		EXPECT_EQ(c.a | c.b, c.unionRect);
	}
	// Disjoint rects intersect to an invalid rect.
	EXPECT_FALSE((HostRect(0, 0, 4, 4) & HostRect(6, 6, 9, 9)).IsValid());

	HostRect r(10, 20, 30, 40);
	// Insetting by (2, 3) moves left and right in by 2 and top and bottom by 3: 10+2, 20+3, 30-2,
	// 40-3.
	EXPECT_EQ(r.InsetByCopy(2, 3), HostRect(12, 23, 28, 37));
	EXPECT_EQ(r.OffsetByCopy(-10, 5), HostRect(0, 25, 20, 45));
	// OffsetToCopy moves the left-top corner to (0, 0) and keeps the 20 by 20 size.
	EXPECT_EQ(r.OffsetToCopy(0, 0), HostRect(0, 0, 20, 20));
}

TEST(HostScreen, ColorMapDesign)
{
	HostScreen screen;
	ASSERT_TRUE(screen.IsValid());
	// Screen id 3 does not give a valid screen.
	EXPECT_FALSE(HostScreen(screen_id { 3 }).IsValid());
	EXPECT_EQ(screen.ColorSpace(), HOST_RGB32);
	EXPECT_EQ(screen.ColorForIndex(HOST_TRANSPARENT_8_BIT), HOST_TRANSPARENT_32_BIT);
	EXPECT_EQ(screen.IndexForColor(HOST_TRANSPARENT_32_BIT), HOST_TRANSPARENT_8_BIT);
	// The transparent colour made fully opaque still maps to the transparent index, so
	// IndexForColor matches it without regard to alpha.
	HostColor opaqueTransparent = HOST_TRANSPARENT_32_BIT;
	opaqueTransparent.alpha = 255;
	EXPECT_EQ(screen.IndexForColor(opaqueTransparent), HOST_TRANSPARENT_8_BIT);

	// Every entry but 255 maps back to an index holding the same colour; 255 is never a match.
	for (int i = 0; i < 255; i++) {
		HostColor color = screen.ColorForIndex(uint8(i));
		uint8 index = screen.IndexForColor(color);
		EXPECT_NE(index, HOST_TRANSPARENT_8_BIT) << i;
		EXPECT_EQ(screen.ColorForIndex(index), color) << i;
	}
	struct Case { HostColor color; uint8 index; };
	const Case cases[] = {
		{ { 0, 0, 0, 255 }, 0x00 },
		{ { 255, 255, 255, 255 }, kHostIndexWhite },
		{ { 216, 216, 216, 255 }, 0x1b },
		{ { 216, 216, 216, 0 }, 0x1b }, // alpha alone does not make a colour transparent
		{ { 217, 215, 216, 255 }, 0x1b }, // nearest
		{ { 152, 152, 152, 255 }, 0x13 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(screen.IndexForColor(c.color), c.index);
	// The lit index holds a colour whose green exceeds its red by more than 100.
	HostColor lit = screen.ColorForIndex(kHostIndexLit);
	EXPECT_GT(lit.green, lit.red + 100);
}

TEST(HostBitmap, Cmap8RowsArePaddedAndSetBitsCopiesAtOffset)
{
	// Bounds 0..8 by 0..13 give 9 pixels by 14 rows; each 9-byte row is padded to 12, so 168 bytes
	// in all.
	HostBitmap bitmap(HostRect(0, 0, 8, 13), HOST_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), HOST_OK);
	EXPECT_EQ(bitmap.BytesPerRow(), 12);
	EXPECT_EQ(bitmap.BitsLength(), 12 * 14);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	EXPECT_EQ(bits[0], HOST_TRANSPARENT_8_BIT);

	uint8 data[200];
	for (int i = 0; i < 200; i++)
		data[i] = uint8(i);
	// SetBits writes from byte 10: bits[10] gets data[0], and since 10 + 200 overruns the 168-byte
	// buffer only 158 bytes are copied, the last, bits[167], being data[157].
	EXPECT_EQ(bitmap.SetBits(data, 200, 10, HOST_CMAP8), HOST_OK);
	EXPECT_EQ(bits[9], HOST_TRANSPARENT_8_BIT);
	EXPECT_EQ(bits[10], 0);
	EXPECT_EQ(bits[167], 157); // cut at the end of the data, nothing written beyond

	// Null data and a negative length are rejected, while an offset past the end of the buffer is
	// accepted.
	EXPECT_EQ(bitmap.SetBits(nullptr, 4, 0, HOST_CMAP8), HOST_BAD_VALUE);
	EXPECT_EQ(bitmap.SetBits(data, -1, 0, HOST_CMAP8), HOST_BAD_VALUE);
	EXPECT_EQ(bitmap.SetBits(data, 4, 5000, HOST_CMAP8), HOST_OK);
}

TEST(HostBitmap, SetBitsConvertsBetweenColorSpaces)
{
	HostScreen screen;
	// 3 x 2 CMAP8 source: rows of 4 bytes, the 4th byte padding.
	const uint8 cmap[] = { 0x00, 0x3f, 0xff, 0x77, 0x1b, 0x34, 0x00, 0x77 };
	// Bounds 0..2 by 0..1 give 3 by 2 pixels of 4 bytes each, 12 bytes a row.
	HostBitmap rgb(HostRect(0, 0, 2, 1), HOST_RGB32);
	ASSERT_EQ(rgb.BytesPerRow(), 12);
	ASSERT_EQ(rgb.SetBits(cmap, sizeof(cmap), 0, HOST_CMAP8), HOST_OK);
	const uint8* p = static_cast<const uint8*>(rgb.Bits());
	// Reads a stored pixel as a HostColor: byte 3 is alpha and bytes 2, 1, 0 fill the first three
	// fields in that order.
	auto pixel = [&](int x, int y) {
		const uint8* q = p + y * 12 + x * 4;
		return HostColor { q[2], q[1], q[0], q[3] };
	};
	EXPECT_EQ(pixel(0, 0), (HostColor { 0, 0, 0, 255 }));
	EXPECT_EQ(pixel(1, 0), (HostColor { 255, 255, 255, 255 }));
	EXPECT_EQ(pixel(2, 0), HOST_TRANSPARENT_32_BIT);
	// Pixel (1, 1) comes from source byte 5, as the second source row begins at byte 4.
	EXPECT_EQ(pixel(1, 1), screen.ColorForIndex(kHostIndexLit));

	HostBitmap back(HostRect(0, 0, 2, 1), HOST_CMAP8);
	ASSERT_EQ(back.SetBits(rgb.Bits(), rgb.BitsLength(), 0, HOST_RGB32), HOST_OK);
	const uint8* q = static_cast<const uint8*>(back.Bits());
	// The source's padding bytes are not expected back: entry i is read at byte (i / 3) * 4 + i %
	// 3, so i = 3 reads byte 4.
	const uint8 expected[] = { 0x00, 0x3f, 0xff, 0x1b, 0x34, 0x00 };
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(q[(i / 3) * 4 + i % 3], expected[i]) << i;
}

TEST(HostBitmap, BadBoundsGiveNoBits)
{
	// A default rect and a width of 1e9 both fail InitCheck and leave no buffer.
	const HostRect bad[] = { HostRect(), HostRect(0, 0, 1e9f, 3) };
	for (const HostRect& r : bad) {
		HostBitmap bitmap(r, HOST_CMAP8);
		EXPECT_NE(bitmap.InitCheck(), HOST_OK);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		EXPECT_EQ(bitmap.Bits(), nullptr);
	}
	// A bitmap with no colour space fails as well.
	EXPECT_NE(HostBitmap(HostRect(0, 0, 3, 3), HOST_NO_COLOR_SPACE).InitCheck(), HOST_OK);
}
