/*
 * Colour arithmetic and byte-level colour replacement on bitmaps, based on the main screen's
 * colour map. ShiftColor runs each component through ShiftComponent. The colour-based ReplaceColor
 * and ReplaceTransparentColor first turn colours into the screen's indices. They then pass the
 * work to the byte-level ReplaceColor, which rewrites the bitmap's data in place. The remaining
 * two functions read the current font's height and the screen's colour space.
 */
#include "draw/ColorUtils.h"

#include "host/interface/HostFont.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostView.h"

namespace {

uint8 ShiftComponent(uint8 component, double factor, bool towardsBlack)
{
	double c = component;
	// With factor 0.5 and component 100, the white branch gives 255 - 0.5 * 155 = 177.5, stored as
	// 177. With factor 1.5 the black branch gives 0.5 * 100 = 50.
	double v = towardsBlack ? (2.0 - factor) * c : 255.0 - factor * (255.0 - c);
	// Only reachable with a factor outside 0...2; keeps the conversion defined.
	if (!(v >= 0.0))
		v = 0.0;
	if (v > 255.0)
		v = 255.0;
	return static_cast<uint8>(v); // truncates towards zero
}

} // namespace

HostColor ShiftColor(HostColor color, float factor)
{
	const double f = factor;
	// Exactly 1 takes the black branch, where (2 - 1) * c leaves every component unchanged.
	const bool towardsBlack = f >= 1.0;
	return { ShiftComponent(color.red, f, towardsBlack), ShiftComponent(color.green, f, towardsBlack),
		ShiftComponent(color.blue, f, towardsBlack), 0 };
}

HostColor DisabledColor(HostColor color)
{
	return ShiftColor(color, 0.5f);
}

void ReplaceColor(HostBitmap* bitmap, uint8 from, uint8 to)
{
	if (bitmap == nullptr || bitmap->Bits() == nullptr)
		return;
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	const int32 length = bitmap->BitsLength();
	for (int32 i = 0; i < length; i++) {
		if (bits[i] == from)
			bits[i] = to;
	}
}

void ReplaceTransparentColor(HostBitmap* bitmap, HostColor color)
{
	if (bitmap == nullptr)
		return;
	HostScreen screen(HOST_MAIN_SCREEN_ID);
	ReplaceColor(bitmap, HOST_TRANSPARENT_8_BIT, screen.IndexForColor(color));
}

void ReplaceColor(HostBitmap* bitmap, HostColor from, HostColor to)
{
	if (bitmap == nullptr)
		return;
	HostScreen screen(HOST_MAIN_SCREEN_ID);
	const uint8 fromIndex = screen.IndexForColor(from);
	const uint8 toIndex = screen.IndexForColor(to);
	ReplaceColor(bitmap, fromIndex, toIndex);
}

float FontHeight(const HostView* view, bool includeLeading)
{
	if (view == nullptr)
		return 0.0f;
	host_font_height height {};
	view->GetFontHeight(&height);
	float total = height.ascent + height.descent;
	if (includeLeading)
		total += height.leading;
	return total;
}

host_color_space BitsPerPixel()
{
	return HostScreen(HOST_MAIN_SCREEN_ID).ColorSpace();
}
