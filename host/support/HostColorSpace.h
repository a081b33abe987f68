// Pixel layouts of bitmaps and screens.
#pragma once

enum host_color_space {
	HOST_NO_COLOR_SPACE = 0,
	// One byte per pixel: an index into the main screen's colour map; rows padded to 4 bytes.
	HOST_CMAP8 = 0x0004,
	// Four bytes per pixel in memory order blue, green, red, alpha (a little-endian 0xAARRGGBB).
	HOST_RGB32 = 0x0008,
	HOST_RGBA32 = 0x2008,
};

// Bytes one pixel takes in the colour space; 0 for an unknown one.
inline int host_bytes_per_pixel(host_color_space space)
{
	switch (space) {
		case HOST_CMAP8: return 1;
		case HOST_RGB32:
		case HOST_RGBA32: return 4;
		default: return 0;
	}
}
