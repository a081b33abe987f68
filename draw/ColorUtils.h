// Colour arithmetic and in-place colour replacement on HOST_CMAP8 bitmaps, shared by the
// controls. No state; the bitmap functions change the bitmap in place, so call them on the
// thread that owns it (the window's thread) while nobody draws it.
#pragma once

#include "host/interface/HostBitmap.h"
#include "host/support/HostColor.h"
#include "host/support/HostColorSpace.h"
#include "host/kernel/HostStatus.h"

class HostView;

// Lightens or darkens red, green and blue by one factor from 0 to 2: 1 keeps the colour,
// 0 gives white, 2 black. Results are truncated towards zero; alpha becomes 0. A factor
// outside 0...2 still gives components within 0...255.
HostColor ShiftColor(HostColor color, float factor);

// The disabled look: ShiftColor with 0.5, half-way to white.
HostColor DisabledColor(HostColor color);

// Every byte of the bitmap's data (padding included) holding HOST_TRANSPARENT_8_BIT becomes
// the main screen's best index for `color`.
void ReplaceTransparentColor(HostBitmap* bitmap, HostColor color);

// Every byte holding the best index of `from` becomes the best index of `to`.
void ReplaceColor(HostBitmap* bitmap, HostColor from, HostColor to);
// Every byte holding `from` becomes `to`.
void ReplaceColor(HostBitmap* bitmap, uint8 from, uint8 to);

// The height of the view's current font: ascent + descent, plus leading when asked.
float FontHeight(const HostView* view, bool includeLeading);

// The main screen's colour space (a colour-space code, not a count of bits).
host_color_space BitsPerPixel();
