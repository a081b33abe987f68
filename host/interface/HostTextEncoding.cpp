/*
 * Turns byte strings in a fixed list of encodings into Unicode code points, and names, checks and
 * guesses encodings. UTF-8 and ISO-8859-1 are decoded directly. Every other listed encoding is
 * read through a Table that iconv fills once, on first use and under a mutex, and that is kept for
 * the life of the program. DecodeOne is the one-character step beneath Decode, CharacterLength and
 * CharacterStart. Detect asks uchardet for a charset name and maps it back through the alias list
 * with ForName.
 */
#include "host/interface/HostTextEncoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

#include <iconv.h>
#include <uchardet/uchardet.h>

namespace {

// Marks a table entry with no character. It lies above every code point, so it cannot collide with
// one.
constexpr char32_t kInvalid = 0xFFFFFFFF;

struct EncodingInfo {
	uint8 encoding;
	const char* name;       // shown
	const char* iconvName;  // null: decoded here
	bool doubleByte;
};

// Entries with a null iconvName are handled by DecodeOne before any table lookup.
constexpr EncodingInfo kEncodings[] {
	{ HOST_UNICODE_UTF8, "UTF-8", nullptr, false },
	{ HOST_ISO_8859_1, "ISO-8859-1", nullptr, false },
	{ HOST_WINDOWS_1252, "WINDOWS-1252", "CP1252", false },
	{ HOST_WINDOWS_1251, "WINDOWS-1251", "CP1251", false },
	{ HOST_TIS_620, "TIS-620", "TIS-620", false },
	{ HOST_SHIFT_JIS, "SHIFT_JIS", "CP932", true },
	{ HOST_GBK, "GBK", "CP936", true },
	{ HOST_BIG5, "BIG5", "CP950", true },
	{ HOST_EUC_KR, "EUC-KR", "CP949", true },
	{ HOST_KOI8_R, "KOI8-R", "KOI8-R", false },
	{ HOST_IBM866, "IBM866", "CP866", false },
};

// Names that uchardet and iconv use for the encodings above, or for encodings whose text
// these read the same.
struct Alias {
	const char* name;
	uint8 encoding;
};

// Matched with strcasecmp, so case does not matter; several names may map to one encoding.
constexpr Alias kAliases[] {
	{ "UTF-8", HOST_UNICODE_UTF8 }, { "UTF8", HOST_UNICODE_UTF8 },
	{ "ISO-8859-1", HOST_ISO_8859_1 }, { "ASCII", HOST_ISO_8859_1 }, { "LATIN1", HOST_ISO_8859_1 },
	{ "WINDOWS-1252", HOST_WINDOWS_1252 }, { "CP1252", HOST_WINDOWS_1252 },
	{ "WINDOWS-1251", HOST_WINDOWS_1251 }, { "CP1251", HOST_WINDOWS_1251 },
	// Short Cyrillic texts in code page 1251 are often taken for Mac Cyrillic, whose lower-case
	// letters are the same bytes; karaoke files are written in 1251.
	{ "MAC-CYRILLIC", HOST_WINDOWS_1251 },
	{ "KOI8-R", HOST_KOI8_R }, { "IBM866", HOST_IBM866 }, { "CP866", HOST_IBM866 },
	{ "TIS-620", HOST_TIS_620 }, { "ISO-8859-11", HOST_TIS_620 }, { "WINDOWS-874", HOST_TIS_620 },
	{ "CP874", HOST_TIS_620 },
	{ "SHIFT_JIS", HOST_SHIFT_JIS }, { "SJIS", HOST_SHIFT_JIS }, { "CP932", HOST_SHIFT_JIS },
	{ "GB18030", HOST_GBK }, { "GBK", HOST_GBK }, { "GB2312", HOST_GBK }, { "EUC-CN", HOST_GBK },
	{ "CP936", HOST_GBK },
	{ "BIG5", HOST_BIG5 }, { "CP950", HOST_BIG5 },
	{ "EUC-KR", HOST_EUC_KR }, { "UHC", HOST_EUC_KR }, { "CP949", HOST_EUC_KR },
};

const EncodingInfo* InfoFor(uint8 encoding)
{
	for (const EncodingInfo& info : kEncodings) {
		if (info.encoding == encoding)
			return &info;
	}
	return nullptr;
}

// An encoding read through iconv once: the code point of each single byte, and for
// double-byte encodings of each lead and trail byte pair; kInvalid where there is none.
struct Table {
	std::array<char32_t, 256> single;
	std::unique_ptr<char32_t[]> pairs;  // 65536 entries, double-byte encodings only
};

char32_t Convert(iconv_t converter, const unsigned char* bytes, size_t count)
{
	// The reset clears any shift state left from the previous call. A result counts only if all
	// the input was consumed and exactly four bytes (one UTF-32LE unit) came out. A lone lead byte
	// of a double-byte encoding fails here, which is how Build marks lead bytes.
	iconv(converter, nullptr, nullptr, nullptr, nullptr);
	char in[2] { static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0' };
	unsigned char out[8] {};
	char* inPointer = in;
	size_t inLeft = count;
	char* outPointer = reinterpret_cast<char*>(out);
	size_t outLeft = sizeof out;
	if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)
		|| inLeft != 0 || sizeof out - outLeft != 4)
		return kInvalid;
	// The result is assembled little-endian: E9 00 00 00 gives U+00E9.
	return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32>(out[3]) << 24);
}

