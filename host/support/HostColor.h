// A colour: red, green, blue and alpha, 8 bits each.
#pragma once

#include <cstdint>

struct HostColor {
	uint8_t red { 0 };
	uint8_t green { 0 };
	uint8_t blue { 0 };
	uint8_t alpha { 255 };

	constexpr void SetTo(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
	{
		red = r; green = g; blue = b; alpha = a;
	}
	constexpr bool operator==(const HostColor&) const = default;
};

// The colour that stands for "no colour": a view with it is not erased, a high colour with it is
// skipped in the over mode, and the main screen maps it to the transparent index 255.
inline constexpr HostColor HOST_TRANSPARENT_32_BIT { 0x77, 0x74, 0x73, 0x00 };

// Whether `color` is the transparent colour, known by red, green and blue alone.
inline constexpr bool host_is_transparent(HostColor color)
{
	return color.red == HOST_TRANSPARENT_32_BIT.red && color.green == HOST_TRANSPARENT_32_BIT.green
		&& color.blue == HOST_TRANSPARENT_32_BIT.blue;
}
