/*
 * Allocates a bitmap's pixel storage, converts pixels from another colour space into it, and hosts
 * views that draw offscreen. The constructor checks the bounds, turns the inclusive bounds into
 * pixel counts, pads each row to a multiple of 4 bytes and fills the new buffer. Any failure
 * leaves fStatus set and fBits empty, and SetBits and AddChild check fStatus before touching the
 * pixels. The view methods forward to a root view that is made on the first AddChild. Lock keeps a
 * recursive mutex and records the owning thread, so IsLocked answers for the calling thread only.
 */
#include "host/interface/HostBitmap.h"
#include "host/interface/HostView.h"

#include <cmath>
#include <cstring>

#include "host/interface/HostScreen.h"

namespace {

constexpr int32 kMaxSide = 32768;

// RGB32 bytes are in memory order blue, green, red, alpha, while HostColor takes red first, so
// p[2] is red; a CMAP8 byte is an index into the system colour list.
HostColor ReadPixel(const uint8* p, host_color_space space)
{
	if (space == HOST_CMAP8)
		return host_system_colors().color_list[p[0]];
	return { p[2], p[1], p[0], p[3] };
}

void WritePixel(uint8* p, host_color_space space, HostColor color)
{
	if (space == HOST_CMAP8) {
		p[0] = HostScreen().IndexForColor(color);
		return;
	}
	p[0] = color.blue;
	p[1] = color.green;
	p[2] = color.red;
	p[3] = color.alpha;
}

} // namespace

// Rounds up to a multiple of 4; with one byte per pixel, width 9 gives 9 bytes, and (9 + 3) & ~3 =
// 12.
int32 HostBitmap::BytesPerRowFor(host_color_space space, int32 width)
{
	int32 bytes = width * host_bytes_per_pixel(space);
	return (bytes + 3) & ~3;
}

HostBitmap::HostBitmap(HostRect bounds, host_color_space space, bool acceptsViews)
	:
	fBounds(bounds),
	fColorSpace(space),
	fAcceptsViews(acceptsViews)
{
	if (!bounds.IsValid() || !std::isfinite(bounds.Width()) || !std::isfinite(bounds.Height())) {
		fStatus = HOST_BAD_VALUE;
		return;
	}
	// Bounds are inclusive, so (0, 0, 8, 13) gives floor(8) + 1 = 9 by floor(13) + 1 = 14 pixels.
	double width = std::floor(bounds.Width()) + 1;
	double height = std::floor(bounds.Height()) + 1;
	if (host_bytes_per_pixel(space) == 0 || width > kMaxSide || height > kMaxSide) {
		fStatus = HOST_BAD_VALUE;
		return;
	}
	fWidth = static_cast<int32>(width);
	fHeight = static_cast<int32>(height);
	fBytesPerRow = BytesPerRowFor(space, fWidth);
	int64 length = int64(fBytesPerRow) * fHeight;
	// At the 32768-pixel limit with 4 bytes per pixel the buffer would be 4 GiB, so a size that
	// does not fit int32 is reported as HOST_NO_MEMORY rather than allocated.
	if (length > INT32_MAX) {
		fStatus = HOST_NO_MEMORY;
		return;
	}
	fBitsLength = static_cast<int32>(length);
	fBits.reset(new (std::nothrow) uint8[fBitsLength]);
	if (fBits == nullptr) {
		fBitsLength = 0;
		fStatus = HOST_NO_MEMORY;
		return;
	}
	// New pixels are transparent in CMAP8 and zero (black, alpha 0) otherwise.
	std::memset(fBits.get(), space == HOST_CMAP8 ? HOST_TRANSPARENT_8_BIT : 0, fBitsLength);
	fStatus = HOST_OK;
}

HostBitmap::~HostBitmap() = default;