void Build(const EncodingInfo& info, Table& table)
{
	// Every entry starts as kInvalid, so a byte that iconv cannot convert stays marked.
	table.single.fill(kInvalid);
	iconv_t converter = iconv_open("UTF-32LE", info.iconvName);
	if (converter == reinterpret_cast<iconv_t>(-1)) {
		// Without the converter the bytes still show, as Latin-1.
		for (int b = 0; b < 256; b++)
			table.single[b] = static_cast<char32_t>(b);
		return;
	}
	for (int b = 0; b < 256; b++) {
		const unsigned char byte = static_cast<unsigned char>(b);
		table.single[b] = b < 0x80 ? static_cast<char32_t>(b) : Convert(converter, &byte, 1);
	}
	if (info.doubleByte) {
		table.pairs = std::make_unique<char32_t[]>(65536);
		std::fill(table.pairs.get(), table.pairs.get() + 65536, kInvalid);
		// Only bytes that failed alone are tried as leads (0x81..0xFE), paired with trails
		// 0x40..0xFE. The pair table is indexed by lead << 8 | trail.
		for (int lead = 0x81; lead < 0xFF; lead++) {
			if (table.single[lead] != kInvalid)
				continue;
			for (int trail = 0x40; trail < 0xFF; trail++) {
				const unsigned char pair[2] { static_cast<unsigned char>(lead), static_cast<unsigned char>(trail) };
				table.pairs[lead << 8 | trail] = Convert(converter, pair, 2);
			}
		}
	}
	iconv_close(converter);
}

const Table& TableFor(const EncodingInfo& info)
{
	static std::mutex sLock;
	static std::unique_ptr<Table> sTables[std::size(kEncodings)];
	// The index comes from the entry's place in kEncodings, so info must be one of its elements.
	const size_t index = static_cast<size_t>(&info - kEncodings);
	std::lock_guard lock(sLock);
	// A table is built once and never replaced, so the returned reference stays valid after the
	// lock is released.
	if (!sTables[index]) {
		auto table = std::make_unique<Table>();
		Build(info, *table);
		sTables[index] = std::move(table);
	}
	return *sTables[index];
}

// One UTF-8 character at bytes[0]: its code point and length; an invalid or incomplete
// sequence is one byte of U+FFFD.
char32_t DecodeUtf8(const unsigned char* bytes, int32 length, int32* used)
{
	*used = 1;
	const unsigned char lead = bytes[0];
	if (lead < 0x80)
		return lead;
	int32 count = 0;
	char32_t code = 0;
	char32_t minimum = 0;
	// Leads C0, C1 and F5 and above are rejected outright. For C3 A9: count is 2 and code starts
	// as 0x03, then 0x03 << 6 | 0x29 = 0xE9.
	if (lead >= 0xC2 && lead <= 0xDF) {
		count = 2; code = lead & 0x1F; minimum = 0x80;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		count = 3; code = lead & 0x0F; minimum = 0x800;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		count = 4; code = lead & 0x07; minimum = 0x10000;
	} else {
		return HostTextEncoding::kReplacement;
	}
	if (count > length)
		return HostTextEncoding::kReplacement;
	for (int32 i = 1; i < count; i++) {
		if ((bytes[i] & 0xC0) != 0x80)
			return HostTextEncoding::kReplacement;
		code = code << 6 | (bytes[i] & 0x3F);
	}
	// Overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF and surrogates are
	// refused, and used stays 1.
	if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		return HostTextEncoding::kReplacement;
	*used = count;
	return code;
}

char32_t DecodeOne(uint8 encoding, const unsigned char* bytes, int32 length, int32* used)
{
	*used = 1;
	const EncodingInfo* info = InfoFor(encoding);
	// An encoding not in the list, and ISO-8859-1, map each byte to the code point of the same
	// value.
	if (info == nullptr || encoding == HOST_ISO_8859_1)
		return bytes[0];
	if (encoding == HOST_UNICODE_UTF8)
		return DecodeUtf8(bytes, length, used);
	if (bytes[0] < 0x80)
		return bytes[0];
	const Table& table = TableFor(*info);
	char32_t code = table.single[bytes[0]];
	if (code != kInvalid)
		return code;
	// A byte with no single mapping is tried as the lead of a pair, and the trail is read only if
	// it lies inside the buffer.
	if (table.pairs && length >= 2) {
		code = table.pairs[bytes[0] << 8 | bytes[1]];
		if (code != kInvalid) {
			*used = 2;
			return code;
		}
	}
	return HostTextEncoding::kReplacement;
}

}  // namespace

const char*
HostTextEncoding::Name(uint8 encoding)
{
	const EncodingInfo* info = InfoFor(encoding);
	return info != nullptr ? info->name : nullptr;
}

