/*
 * Provides the shared 256-entry colour map and the main screen's frame and colour space. The map
 * is built once on first use and is then only read. The frame is the one piece of mutable state,
 * and a mutex guards it because SetMainFrame is static and may run on any thread. Only the main
 * screen id gives a valid HostScreen, but the colour lookups use the shared map in every case.
 */
#include "host/interface/HostScreen.h"

#include <mutex>

namespace {

host_color_map BuildMap()
{
	host_color_map map {};
	bool taken[256] {};
	auto set = [&](int index, HostColor color) {
		map.color_list[index] = color;
		taken[index] = true;
	};
	// The greys fill indices 0 to 31, so the lightest grey is (248, 248, 248).
	for (int i = 0; i < 32; i++) {
		uint8 v = static_cast<uint8>(i * 8);
		set(i, { v, v, v, 255 });
	}
	set(kHostIndexMarker, { 214, 48, 36, 255 });
	set(kHostIndexMarkerShadow, { 140, 20, 14, 255 });
	set(kHostIndexMarkerLight, { 255, 150, 130, 255 });
	set(kHostIndexLit, { 64, 224, 64, 255 });
	set(kHostIndexWhite, { 255, 255, 255, 255 });
	set(HOST_TRANSPARENT_8_BIT, HOST_TRANSPARENT_32_BIT);

	const HostColor extras[] = { { 171, 221, 161, 255 }, { 144, 186, 136, 255 } };
	int next = 0;
	// Fills the lowest free index below 255, so the transparent entry is never overwritten. The 32
	// greys and the five named entries below 255 leave 218 free slots, exactly enough for the 216
	// cube colours and the two extras.
	auto place = [&](HostColor color) {
		while (next < 255 && taken[next])
			next++;
		if (next < 255)
			set(next, color);
	};
	for (int r = 0; r < 6; r++)
		for (int g = 0; g < 6; g++)
			for (int b = 0; b < 6; b++)
				place({ static_cast<uint8>(r * 51), static_cast<uint8>(g * 51),
					static_cast<uint8>(b * 51), 255 });
	for (const HostColor& color : extras)
		place(color);
	// The volume bar's rounded left end continues the green part of the bar: its body, the
	// darker shading of its top rows, and a deep green where the shading meets the dark rim.
	map.color_list[kHostIndexSliderGreen] = { 171, 221, 161, 255 };
	map.color_list[kHostIndexSliderShade] = { 102, 152, 102, 255 };
	map.color_list[kHostIndexSliderDeep] = { 72, 112, 72, 255 };
	return map;
}

std::mutex sFrameLock;
HostRect sMainFrame { 0, 0, 1279, 1023 };

} // namespace

const host_color_map& host_system_colors()
{
	// A function-local static is initialised once, even when first called from several threads at
	// the same time.
	static const host_color_map sMap = BuildMap();
	return sMap;
}

HostScreen::HostScreen(screen_id id)
	:
	fValid(id.id == HOST_MAIN_SCREEN_ID.id)
{
}

host_color_space HostScreen::ColorSpace() const
{
	return fValid ? HOST_RGB32 : HOST_NO_COLOR_SPACE;
}

HostRect HostScreen::Frame() const
{
	std::lock_guard lock(sFrameLock);
	return fValid ? sMainFrame : HostRect();
}

void HostScreen::SetMainFrame(HostRect frame)
{
	std::lock_guard lock(sFrameLock);
	sMainFrame = frame;
}

uint8 HostScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha) const
{
	// The transparent colour is recognised by red, green and blue alone, as the painter does.
	if (host_is_transparent({ red, green, blue, alpha }))
		return HOST_TRANSPARENT_8_BIT;
	const host_color_map& map = host_system_colors();
	int best = 0;
	int bestDistance = 1 << 30;
	// Index 255 is left out, so only the transparent test above returns it. Because of the strict
	// less-than, ties keep the lowest index. Example: (10, 10, 10) is at distance 12 from grey 1,
	// which is (8, 8, 8), and at 108 from grey 2, so the result is 1.
	for (int i = 0; i < 255; i++) {
		const HostColor& c = map.color_list[i];
		int dr = c.red - red;
		int dg = c.green - green;
		int db = c.blue - blue;
		int distance = dr * dr + dg * dg + db * db;
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
			if (distance == 0)
				break;
		}
	}
	return static_cast<uint8>(best);
}

uint8 HostScreen::IndexForColor(HostColor color) const
{
	return IndexForColor(color.red, color.green, color.blue, color.alpha);
}

HostColor HostScreen::ColorForIndex(uint8 index) const
{
	// Does not depend on fValid, so an invalid screen still reads the map.
	return host_system_colors().color_list[index];
}

const host_color_map* HostScreen::ColorMap() const
{
	return &host_system_colors();
}