status_t HostBitmap::SetBits(const void* data, int32 length, int32 offset, host_color_space space)
{
	if (data == nullptr || length < 0 || offset < 0 || host_bytes_per_pixel(space) == 0)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	const uint8* source = static_cast<const uint8*>(data);
	if (space == fColorSpace) {
		// An offset past the end copies nothing and still counts as success.
		if (offset >= fBitsLength)
			return HOST_OK;
		int32 count = length < fBitsLength - offset ? length : fBitsLength - offset;
		std::memcpy(fBits.get() + offset, source, count);
		return HOST_OK;
	}

	// `data` starts at byte `offset` of an image of our size laid out in `space`.
	const int32 sourceBpp = host_bytes_per_pixel(space);
	// The source rows are padded for this bitmap's width in the source's own colour space, so the
	// row stride differs from fBytesPerRow.
	const int32 sourceBpr = BytesPerRowFor(space, fWidth);
	const int32 destBpp = host_bytes_per_pixel(fColorSpace);
	const int64 end = int64(offset) + length;
	// First whole pixel at or after `offset`.
	int64 position = offset;
	while (position < end) {
		int64 row = position / sourceBpr;
		int64 inRow = position % sourceBpr;
		if (row >= fHeight)
			break;
		int64 x = inRow / sourceBpp;
		int64 pixelStart = row * sourceBpr + x * sourceBpp;
		// An offset inside a pixel skips ahead to the next pixel. With 4-byte pixels and offset 6:
		// row 0, x 1, pixelStart 4, so the copy resumes at byte 8.
		if (pixelStart != position) {
			position = pixelStart + sourceBpp;
			continue;
		}
		// Bytes past the last pixel of a row are padding, so the loop jumps to the start of the
		// next row.
		if (x >= fWidth) {
			position = (row + 1) * sourceBpr;
			continue;
		}
		// A pixel cut off by the end of `data` is dropped rather than read past the end.
		if (position + sourceBpp > end)
			break;
		HostColor color = ReadPixel(source + (position - offset), space);
		WritePixel(fBits.get() + row * fBytesPerRow + x * destBpp, fColorSpace, color);
		position += sourceBpp;
	}
	return HOST_OK;
}

// Offscreen drawing.

void HostBitmap::AddChild(HostView* view)
{
	if (view == nullptr || !fAcceptsViews || fStatus != HOST_OK)
		return;
	// The root's scrolling offset is the bitmap's left-top, so a view at bounds.left draws into
	// pixel column 0. The root is attached to this bitmap rather than to a window.
	if (fRootView == nullptr) {
		// The root's scrolling offset puts the bitmap's left-top at pixel (0, 0).
		fRootView = std::make_unique<HostView>(HostRect(0, 0, fBounds.Width(), fBounds.Height()), "",
			HOST_FOLLOW_ALL_SIDES, 0);
		fRootView->fScroll = fBounds.LeftTop();
		fRootView->fViewColor = HOST_TRANSPARENT_COLOR;
		fRootView->_Attach(nullptr, this);
	}
	fRootView->AddChild(view);
}

bool HostBitmap::RemoveChild(HostView* view)
{
	// Before the first AddChild there is no root, so every query returns empty.
	return fRootView != nullptr && fRootView->RemoveChild(view);
}

int32 HostBitmap::CountChildren() const
{
	return fRootView != nullptr ? fRootView->CountChildren() : 0;
}

HostView* HostBitmap::ChildAt(int32 index) const
{
	return fRootView != nullptr ? fRootView->ChildAt(index) : nullptr;
}

HostView* HostBitmap::FindView(const char* name) const
{
	if (fRootView == nullptr || name == nullptr || *name == '\0')
		return nullptr;
	return fRootView->FindView(name);
}

bool HostBitmap::Lock()
{
	// The lock is recursive, and fLockCount counts the nested Lock calls of the owning thread.
	fLock.lock();
	fLockOwner.store(std::this_thread::get_id());
	fLockCount++;
	return true;
}

void HostBitmap::Unlock()
{
	// A thread that does not hold the lock returns without unlocking the mutex.
	if (!IsLocked())
		return;
	// The owner is cleared only by the outermost Unlock, so IsLocked stays true through nested
	// locks.
	if (--fLockCount == 0)
		fLockOwner.store(std::thread::id());
	fLock.unlock();
}

bool HostBitmap::IsLocked() const
{
	return fLockOwner.load() == std::this_thread::get_id();
}