void
HostTextEncoding::Decode(uint8 encoding, const char* bytes, int32 length, std::vector<char32_t>* codes,
	std::vector<int32>* offsets)
{
	// Afterwards, offsets holds one more entry than codes: the start of each character, then the
	// total length. Empty input gives just offset 0. In UTF-8, 61 C3 A9 gives codes 0x61 and 0xE9
	// with offsets 0, 1 and 3.
	codes->clear();
	offsets->clear();
	if (bytes == nullptr || length <= 0) {
		offsets->push_back(0);
		return;
	}
	codes->reserve(static_cast<size_t>(length));
	offsets->reserve(static_cast<size_t>(length) + 1);
	const auto* data = reinterpret_cast<const unsigned char*>(bytes);
	for (int32 at = 0; at < length;) {
		int32 used = 1;
		codes->push_back(DecodeOne(encoding, data + at, length - at, &used));
		offsets->push_back(at);
		at += used;
	}
	offsets->push_back(length);
}

int32
HostTextEncoding::CharacterLength(uint8 encoding, const char* bytes, int32 length)
{
	if (bytes == nullptr || length <= 1)
		return 1;
	int32 used = 1;
	DecodeOne(encoding, reinterpret_cast<const unsigned char*>(bytes), length, &used);
	return used;
}

int32
HostTextEncoding::CharacterStart(uint8 encoding, const char* bytes, int32 from, int32 offset)
{
	// Walks forward one character at a time from `from`, which must start a character, and returns
	// the start of the character containing offset. For 61 C3 A9 with from 0 and offset 2, the
	// walk steps 0 to 1, then 1 to 3, past 2, so the result is 1.
	if (bytes == nullptr || offset <= from)
		return offset;
	int32 at = from;
	for (;;) {
		const int32 next = at + CharacterLength(encoding, bytes + at, offset + 4 - at);
		if (next > offset)
			return at;
		at = next;
	}
}

bool
HostTextEncoding::IsLatin1(uint8 encoding, const char* bytes, int32 length)
{
	// An encoding that IsKnown rejects counts as Latin-1, since DecodeOne reads it byte for byte.
	if (encoding == HOST_ISO_8859_1 || !IsKnown(encoding))
		return true;
	const auto* data = reinterpret_cast<const unsigned char*>(bytes);
	if (encoding == HOST_UNICODE_UTF8 || encoding == HOST_WINDOWS_1252) {
		// ASCII is Latin-1 byte for byte; anything else is not one byte per character, or
		// (0x80..0x9F in code page 1252) not below 0x100.
		for (int32 i = 0; i < length; i++) {
			if (data[i] >= 0x80 && (encoding == HOST_UNICODE_UTF8 || data[i] < 0xA0))
				return false;
		}
		return true;
	}
	for (int32 i = 0; i < length; i++) {
		// In the other encodings only ASCII is taken to match Latin-1, so any high byte
		// disqualifies the text.
		if (data[i] >= 0x80)
			return false;
	}
	return true;
}

std::string
HostTextEncoding::ValidUtf8(const char* bytes, size_t length)
{
	std::string valid;
	if (bytes == nullptr)
		return valid;
	valid.reserve(length);
	const auto* data = reinterpret_cast<const unsigned char*>(bytes);
	for (size_t at = 0; at < length;) {
		int32 used = 1;
		const size_t left = std::min<size_t>(length - at, 4);
		// A genuine encoded U+FFFD also decodes to kReplacement, so its three bytes EF BF BD are
		// recognised and copied whole; a real failure emits the replacement and advances one byte.
		if (DecodeUtf8(data + at, static_cast<int32>(left), &used) == kReplacement
			&& !(used == 3 && data[at] == 0xEF && data[at + 1] == 0xBF && data[at + 2] == 0xBD))
			valid += "\xEF\xBF\xBD";
		else
			valid.append(bytes + at, static_cast<size_t>(used));
		at += static_cast<size_t>(used);
	}
	return valid;
}

uint8
HostTextEncoding::ForName(const char* name)
{
	// A null or unknown name falls back to ISO-8859-1, under which every byte decodes.
	if (name == nullptr)
		return HOST_ISO_8859_1;
	for (const Alias& alias : kAliases) {
		if (strcasecmp(alias.name, name) == 0)
			return alias.encoding;
	}
	return HOST_ISO_8859_1;
}

uint8
HostTextEncoding::Detect(const char* bytes, size_t length)
{
	if (bytes == nullptr || length == 0)
		return HOST_ISO_8859_1;
	uchardet_t detector = uchardet_new();
	if (detector == nullptr)
		return HOST_ISO_8859_1;
	uint8 encoding = HOST_ISO_8859_1;
	// The charset is read only when uchardet accepted the data; otherwise the text is taken as
	// ISO-8859-1.
	if (uchardet_handle_data(detector, bytes, length) == 0) {
		uchardet_data_end(detector);
		encoding = ForName(uchardet_get_charset(detector));
	}
	uchardet_delete(detector);
	return encoding;
}
