// Pixel storage of a given size and colour space. HOST_CMAP8 rows are padded to a multiple of
// 4 bytes; HOST_RGB32 rows are 4 bytes per pixel in memory order blue, green, red, alpha.
// Bounds are inclusive: (0, 0, 8, 13) holds 9 x 14 pixels. A bitmap that could not be made
// (invalid bounds, unknown colour space, more than 32768 pixels a side) has no bits and
// InitCheck() reports why.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "host/support/HostColorSpace.h"
#include "host/support/HostRect.h"
#include "host/kernel/HostStatus.h"

class HostView;

class HostBitmap {
public:
	HostBitmap(HostRect bounds, host_color_space space, bool acceptsViews = false);
	virtual ~HostBitmap();

	HostBitmap(const HostBitmap&) = delete;
	HostBitmap& operator=(const HostBitmap&) = delete;

	status_t InitCheck() const { return fStatus; }
	bool IsValid() const { return fStatus == HOST_OK; }

	HostRect Bounds() const { return fBounds; }
	host_color_space ColorSpace() const { return fColorSpace; }
	void* Bits() { return fBits.get(); }
	const void* Bits() const { return fBits.get(); }
	int32 BitsLength() const { return fBitsLength; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	int32 PixelWidth() const { return fWidth; }
	int32 PixelHeight() const { return fHeight; }
	bool AcceptsViews() const { return fAcceptsViews; }

	// Copies `length` bytes of `data` in, starting `offset` bytes into the bitmap's data.
	// `space` is the layout of `data`: when it is the bitmap's own, the bytes are copied as they
	// are (padding included); otherwise `data` is read as an image of this bitmap's size laid out
	// in `space` (from its byte `offset`) and each whole pixel is converted. Bytes beyond the
	// bitmap's data are left out. Returns HOST_BAD_VALUE for null data, a negative length or
	// offset, or an unknown colour space.
	status_t SetBits(const void* data, int32 length, int32 offset, host_color_space space);

	// Bytes per row of a bitmap `width` pixels wide in the colour space.
	static int32 BytesPerRowFor(host_color_space space, int32 width);

	// Offscreen drawing. A bitmap made to accept views draws the views added to it into its own
	// pixels (in the bitmap's coordinates), whenever they draw; it owns them and deletes them
	// with itself. Lock around drawing when other threads may touch the bitmap. AddChild does
	// nothing for a bitmap that does not accept views.
	void AddChild(HostView* view);
	bool RemoveChild(HostView* view);
	int32 CountChildren() const;
	HostView* ChildAt(int32 index) const;
	HostView* FindView(const char* name) const;
	bool Lock();
	void Unlock();
	bool IsLocked() const;

private:
	HostRect fBounds;
	host_color_space fColorSpace { HOST_NO_COLOR_SPACE };
	status_t fStatus { HOST_NO_INIT };
	int32 fWidth { 0 };
	int32 fHeight { 0 };
	int32 fBytesPerRow { 0 };
	int32 fBitsLength { 0 };
	std::unique_ptr<uint8[]> fBits;
	bool fAcceptsViews { false };

	// Offscreen drawing: the views' root (made on the first AddChild) and the bitmap's lock.
	std::unique_ptr<HostView> fRootView;
	std::recursive_mutex fLock;
	std::atomic<std::thread::id> fLockOwner {};
	int32 fLockCount { 0 };
};
