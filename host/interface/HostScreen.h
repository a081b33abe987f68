// The main screen: its frame, its colour space and the 256-entry system colour map that every
// HOST_CMAP8 bitmap indexes.
//
// The colour map (our own design; the program's constant images are drawn in it):
//   0x00 ... 0x1F  greys from black (0x00) up in steps of 8: index i is (8i, 8i, 8i). The
//                  button faces, thumb images and outlines use these; 0x1B is (216, 216, 216).
//   0x2A, 0x2D, 0x5A  the position marker's body (red), its shadow and its highlight.
//   0x34 (52)      the lit colour of the transport images (a bright green).
//   0x3F           white.
//   0x68, 0x8F, 0xB6  the sliders' greens: the filled part (171, 221, 161), its shading
//                  (102, 152, 102) and a deep green (72, 112, 72) where it meets a dark rim.
//   0xFF           transparent (HOST_TRANSPARENT_8_BIT); its entry holds HOST_TRANSPARENT_32_BIT.
//   every other index below 0xFF holds a colour of a 6 x 6 x 6 cube (0, 51, ..., 255 per
//   component, red slowest) and, after it, the sliders' greens (171, 221, 161) and (144, 186, 136);
//   the three slider greens above replace the cube colours placed at their indices.
// IndexForColor is a best match: the exact entry if there is one (the lowest such index),
// otherwise the nearest colour by squared RGB distance. Alpha is ignored; the red, green and
// blue of HOST_TRANSPARENT_32_BIT map to 0xFF, and no other colour ever does.
// The map is constant; every function here is safe to call from any thread.
#pragma once

#include "host/support/HostColor.h"
#include "host/support/HostColorSpace.h"
#include "host/support/HostRect.h"
#include "host/kernel/HostStatus.h"

struct screen_id {
	int32 id;
};
inline constexpr screen_id HOST_MAIN_SCREEN_ID { 0 };

inline constexpr uint8 HOST_TRANSPARENT_8_BIT = 0xff;

// Named entries of the map, for code that builds images.
inline constexpr uint8 kHostIndexBlack = 0x00;
inline constexpr uint8 kHostIndexWhite = 0x3f;
inline constexpr uint8 kHostIndexLit = 0x34;
inline constexpr uint8 kHostIndexMarker = 0x2a;
inline constexpr uint8 kHostIndexMarkerShadow = 0x2d;
inline constexpr uint8 kHostIndexMarkerLight = 0x5a;
inline constexpr uint8 kHostIndexSliderGreen = 0x68;
inline constexpr uint8 kHostIndexSliderShade = 0x8f;
inline constexpr uint8 kHostIndexSliderDeep = 0xb6;
// Grey index whose value is nearest to the 0...255 level.
constexpr uint8 host_grey_index(int level)
{
	int i = (level + 4) / 8;
	return static_cast<uint8>(i > 31 ? 31 : (i < 0 ? 0 : i));
}

struct host_color_map {
	HostColor color_list[256];
};

class HostScreen {
public:
	explicit HostScreen(screen_id id = HOST_MAIN_SCREEN_ID);

	bool IsValid() const { return fValid; }
	host_color_space ColorSpace() const;
	// The screen's area in screen coordinates, edges inclusive.
	HostRect Frame() const;

	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
	uint8 IndexForColor(HostColor color) const;
	HostColor ColorForIndex(uint8 index) const;
	const host_color_map* ColorMap() const;

	// The display back end reports the real screen size here (default 1280 x 1024).
	static void SetMainFrame(HostRect frame);

private:
	bool fValid { false };
};

// The same map without a screen object.
const host_color_map& host_system_colors();
