// The platform's fonts: plain, bold and fixed-width faces found through fontconfig and rendered
// by FreeType. A font reads text in its encoding (SetEncoding; HostTextEncoding.h): text
// whose characters are all Latin-1 (ISO 8859-1 text always) is drawn from a table of 256 glyphs,
// one per character, control characters having no glyph and no width; any other text is
// converted to Unicode, shaped with HarfBuzz, and drawn in the face or, for the characters it
// lacks, in fontconfig's fallback fonts for the text's language.
//
// A new font reads UTF-8, the encoding of every string the platform shows (titles, menu labels,
// alert texts, file names). A view that shows other bytes names their encoding: the lyric view
// sets ISO 8859-1, or the song's own encoding, on the font it draws with.
//
// Rendered glyphs are kept in a process-wide cache: the 256-glyph sets per face and size, and
// the glyphs of shaped text per face, glyph and size, built under the cache's mutex on first
// use and never changed or freed afterwards, so any thread may read what it has been handed.
#pragma once

#include <vector>

#include "host/interface/HostTextEncoding.h"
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

// One glyph of a shaped text, placed from the pen at the text's start on the baseline.
struct HostPlacedGlyph {
	const HostGlyph* glyph { nullptr };
	const uint8* coverage { nullptr };  // glyph->width × glyph->height bytes
	int32 x { 0 };
	int32 y { 0 };  // downwards
	int32 byteOffset { 0 };  // where its character begins in the text
};

struct HostShapedText {
	std::vector<HostPlacedGlyph> glyphs;
	int32 advance { 0 };  // whole pixels the pen moves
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
	// Whether the text needs shaping: false when it reads as Latin-1 in this encoding, and its
	// characters are then the entries of Glyphs() its bytes index.
	bool NeedsShaping(const char* text, int32 length) const;
	// The text as it is drawn in this font's encoding; bytes that are no character of it show
	// as U+FFFD, each.
	void Shape(const char* text, int32 length, HostShapedText* shaped) const;

	bool operator==(const HostFont&) const = default;

private:
	HostFontFamily fFamily { HostFontFamily::kPlain };
	float fSize { 12.0f };
	uint8 fEncoding { HOST_UNICODE_UTF8 };
};

extern const HostFont* const host_plain_font;
extern const HostFont* const host_bold_font;
extern const HostFont* const host_fixed_font;
