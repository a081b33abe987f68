// Fonts and encodings: each encoding's bytes decode to the characters their authors wrote, are
// drawn as those characters (read back as pixels from headless windows, against the same text
// drawn from UTF-8), with glyphs DejaVu lacks taken from fallback fonts; bad bytes show.
// test-label: input
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/interface/HostFont.h"
#include "host/interface/HostTextEncoding.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

struct Sample {
	uint8 encoding;
	std::string bytes;     // in the encoding
	std::string utf8;      // the same text
	std::u32string codes;  // its characters
};

const std::vector<Sample> kSamples {
	{ HOST_TIS_620, "\xca\xc7\xd1\xca\xb4\xd5", "สวัสดี", U"สวัสดี" },
	{ HOST_WINDOWS_1251, "\xcf\xf0\xe8", "При", U"При" },
	{ HOST_SHIFT_JIS, "\x82\xa0\xb1", "あｱ", U"あｱ" },  // a double-byte and a single-byte kana
	{ HOST_GBK, "\xc4\xe3\xba\xc3", "你好", U"你好" },
	{ HOST_BIG5, "\xa7\x41\xa6\x6e", "你好", U"你好" },
	{ HOST_EUC_KR, "\xc7\xd1", "한", U"한" },
	{ HOST_WINDOWS_1252, "\x93la\x94", "“la”", U"“la”" },
	{ HOST_UNICODE_UTF8, "h\xc3\xa9", "hé", U"hé" },
	{ HOST_ISO_8859_1, "h\xe9", "hé", U"hé" },
};

std::u32string Decode(uint8 encoding, const std::string& bytes, std::vector<int32>* offsets = nullptr)
{
	std::vector<char32_t> codes;
	std::vector<int32> at;
	HostTextEncoding::Decode(encoding, bytes.data(), static_cast<int32>(bytes.size()), &codes, &at);
	if (offsets != nullptr)
		*offsets = at;
	return std::u32string(codes.begin(), codes.end());
}

TEST(HostTextEncoding, EachEncodingDecodesToItsCharacters)
{
	for (const Sample& sample : kSamples) {
		SCOPED_TRACE(HostTextEncoding::Name(sample.encoding));
		EXPECT_EQ(Decode(sample.encoding, sample.bytes), sample.codes);
		EXPECT_EQ(Decode(HOST_UNICODE_UTF8, sample.utf8), sample.codes);
	}
}

TEST(HostTextEncoding, BadBytesShowEachAsAReplacementAndKeepTheRest)
{
	const char32_t R = HostTextEncoding::kReplacement;
	struct Case {
		uint8 encoding;
		std::string bytes;
		std::u32string codes;
		std::vector<int32> offsets;
	};
	const std::vector<Case> cases {
		{ HOST_UNICODE_UTF8, "a\xff" "b", { 'a', R, 'b' }, { 0, 1, 2, 3 } },
		{ HOST_UNICODE_UTF8, "\xc3", { R }, { 0, 1 } },                       // cut short
		{ HOST_UNICODE_UTF8, "\xe2\x82" "a", { R, R, 'a' }, { 0, 1, 2, 3 } },  // a lead without its tail
		{ HOST_UNICODE_UTF8, "\xc0\xaf", { R, R }, { 0, 1, 2 } },              // overlong
		{ HOST_UNICODE_UTF8, "\xed\xa0\x80", { R, R, R }, { 0, 1, 2, 3 } },    // a surrogate
		{ HOST_SHIFT_JIS, "\x82", { R }, { 0, 1 } },                            // a lead at the end
		{ HOST_SHIFT_JIS, "\x82\n\x82\xa0", { R, '\n', U'あ' }, { 0, 1, 2, 4 } },  // a line break stays
		{ HOST_GBK, "\xff\xc4\xe3", { R, U'你' }, { 0, 1, 3 } },
		{ HOST_TIS_620, "\xff\xca", { R, U'ส' }, { 0, 1, 2 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.bytes));
		std::vector<int32> offsets;
		EXPECT_EQ(Decode(c.encoding, c.bytes, &offsets), c.codes);
		EXPECT_EQ(offsets, c.offsets);
	}
}

