/*
 * Checks the colour helpers: ShiftColor's arithmetic over a table of inputs and factors, the
 * in-place colour replacements on an 8-bit palette bitmap, and the screen and font-height queries.
 * The replacement test rewrites a small bitmap before each call and compares every byte, padding
 * included, against an expected table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "draw/ColorUtils.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostView.h"

TEST(ColorUtils, ShiftColorArithmetic)
{
	struct Case { HostColor in; float factor; HostColor out; };
	// Factor 1 keeps the colour, 0 gives white and 2 gives black: 1.5 on 100 gives 50, halfway to
	// black. Alpha always comes out 0, and factors outside 0...2 end at white or black.
	const Case cases[] = {
		{ { 100, 150, 200, 255 }, 1.0f, { 100, 150, 200, 0 } },
		{ { 100, 150, 200, 255 }, 0.0f, { 255, 255, 255, 0 } },
		{ { 100, 150, 200, 255 }, 2.0f, { 0, 0, 0, 0 } },
		{ { 100, 150, 200, 255 }, 0.5f, { 177, 202, 227, 0 } }, // 177.5 truncates
		{ { 100, 150, 200, 255 }, 1.5f, { 50, 75, 100, 0 } },
		{ { 0, 0, 0, 255 }, 0.5f, { 127, 127, 127, 0 } },
		{ { 153, 153, 153, 255 }, 0.5f, { 204, 204, 204, 0 } },
		{ { 184, 184, 184, 255 }, 0.5f, { 219, 219, 219, 0 } },
		{ { 171, 221, 161, 255 }, 0.5f, { 213, 238, 208, 0 } },
		{ { 255, 255, 255, 7 }, 1.0f, { 255, 255, 255, 0 } },
		{ { 10, 20, 30, 255 }, 3.0f, { 0, 0, 0, 0 } },       // outside 0...2: still in range
		{ { 10, 20, 30, 255 }, -1.0f, { 255, 255, 255, 0 } },
	};
	for (const Case& c : cases) {
		HostColor result = ShiftColor(c.in, c.factor);
		EXPECT_EQ(result, c.out) << int(c.in.red) << "," << int(c.in.green) << ","
			<< int(c.in.blue) << " x " << c.factor << " gave " << int(result.red) << ","
			<< int(result.green) << "," << int(result.blue) << "," << int(result.alpha);
	}
	// This is the same grey as shifting black by 0.5 in the table above.
	EXPECT_EQ(DisabledColor({ 0, 0, 0, 255 }), (HostColor { 127, 127, 127, 0 }));
}

TEST(ColorUtils, ReplacementsWalkEveryByteIncludingPadding)
{
	HostScreen screen;
	// 3 x 2: rows of 4 bytes, the last byte of each row padding.
	HostBitmap bitmap(HostRect(0, 0, 2, 1), HOST_CMAP8);
	ASSERT_EQ(bitmap.BitsLength(), 8);
	const uint8 pixels[] = { 0xff, 0x1b, 0x00, 0xff, 0x1b, 0xff, 0x3f, 0x13 };
	// Each replacement starts from the same eight bytes, so the checks do not feed one another.
	auto reset = [&] { bitmap.SetBits(pixels, sizeof(pixels), 0, HOST_CMAP8); };
	auto bytes = [&] {
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		return std::vector<uint8>(bits, bits + bitmap.BitsLength());
	};

	reset();
	// Every 0xff byte turns to 0x00, including the padding at offset 3.
	ReplaceTransparentColor(&bitmap, { 0, 0, 0, 255 });
	EXPECT_EQ(bytes(), (std::vector<uint8> { 0x00, 0x1b, 0x00, 0x00, 0x1b, 0x00, 0x3f, 0x13 }));

	reset();
	ReplaceColor(&bitmap, HostColor { 216, 216, 216, 255 }, HostColor { 255, 255, 255, 255 });
	EXPECT_EQ(bytes(), (std::vector<uint8> { 0xff, 0x3f, 0x00, 0xff, 0x3f, 0xff, 0x3f, 0x13 }));

	reset();
	// Index 19 occurs only in the last byte, which is the second row's padding, and it is still
	// replaced.
	ReplaceColor(&bitmap, uint8(19), uint8(12));
	EXPECT_EQ(bytes(), (std::vector<uint8> { 0xff, 0x1b, 0x00, 0xff, 0x1b, 0xff, 0x3f, 0x0c }));

	// Colours that map to the same index change nothing.
	reset();
	ReplaceColor(&bitmap, HostColor { 216, 216, 216, 255 }, HostColor { 217, 216, 215, 255 });
	EXPECT_EQ(bytes(), std::vector<uint8>(pixels, pixels + 8));

	// A bitmap without a transparent byte, and an empty one, stay as they are.
	const uint8 opaque[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	bitmap.SetBits(opaque, sizeof(opaque), 0, HOST_CMAP8);
	ReplaceTransparentColor(&bitmap, { 1, 2, 3, 255 });
	EXPECT_EQ(bytes(), std::vector<uint8>(opaque, opaque + 8));
	HostBitmap empty(HostRect(), HOST_CMAP8);
	ReplaceTransparentColor(&empty, { 1, 2, 3, 255 });
	// A null bitmap must be accepted without a crash.
	ReplaceColor(nullptr, uint8(1), uint8(2));
}

TEST(ColorUtils, ScreenQueries)
{
	// BitsPerPixel reports the screen's colour space as is, and a null view has height 0 even when
	// leading is asked for.
	EXPECT_EQ(BitsPerPixel(), HostScreen().ColorSpace());
	EXPECT_EQ(FontHeight(nullptr, true), 0.0f);
}

TEST(ColorUtils, FontHeightAddsLeadingOnlyWhenAsked)
{
	HostView view(HostRect(0, 0, 9, 9), "view", 0, 0);
	// Zeroed so that the assertion below fails if GetFontHeight fills nothing in.
	host_font_height height {};
	view.GetFontHeight(&height);
	ASSERT_GT(height.ascent + height.descent, 0.0f);
	EXPECT_FLOAT_EQ(FontHeight(&view, false), height.ascent + height.descent);
	EXPECT_FLOAT_EQ(FontHeight(&view, true), height.ascent + height.descent + height.leading);
}
