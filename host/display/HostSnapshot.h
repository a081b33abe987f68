// Window snapshots: a 32-bit bitmap written as an 8-bit RGB PNG file.
#pragma once

#include "host/interface/HostBitmap.h"

// HOST_BAD_VALUE for a bitmap that is not HOST_RGB32/HOST_RGBA32 or has no pixels,
// HOST_IO_ERROR when the file cannot be written.
status_t host_write_png(const HostBitmap& bitmap, const char* path);
// Reads an 8-bit RGB or RGBA PNG into a new HOST_RGB32 bitmap; null when it cannot.
HostBitmap* host_read_png(const char* path);