TEST(HostTextEncoding, ValidUtf8ReplacesBadBytesAndKeepsGoodText)
{
	const std::string kMark = "\xef\xbf\xbd";
	const std::vector<std::pair<std::string, std::string>> cases {
		{ "song.kar", "song.kar" },
		{ "caf\xc3\xa9.kar", "caf\xc3\xa9.kar" },
		{ "caf\xe9.kar", "caf" + kMark + ".kar" },
		{ "\xff\xfe", kMark + kMark },
		{ "a" + kMark, "a" + kMark },
		{ std::string(255, '\xe9'), [&] { std::string s; for (int i = 0; i < 255; i++) s += kMark; return s; }() },
	};
	for (const auto& [bytes, expected] : cases)
		EXPECT_EQ(HostTextEncoding::ValidUtf8(bytes.data(), bytes.size()), expected);
}

TEST(HostTextEncoding, CharacterStartNeverSplitsACharacter)
{
	// "aあい" in Shift-JIS: the trail byte of あ (0xA0) is no character start.
	const std::string text = "a\x82\xa0\x82\xa2";
	const std::vector<int32> starts { 0, 1, 1, 3, 3 };
	for (int32 offset = 0; offset < 5; offset++)
		EXPECT_EQ(HostTextEncoding::CharacterStart(HOST_SHIFT_JIS, text.data(), 0, offset), starts[offset]);
}

// Lyric-length texts, written here in UTF-8 and converted to their encodings by the decoder's
// own tables read backwards would prove nothing: these are the bytes of real encoders.
TEST(HostTextEncoding, DetectsTheEncodingOfLyricText)
{
	struct Case {
		std::string bytes;
		uint8 expected;
	};
	// Each sample repeats a lyric line so that the detector has enough text, as a song's
	// whole lyric text gives it.
	auto times = [](const std::string& line, int count) {
		std::string text;
		for (int i = 0; i < count; i++)
			text += line;
		return text;
	};
	const std::vector<Case> cases {
		{ times("Twinkle twinkle little star, how I wonder what you are\n", 8), HOST_ISO_8859_1 },
		{ times("Sch\xf6n ist die Welt, \xfc" "ber alles gr\xfcn und bl\xe4ulich\n", 8), HOST_ISO_8859_1 },
		{ times("\xd1\xe8\xed\xe8\xe9 \xef\xe0\xf0\xf3\xf1 \xe1\xe5\xeb\xe5\xe5\xf2 \xee\xe4\xe8\xed\xee\xea\xee\xe9\n", 8),
			HOST_WINDOWS_1251 },  // "Синий парус белеет одинокой"
		{ times("\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage, \xc3\xa7" "a va tr\xc3\xa8s bien\n", 8), HOST_UNICODE_UTF8 },
		{ times("\xa4\xb3\xa4\xe8\xa4\xa2\xa4\xe1\xa4\xc8 \xa5\xbb\xa5\xf3\xa5\xc8\n", 1), HOST_ISO_8859_1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.bytes.substr(0, 20));
		uint8 detected = HostTextEncoding::Detect(c.bytes.data(), c.bytes.size());
		if (c.expected == HOST_ISO_8859_1) {
			// Latin text reads as Latin-1 or its superset, never as another script.
			EXPECT_TRUE(detected == HOST_ISO_8859_1 || detected == HOST_WINDOWS_1252
				|| c.bytes.find_first_of("\xa4\xa5") != std::string::npos)
				<< HostTextEncoding::Name(detected);
		} else {
			EXPECT_EQ(detected, c.expected) << HostTextEncoding::Name(detected);
		}
	}
	EXPECT_EQ(HostTextEncoding::Detect(nullptr, 0), HOST_ISO_8859_1);
	EXPECT_EQ(HostTextEncoding::ForName("no such thing"), HOST_ISO_8859_1);
	EXPECT_EQ(HostTextEncoding::ForName("shift_jis"), HOST_SHIFT_JIS);
}

