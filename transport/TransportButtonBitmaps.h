// The transport buttons' images: constant HOST_CMAP8 pixel data (one colour-map index a pixel,
// rows top to bottom, no padding; 255 is transparent), each kind's images back to back in one
// array with a named pointer to each image. The pixels are drawn in
// transport/TransportButtonBitmaps.art, from which TransportButtonBitmaps.cpp is generated.
#pragma once

#include "host/kernel/HostStatus.h"
#include "host/support/HostPoint.h"

inline constexpr int32 kPlayPauseBitmapWidth = 48;
inline constexpr int32 kPlayPauseBitmapHeight = 22;
inline constexpr int32 kStopBitmapWidth = 32;
inline constexpr int32 kStopBitmapHeight = 22;
// The skip images are 40 x 22: 880 bytes each.
inline constexpr int32 kSkipBitmapBytes = 880;

// From a button frame's left-top corner to its right-bottom one (edges inclusive), so a frame of
// this size holds exactly one image.
inline constexpr HostPoint kPlayButtonSize { 47, 21 };
inline constexpr HostPoint kStopButtonSize { 31, 21 };
inline constexpr HostPoint kSkipButtonSize { 39, 21 };

// Play/pause: normal, pressed, playing, pressed playing, paused, pressed paused, disabled.
extern const unsigned char kPlayButtonBitmapBits[];
extern const unsigned char* const kPressedPlayButtonBitmapBits;
extern const unsigned char* const kPlayingPlayButtonBitmapBits;
extern const unsigned char* const kPressedPlayingPlayButtonBitmapBits;
extern const unsigned char* const kPausedPlayButtonBitmapBits;
extern const unsigned char* const kPressedPausedPlayButtonBitmapBits;
extern const unsigned char* const kDisabledPlayButtonBitmapBits;

// Stop: normal, pressed, disabled.
extern const unsigned char kStopButtonBitmapBits[];
extern const unsigned char* const kPressedStopButtonBitmapBits;
extern const unsigned char* const kDisabledStopButtonBitmapBits;

// Skip back and skip forward: normal, pressed, skipping (lit), pressed while skipping, disabled.
// The buttons use the normal, the pressed-while-skipping and the disabled images.
extern const unsigned char kSkipBackBitmapBits[];
extern const unsigned char* const kPressedSkipBackBitmapBits;
extern const unsigned char* const kSkippingSkipBackBitmapBits;
extern const unsigned char* const kPressedSkippingSkipBackBitmapBits;
extern const unsigned char* const kDisabledSkipBackBitmapBits;

extern const unsigned char kSkipForwardBitmapBits[];
extern const unsigned char* const kPressedSkipForwardBitmapBits;
extern const unsigned char* const kSkippingSkipForwardBitmapBits;
extern const unsigned char* const kPressedSkippingSkipForwardBitmapBits;
extern const unsigned char* const kDisabledSkipForwardBitmapBits;
