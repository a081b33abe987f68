/*
 * Writes 32-bit bitmaps as 8-bit RGB PNG files through libpng's row-by-row writer, and reads PNG
 * files through libpng's simplified reader into new HOST_RGB32 bitmaps. HostWindow::WriteSnapshot
 * copies the window's frame buffer while the window is locked, then encodes the copy with
 * host_write_png after unlocking.
 */
#include "host/display/HostSnapshot.h"

#include "host/interface/HostWindow.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

namespace {

// The deleter closes the file on every return from host_write_png, including the libpng error
// path.
struct FileCloser {
	void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

status_t host_write_png(const HostBitmap& bitmap, const char* path)
{
	if (path == nullptr || !bitmap.IsValid() || bitmap.Bits() == nullptr
		|| (bitmap.ColorSpace() != HOST_RGB32 && bitmap.ColorSpace() != HOST_RGBA32))
		return HOST_BAD_VALUE;
	std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "wb"));
	if (file == nullptr)
		return HOST_IO_ERROR;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	// The info struct is only made when the write struct was made, so a null `info` covers both
	// failures.
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		return HOST_NO_MEMORY;
	}
	const int32 width = bitmap.PixelWidth(), height = bitmap.PixelHeight();
	std::vector<png_byte> row(static_cast<size_t>(width) * 3);
	// libpng jumps back here on any error after this point; the structs are freed here and the
	// file is closed by its deleter.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return HOST_IO_ERROR;
	}
	png_init_io(png, file.get());
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 y = 0; y < height; y++) {
		const uint8* src = bits + static_cast<size_t>(y) * bitmap.BytesPerRow();
		for (int32 x = 0; x < width; x++) {
			// Each source pixel is read as blue, green, red, alpha in memory; red, green and blue
			// are written and alpha is dropped.
			row[x * 3] = src[x * 4 + 2];
			row[x * 3 + 1] = src[x * 4 + 1];
			row[x * 3 + 2] = src[x * 4];
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// Buffered bytes reach the file only on flush, so a late write failure shows up here rather
	// than being lost in the deleter's fclose.
	return std::fflush(file.get()) == 0 ? HOST_OK : HOST_IO_ERROR;
}

HostBitmap* host_read_png(const char* path)
{
	if (path == nullptr)
		return nullptr;
	png_image image {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path))
		return nullptr;
	// A zero or over-32768 side is refused before any bitmap is allocated.
	if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
		png_image_free(&image);
		return nullptr;
	}
	// BGRA gives the same byte order that host_write_png reads from a HOST_RGB32 bitmap.
	image.format = PNG_FORMAT_BGRA;
	auto bitmap = std::make_unique<HostBitmap>(
		HostRect(0, 0, float(image.width - 1), float(image.height - 1)), HOST_RGB32);
	if (!bitmap->IsValid()
		|| !png_image_finish_read(&image, nullptr, bitmap->Bits(), bitmap->BytesPerRow(), nullptr)) {
		png_image_free(&image);
		return nullptr;
	}
	return bitmap.release();
}

// A window's snapshot is written here, in the display kit, so that windows need not know PNG.
status_t HostWindow::WriteSnapshot(const char* path)
{
	if (!Lock())
		return HOST_BAD_HANDLER;
	// The pixels are copied while the window is locked so the frame cannot change halfway through.
	HostBitmap copy(fFrameBuffer->Bounds(), HOST_RGB32);
	if (copy.IsValid())
		copy.SetBits(fFrameBuffer->Bits(), fFrameBuffer->BitsLength(), 0, HOST_RGB32);
	Unlock();
	// Encoding runs after Unlock, so the window's thread is not held up by file I/O.
	return host_write_png(copy, path);
}
