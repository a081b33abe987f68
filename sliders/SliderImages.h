// Constant images of the sliders and the knob switch, in the main screen's 8-bit colour map
// (HOST_CMAP8: one colour-map index a pixel, 0xff transparent, rows padded to four bytes).
// SliderImages.cpp holds the images whose pixels are fixed; SliderArt.cpp, generated from
// SliderArt.art by tools/tunewell-pixelart, the ones the program draws itself.
#pragma once

#include "host/kernel/HostStatus.h"
#include "host/support/HostColorSpace.h"

// Position slider thumbs (9 pixels wide, rows of 12 bytes).
extern const uint8 kMediaLeftThumb[168];   // 9 x 14
extern const uint8 kMediaRightThumb[168];  // 9 x 14
extern const uint8 kMarker[216];           // 9 x 18

// Position slider: the read-out's digit strip, the bar's ends and the disabled picture.
extern const unsigned char kNumberStrip[220];  // 44 x 5
extern const unsigned char kLeftBarCap[204];   // 9 x 17, rows of 12
extern const unsigned char kRightBarCap[204];  // 9 x 17, rows of 12
inline constexpr int32 kDropHereWidth = 288;
inline constexpr int32 kDropHereHeight = 14;
extern const unsigned char kDropHereBits[kDropHereWidth * kDropHereHeight];

// Volume slider.
inline constexpr int32 kSpeakerIconBitmapWidth = 16;
inline constexpr int32 kSpeakerIconBitmapHeight = 9;
extern const uint8 kSpeakerIconBits[144];     // 16 x 9
extern const uint8 kVolumeThumbBits[132];     // 11 x 11, rows of 12
extern const uint8 kVolumeLeftCapBits[120];   // 6 x 15, rows of 8
extern const uint8 kVolumeRightCapBits[120];  // 6 x 15, rows of 8

// Knob switch: up, half-way and down, 16 x 21 each, no transparent pixels.
inline constexpr int32 kUpBitmapWidth = 16;
inline constexpr int32 kUpBitmapHeight = 21;
inline constexpr int32 kUpBitmapBytesPerRow = 16;
inline constexpr int32 kUpBitmapBitsSize = 336;
inline constexpr host_color_space kUpBitmapColorSpace = HOST_CMAP8;
inline constexpr int32 kMiddleBitmapWidth = 16;
inline constexpr int32 kMiddleBitmapHeight = 21;
inline constexpr int32 kMiddleBitmapBytesPerRow = 16;
inline constexpr int32 kMiddleBitmapBitsSize = 336;
inline constexpr host_color_space kMiddleBitmapColorSpace = HOST_CMAP8;
inline constexpr int32 kDownBitmapWidth = 16;
inline constexpr int32 kDownBitmapHeight = 21;
inline constexpr int32 kDownBitmapBytesPerRow = 16;
inline constexpr int32 kDownBitmapBitsSize = 336;
inline constexpr host_color_space kDownBitmapColorSpace = HOST_CMAP8;
extern const unsigned char kUpBitmapBits[kUpBitmapBitsSize];
extern const unsigned char kMiddleBitmapBits[kMiddleBitmapBitsSize];
extern const unsigned char kDownBitmapBits[kDownBitmapBitsSize];
