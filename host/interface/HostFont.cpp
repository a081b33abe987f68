#include "host/interface/HostFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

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

public:
	// Lays the text out (shaped, with fallback faces) at the size; without `glyphs` only its
	// advance is wanted.
	int32 Shape(HostFontFamily family, float size, uint8 encoding, const char* text, int32 length,
		HostShapedText* shaped)
	{
		if (shaped != nullptr)
			shaped->glyphs.clear();
		std::lock_guard lock(fLock);
		HostTextEncoding::Decode(encoding, text, length, &fCodes, &fOffsets);
		const int32 size4 = static_cast<int32>(std::lround(size * 4));
		const int primary = static_cast<int>(family);
		if (Face(primary) == nullptr)
			return 0;
		// Runs of characters that one face draws; control characters are not drawn.
		fCodeSlots.resize(fCodes.size());
		for (size_t i = 0; i < fCodes.size(); i++)
			fCodeSlots[i] = IsControl(fCodes[i]) ? -1 : SlotFor(primary, encoding, fCodes[i]);
		int64_t pen = 0;  // 26.6
		size_t index = 0;
		while (index < fCodes.size()) {
			const int slot = fCodeSlots[index];
			size_t end = index + 1;
			while (end < fCodes.size() && fCodeSlots[end] == slot)
				end++;
			if (slot >= 0)
				pen = ShapeRun(slot, size4, index, end, pen, shaped);
			index = end;
		}
		const int32 advance = static_cast<int32>((pen + 32) >> 6);
		if (shaped != nullptr)
			shaped->advance = advance;
		return advance;
	}

