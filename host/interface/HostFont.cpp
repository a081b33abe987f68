#include "host/interface/HostFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr float kMinSize = 1.0f;
constexpr float kMaxSize = 256.0f;

const HostFont sPlain(HostFontFamily::kPlain, 12.0f);
const HostFont sBold(HostFontFamily::kBold, 12.0f);
const HostFont sFixed(HostFontFamily::kFixed, 12.0f);

// The face files, looked up once for all three families. Fontconfig gives the desktop's
// choice; the DejaVu paths are the fallback when it finds nothing. Fontconfig is closed again
// afterwards so that it keeps no memory for the rest of the process.
std::string FindOneFontFile(HostFontFamily family);

std::string FindFontFile(HostFontFamily family)
{
	struct Files {
		std::string paths[3];
		Files()
		{
			for (int i = 0; i < 3; i++)
				paths[i] = FindOneFontFile(static_cast<HostFontFamily>(i));
			FcFini();
		}
	};
	static const Files sFiles;
	return sFiles.paths[static_cast<int>(family)];
}

std::string FindOneFontFile(HostFontFamily family)
{
	const char* pattern = "DejaVu Sans:style=Book";
	const char* fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
	if (family == HostFontFamily::kBold) {
		pattern = "DejaVu Sans:style=Bold";
		fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
	} else if (family == HostFontFamily::kFixed) {
		pattern = "DejaVu Sans Mono:style=Book";
		fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
	}
	std::string file;
	if (FcInit()) {
		FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
		if (wanted != nullptr) {
			FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
			FcDefaultSubstitute(wanted);
			FcResult result;
			FcPattern* match = FcFontMatch(nullptr, wanted, &result);
			FcChar8* path = nullptr;
			if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
				file = reinterpret_cast<const char*>(path);
			if (match != nullptr)
				FcPatternDestroy(match);
			FcPatternDestroy(wanted);
		}
	}
	if (file.empty())
		file = fallback;
	return file;
}

class GlyphCache {
public:
	const HostGlyphSet& Get(HostFontFamily family, float size)
	{
		int32 key = static_cast<int32>(std::lround(size * 4)) * 4 + static_cast<int32>(family);
		std::lock_guard lock(fLock);
		auto found = fSets.find(key);
		if (found != fSets.end())
			return *found->second;
		auto set = std::make_unique<HostGlyphSet>();
		Render(family, size, *set);
		const HostGlyphSet& result = *set;
		fSets.emplace(key, std::move(set));
		return result;
	}

private:
	FT_Face Face(HostFontFamily family)
	{
		int index = static_cast<int>(family);
		if (fFaces[index] != nullptr || fFaceFailed[index])
			return fFaces[index];
		if (fLibrary == nullptr && FT_Init_FreeType(&fLibrary) != 0) {
			fLibrary = nullptr;
			fFaceFailed[index] = true;
			return nullptr;
		}
		std::string file = FindFontFile(family);
		if (FT_New_Face(fLibrary, file.c_str(), 0, &fFaces[index]) != 0) {
			fFaces[index] = nullptr;
			fFaceFailed[index] = true;
		}
		return fFaces[index];
	}

	// With no font file at all, text keeps a plausible size and draws nothing.
	static void RenderNothing(float size, HostGlyphSet& set)
	{
		set.height = { std::ceil(size * 0.8f), std::ceil(size * 0.25f), 0 };
		for (int c = 0x20; c < 256; c++) {
			if (c < 0x7f || c >= 0xa0)
				set.glyphs[c].advance = static_cast<int32>(std::lround(size * 0.6f));
		}
	}

	void Render(HostFontFamily family, float size, HostGlyphSet& set)
	{
		FT_Face face = Face(family);
		if (face == nullptr || FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72) != 0) {
			RenderNothing(size, set);
			return;
		}
		const FT_Size_Metrics& metrics = face->size->metrics;
		float ascent = std::ceil(metrics.ascender / 64.0f);
		float descent = std::ceil(-metrics.descender / 64.0f);
		// The leading is the face's line gap: line height minus ascent minus descent. Scalable
		// faces give it in design units, scaled here, since in the pixel metrics ascent and
		// descent are rounded up and eat a gap of a pixel or two. (The DejaVu faces have none.)
		FT_Pos gap = metrics.height - metrics.ascender + metrics.descender;
		if (FT_IS_SCALABLE(face))
			gap = FT_MulFix(face->height - face->ascender + face->descender, metrics.y_scale);
		set.height = { ascent, descent, std::max(0.0f, std::round(gap / 64.0f)) };
		for (int c = 0; c < 256; c++) {
			// Control characters of both halves have no glyph.
			if (c < 0x20 || (c >= 0x7f && c < 0xa0))
				continue;
			// ISO 8859-1 bytes are the first 256 Unicode code points.
			FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
			if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
				continue;
			FT_GlyphSlot slot = face->glyph;
			HostGlyph& glyph = set.glyphs[c];
			glyph.advance = static_cast<int32>(std::lround(slot->advance.x / 64.0));
			const FT_Bitmap& bitmap = slot->bitmap;
			if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
				continue;
			glyph.left = slot->bitmap_left;
			glyph.top = slot->bitmap_top;
			glyph.width = static_cast<int32>(bitmap.width);
			glyph.height = static_cast<int32>(bitmap.rows);
			glyph.offset = static_cast<uint32>(set.coverage.size());
			for (unsigned row = 0; row < bitmap.rows; row++) {
				const uint8* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
				set.coverage.insert(set.coverage.end(), src, src + bitmap.width);
			}
		}
	}

	std::mutex fLock;
	FT_Library fLibrary { nullptr };
	FT_Face fFaces[3] {};
	bool fFaceFailed[3] {};
	std::map<int32, std::unique_ptr<HostGlyphSet>> fSets;
};

GlyphCache& Cache()
{
	// Deliberately never destroyed: glyph sets are handed out for the process's whole life.
	static GlyphCache* sCache = new GlyphCache;
	return *sCache;
}

} // namespace

const HostFont* const host_plain_font = &sPlain;
const HostFont* const host_bold_font = &sBold;
const HostFont* const host_fixed_font = &sFixed;

void HostFont::SetSize(float size)
{
	if (!(size == size))
		return;
	fSize = std::clamp(size, kMinSize, kMaxSize);
}

void HostFont::SetTo(const HostFont& other, uint32 mask)
{
	if (mask & HOST_FONT_FAMILY_AND_STYLE)
		fFamily = other.fFamily;
	if (mask & HOST_FONT_SIZE)
		fSize = other.fSize;
	if (mask & HOST_FONT_ENCODING)
		fEncoding = other.fEncoding;
}

void HostFont::GetHeight(host_font_height* height) const
{
	if (height != nullptr)
		*height = Glyphs().height;
}

float HostFont::StringWidth(const char* text) const
{
	return text == nullptr ? 0 : StringWidth(text, static_cast<int32>(std::strlen(text)));
}

float HostFont::StringWidth(const char* text, int32 length) const
{
	if (text == nullptr || length <= 0)
		return 0;
	const HostGlyphSet& set = Glyphs();
	int32 width = 0;
	for (int32 i = 0; i < length; i++)
		width += set.glyphs[static_cast<uint8>(text[i])].advance;
	return static_cast<float>(width);
}

const HostGlyphSet& HostFont::Glyphs() const
{
	return Cache().Get(fFamily, fSize);
}