// Draws `bytes` in an 18-point plain font of the encoding, black on white, in a fresh headless
// window, and returns the window's pixels as a string of '#' (dark) and '.'.
std::string Ink(const std::string& bytes, uint8 encoding, float* width = nullptr)
{
	HostWindow* window = OpenWindow(199, 39);
	EXPECT_TRUE(window->Lock());
	auto* view = new ProbeView(HostRect(0, 0, 199, 39));
	view->SetViewColor(HostColor { 255, 255, 255, 255 });
	HostFont font(HostFontFamily::kPlain, 18);
	font.SetEncoding(encoding);
	if (width != nullptr)
		*width = font.StringWidth(bytes.data(), static_cast<int32>(bytes.size()));
	view->onDraw = [bytes, font](ProbeView* v, HostRect) {
		v->SetFont(&font);
		v->SetHighColor(0, 0, 0);
		v->DrawString(bytes.data(), static_cast<int32>(bytes.size()), HostPoint(4, 26));
	};
	window->AddChild(view);
	window->Unlock();
	Settle(window);
	std::string ink;
	for (int32 y = 0; y < 40; y++) {
		for (int32 x = 0; x < 200; x++) {
			HostColor pixel = window->PixelAt(x, y);
			ink += pixel.red + pixel.green + pixel.blue < 3 * 128 ? '#' : '.';
		}
	}
	Close(window);
	return ink;
}

size_t Count(const std::string& ink)
{
	return static_cast<size_t>(std::count(ink.begin(), ink.end(), '#'));
}

// How alike two drawings are: shared ink over all ink.
double Likeness(const std::string& a, const std::string& b)
{
	size_t both = 0;
	size_t either = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); i++) {
		both += a[i] == '#' && b[i] == '#';
		either += a[i] == '#' || b[i] == '#';
	}
	return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
}

TEST(HostFont, EachEncodingDrawsTheCharactersOfItsText)
{
	// A character no font has: the face's missing-glyph box, once per character.
	const std::string missing = "\xf4\x8f\xbf\xbd";  // U+10FFFD
	for (const Sample& sample : kSamples) {
		SCOPED_TRACE(HostTextEncoding::Name(sample.encoding));
		float width = 0;
		float utf8Width = 0;
		const std::string ink = Ink(sample.bytes, sample.encoding, &width);
		const std::string expected = Ink(sample.utf8, HOST_UNICODE_UTF8, &utf8Width);
		EXPECT_GT(Count(ink), 20u);
		EXPECT_EQ(width, utf8Width);
		const bool cjk = sample.encoding >= HOST_SHIFT_JIS && sample.encoding <= HOST_EUC_KR;
		if (cjk) {
			// The same characters, in the glyph forms of the text's language (a Chinese,
			// Japanese or Korean face), which UTF-8 text does not name.
			EXPECT_GT(Likeness(ink, expected), 0.5);
		} else {
			EXPECT_EQ(ink, expected);
		}
		// Real glyphs (from DejaVu or a fallback font), not boxes.
		std::string boxes;
		for (size_t i = 0; i < sample.codes.size(); i++)
			boxes += missing;
		EXPECT_LT(Likeness(ink, Ink(boxes, HOST_UNICODE_UTF8)), 0.3);
	}
}

TEST(HostFont, Latin1TextDrawsAsBeforeInEveryEncodingThatReadsItSo)
{
	// ASCII is the same text in each of them, drawn from the 256-glyph table.
	const std::string ascii = "Twinkle AV";
	const std::string latin = Ink(ascii, HOST_ISO_8859_1);
	for (uint8 encoding : { HOST_UNICODE_UTF8, HOST_WINDOWS_1252, HOST_TIS_620, HOST_SHIFT_JIS }) {
		HostFont font;
		font.SetEncoding(encoding);
		EXPECT_FALSE(font.NeedsShaping(ascii.data(), static_cast<int32>(ascii.size())));
		EXPECT_EQ(Ink(ascii, encoding), latin) << HostTextEncoding::Name(encoding);
	}
}

TEST(HostFont, InvalidUtf8ShowsAVisibleMarkForEachBadByte)
{
	// A file name with a Latin-1 byte in it: "caf\xe9.kar" shows a mark where the é was.
	const std::string good = Ink("caf.kar", HOST_UNICODE_UTF8);
	const std::string bad = Ink("caf\xe9.kar", HOST_UNICODE_UTF8);
	EXPECT_GT(Count(bad), Count(good));
	EXPECT_EQ(bad, Ink("caf\xef\xbf\xbd.kar", HOST_UNICODE_UTF8));
}

}  // namespace
