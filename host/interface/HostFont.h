// The platform's fonts: plain, bold and fixed-width faces found through fontconfig and rendered
// by FreeType. Text is 8-bit ISO 8859-1: each byte is one character (0xA0-0xFF included);
// control characters have no glyph and no width.
//
// Rendered glyphs are kept in a process-wide cache, one set of 256 per face and size, built
// under the cache's mutex on first use and never changed or freed afterwards, so any thread may
// read a set it has been handed.
#pragma once

#include <vector>

#include "host/kernel/HostStatus.h"

struct host_font_height {
	float ascent;
	float descent;
	float leading;
};

// Attribute masks for SetFont and the text view's SetFontAndColor.
enum : uint32 {
	HOST_FONT_FAMILY_AND_STYLE = 0x0001,
	HOST_FONT_SIZE = 0x0002,
	HOST_FONT_SHEAR = 0x0004,
	HOST_FONT_ROTATION = 0x0008,
	HOST_FONT_SPACING = 0x0010,
	HOST_FONT_ENCODING = 0x0020,
	HOST_FONT_FACE = 0x0040,
	HOST_FONT_FLAGS = 0x0080,
	HOST_FONT_ALL = 0x00ff,
};

// Character encodings; only ISO 8859-1 is rendered (UTF-8 text is shown byte by byte too).
enum : uint8 {
	HOST_UNICODE_UTF8 = 0,
	HOST_ISO_8859_1 = 1,
};

enum class HostFontFamily : uint8 { kPlain, kBold, kFixed };

// One rendered character: coverage bytes (0 clear ... 255 covered), placed relative to the
// pen on the baseline.
struct HostGlyph {
	int32 left { 0 };    // from the pen to the first column
	int32 top { 0 };     // from the baseline up to the first row
	int32 width { 0 };
	int32 height { 0 };
	int32 advance { 0 }; // whole pixels the pen moves
	uint32 offset { 0 }; // into HostGlyphSet::coverage
};

struct HostGlyphSet {
	host_font_height height {};
	HostGlyph glyphs[256];
	std::vector<uint8> coverage;
};

class HostFont {
public:
	HostFont() = default;
	HostFont(HostFontFamily family, float size) : fFamily(family), fSize(size) {}

	void SetSize(float size);
	float Size() const { return fSize; }
	void SetEncoding(uint8 encoding) { fEncoding = encoding; }
	uint8 Encoding() const { return fEncoding; }
	void SetFamily(HostFontFamily family) { fFamily = family; }
	HostFontFamily Family() const { return fFamily; }
	bool IsFixed() const { return fFamily == HostFontFamily::kFixed; }

	// Copies the attributes selected by the mask from the other font.
	void SetTo(const HostFont& other, uint32 mask = HOST_FONT_ALL);

	void GetHeight(host_font_height* height) const;
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;

	// The rendered glyphs of this face and size; never null, valid for the process's life.
	const HostGlyphSet& Glyphs() const;

	bool operator==(const HostFont&) const = default;

private:
	HostFontFamily fFamily { HostFontFamily::kPlain };
	float fSize { 12.0f };
	uint8 fEncoding { HOST_UNICODE_UTF8 };
};

extern const HostFont* const host_plain_font;
extern const HostFont* const host_bold_font;
extern const HostFont* const host_fixed_font;