private:
	struct Slot {
		FT_Face face { nullptr };
		hb_font_t* font { nullptr };  // HarfBuzz's own reading of the same file, for shaping
		int32 size4 { 0 };  // the size the face is set to, in quarter points
		std::string file;
		int index { 0 };
	};
	struct RenderedGlyph {
		HostGlyph glyph;
		std::vector<uint8> coverage;
	};

	static bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

	// The language whose glyph forms the fallback fonts should prefer for an encoding's text.
	static const char* LanguageOf(uint8 encoding)
	{
		switch (encoding) {
			case HOST_TIS_620: return "th";
			case HOST_SHIFT_JIS: return "ja";
			case HOST_GBK: return "zh-cn";
			case HOST_BIG5: return "zh-tw";
			case HOST_EUC_KR: return "ko";
			case HOST_WINDOWS_1251:
			case HOST_KOI8_R:
			case HOST_IBM866: return "ru";
			default: return nullptr;
		}
	}

	FT_Face Face(int slot)
	{
		if (slot < 3 && fSlots[slot].face == nullptr && !fFaceFailed[slot]) {
			std::string file = FindFontFile(static_cast<HostFontFamily>(slot));
			fSlots[slot].face = OpenFace(file.c_str(), 0);
			fSlots[slot].file = file;
			fFaceFailed[slot] = fSlots[slot].face == nullptr;
		}
		return fSlots[slot].face;
	}

	FT_Face OpenFace(const char* file, int index)
	{
		if (fLibrary == nullptr && FT_Init_FreeType(&fLibrary) != 0) {
			fLibrary = nullptr;
			return nullptr;
		}
		FT_Face face = nullptr;
		if (FT_New_Face(fLibrary, file, index, &face) != 0)
			return nullptr;
		return face;
	}

	FT_Face Face(HostFontFamily family) { return Face(static_cast<int>(family)); }

	// The face slot that draws the character: the family's own face when it has the glyph,
	// else the first of fontconfig's fallback fonts for the language that has it, else the
	// family's face (its missing-glyph box).
	int SlotFor(int primary, uint8 encoding, char32_t code)
	{
		if (FT_Get_Char_Index(fSlots[primary].face, code) != 0)
			return primary;
		const char* language = LanguageOf(encoding);
		const uint64_t key = static_cast<uint64_t>(code) << 16 | static_cast<uint64_t>(primary) << 8 | encoding;
		auto found = fFallbackFor.find(key);
		if (found != fFallbackFor.end())
			return found->second;
		int slot = primary;
		FcFontSet* fonts = FallbackFonts(primary, language);
		for (int i = 0; fonts != nullptr && i < fonts->nfont; i++) {
			FcCharSet* characters = nullptr;
			if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch
				|| !FcCharSetHasChar(characters, code))
				continue;
			FcChar8* file = nullptr;
			int index = 0;
			if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
				continue;
			FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
			slot = SlotForFile(reinterpret_cast<const char*>(file), index);
			if (slot >= 0)
				break;
			slot = primary;
		}
		fFallbackFor.emplace(key, slot);
		return slot;
	}

	int SlotForFile(const char* file, int index)
	{
		std::string key = std::string(file) + "#" + std::to_string(index);
		auto found = fSlotForFile.find(key);
		if (found != fSlotForFile.end())
			return found->second;
		FT_Face face = OpenFace(file, index);
		int slot = -1;
		if (face != nullptr) {
			fSlots.push_back(Slot { face, nullptr, 0, file, index });
			slot = static_cast<int>(fSlots.size()) - 1;
		}
		fSlotForFile.emplace(key, slot);
		return slot;
	}

	// Fontconfig's fonts in order of preference for the family and language, looked up once.
	// Fontconfig stays open from here on: the sets point into its cache.
	FcFontSet* FallbackFonts(int primary, const char* language)
	{
		std::string key = std::to_string(primary) + (language != nullptr ? language : "");
		auto found = fFallbackFonts.find(key);
		if (found != fFallbackFonts.end())
			return found->second;
		FcFontSet* fonts = nullptr;
		if (FcInit()) {
			const char* names[3] { "DejaVu Sans", "DejaVu Sans:style=Bold", "DejaVu Sans Mono" };
			FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(names[primary]));
			if (pattern != nullptr) {
				if (language != nullptr)
					FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
				FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
				FcDefaultSubstitute(pattern);
				FcResult result;
				fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
				FcPatternDestroy(pattern);
			}
		}
		fFallbackFonts.emplace(key, fonts);
		return fonts;
	}

	// The slot's face at the size, with its HarfBuzz font. HarfBuzz reads the font's own
	// tables (faster than asking FreeType glyph by glyph) at the size in 26.6 units, so its
	// positions come out in 1/64 pixel.
	bool SetSize(Slot& slot, int32 size4)
	{
		if (slot.face == nullptr)
			return false;
		if (slot.font == nullptr) {
			hb_blob_t* blob = hb_blob_create_from_file_or_fail(slot.file.c_str());
			if (blob == nullptr)
				return false;
			hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(slot.index));
			hb_blob_destroy(blob);
			slot.font = hb_font_create(face);
			hb_face_destroy(face);
		}
		if (slot.size4 != size4) {
			if (FT_Set_Char_Size(slot.face, 0, static_cast<FT_F26Dot6>(size4 * 16), 72, 72) != 0)
				return false;
			slot.size4 = size4;
			hb_font_set_scale(slot.font, size4 * 16, size4 * 16);
		}
		return true;
	}

	int64_t ShapeRun(int slotIndex, int32 size4, size_t from, size_t to, int64_t pen, HostShapedText* shaped)
	{
		Slot& slot = fSlots[slotIndex];
		if (!SetSize(slot, size4))
			return pen;
		if (fBuffer == nullptr)
			fBuffer = hb_buffer_create();
		hb_buffer_clear_contents(fBuffer);
		for (size_t i = from; i < to; i++)
			hb_buffer_add(fBuffer, fCodes[i], static_cast<unsigned>(fOffsets[i]));
		hb_buffer_set_content_type(fBuffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
		hb_buffer_guess_segment_properties(fBuffer);
		// Lines are laid out left to right whatever their script.
		hb_buffer_set_direction(fBuffer, HB_DIRECTION_LTR);
		hb_shape(slot.font, fBuffer, nullptr, 0);
		unsigned count = 0;
		const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(fBuffer, &count);
		const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(fBuffer, &count);
		for (unsigned i = 0; i < count; i++) {
			if (shaped == nullptr) {
				pen += positions[i].x_advance;
				continue;
			}
			const RenderedGlyph* rendered = Rendered(slotIndex, infos[i].codepoint, size4);
			HostPlacedGlyph placed;
			placed.glyph = &rendered->glyph;
			placed.coverage = rendered->coverage.data();
			placed.x = static_cast<int32>((pen + positions[i].x_offset + 32) >> 6);
			placed.y = -static_cast<int32>((positions[i].y_offset + 32) >> 6);
			placed.byteOffset = static_cast<int32>(infos[i].cluster);
			shaped->glyphs.push_back(placed);
			pen += positions[i].x_advance;
		}
		return pen;
	}

	const RenderedGlyph* Rendered(int slotIndex, uint32 glyphIndex, int32 size4)
	{
		const uint64_t key = static_cast<uint64_t>(slotIndex) << 48 | static_cast<uint64_t>(size4) << 32 | glyphIndex;
		auto found = fRendered.find(key);
		if (found != fRendered.end())
			return found->second.get();
		auto rendered = std::make_unique<RenderedGlyph>();
		FT_Face face = fSlots[slotIndex].face;
		if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
			FT_GlyphSlot glyph = face->glyph;
			const FT_Bitmap& bitmap = glyph->bitmap;
			if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
				rendered->glyph.left = glyph->bitmap_left;
				rendered->glyph.top = glyph->bitmap_top;
				rendered->glyph.width = static_cast<int32>(bitmap.width);
				rendered->glyph.height = static_cast<int32>(bitmap.rows);
				for (unsigned row = 0; row < bitmap.rows; row++) {
					const uint8* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
					rendered->coverage.insert(rendered->coverage.end(), src, src + bitmap.width);
				}
			}
		}
		const RenderedGlyph* result = rendered.get();
		fRendered.emplace(key, std::move(rendered));
		return result;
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
		// The face is shared with shaping, which keeps the size it last set.
		if (face != nullptr)
			fSlots[static_cast<int>(family)].size4 = 0;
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
	std::vector<Slot> fSlots { 3 };  // the three families first, then fallback faces
	bool fFaceFailed[3] {};
	std::map<int32, std::unique_ptr<HostGlyphSet>> fSets;
	std::unordered_map<uint64_t, int> fFallbackFor;  // character, family, encoding -> slot
	std::map<std::string, int> fSlotForFile;        // "file#index" -> slot, −1 unusable
	std::map<std::string, FcFontSet*> fFallbackFonts;
	std::unordered_map<uint64_t, std::unique_ptr<RenderedGlyph>> fRendered;
	hb_buffer_t* fBuffer { nullptr };
	std::vector<char32_t> fCodes;
	std::vector<int32> fOffsets;
	std::vector<int> fCodeSlots;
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
	if (NeedsShaping(text, length))
		return static_cast<float>(Cache().Shape(fFamily, fSize, fEncoding, text, length, nullptr));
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

bool HostFont::NeedsShaping(const char* text, int32 length) const
{
	return text != nullptr && length > 0 && !HostTextEncoding::IsLatin1(fEncoding, text, length);
}

void HostFont::Shape(const char* text, int32 length, HostShapedText* shaped) const
{
	if (shaped == nullptr)
		return;
	if (text == nullptr || length <= 0) {
		shaped->glyphs.clear();
		shaped->advance = 0;
		return;
	}
	Cache().Shape(fFamily, fSize, fEncoding, text, length, shaped);
}
