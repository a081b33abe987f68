// The character encodings a font can draw text in (HostFont::SetEncoding), and what the fonts
// and the text views need of them: decoding bytes to Unicode code points with the byte offset of
// each character, character boundaries, and guessing the encoding of a text of unknown origin.
//
// UTF-8 is decoded here; the other encodings through iconv, once per process into a lookup
// table (the first use of a double-byte encoding costs a few milliseconds). A byte that starts
// no valid character decodes to U+FFFD on its own, so nothing is dropped and a bad byte never
// swallows the good ones after it. Tables are built under a mutex and never change afterwards;
// any thread may decode.
#pragma once

#include <string>
#include <vector>

#include "host/kernel/HostStatus.h"

enum : uint8 {
	HOST_UNICODE_UTF8 = 0,
	HOST_ISO_8859_1 = 1,
	HOST_WINDOWS_1252 = 20,  // Latin-1 with printable characters in 0x80..0x9F
	HOST_WINDOWS_1251 = 21,  // Cyrillic
	HOST_TIS_620 = 22,       // Thai
	HOST_SHIFT_JIS = 23,     // Japanese (Microsoft's code page 932)
	HOST_GBK = 24,           // Simplified Chinese (code page 936)
	HOST_BIG5 = 25,          // Traditional Chinese (code page 950)
	HOST_EUC_KR = 26,        // Korean (code page 949, a superset of EUC-KR)
	HOST_KOI8_R = 27,        // Cyrillic
	HOST_IBM866 = 28,        // Cyrillic (DOS)
};

class HostTextEncoding {
public:
	static constexpr char32_t kReplacement = 0xFFFD;

	// A short name of the encoding ("UTF-8", "ISO-8859-1", "TIS-620", ...); null when unknown.
	static const char* Name(uint8 encoding);
	static bool IsKnown(uint8 encoding) { return Name(encoding) != nullptr; }

	// The bytes as code points; offsets[i] is where code point i begins, and one more entry
	// holds `length`. Unknown encodings read as ISO 8859-1.
	static void Decode(uint8 encoding, const char* bytes, int32 length, std::vector<char32_t>* codes,
		std::vector<int32>* offsets);
	// The length in bytes (at least 1) of the character that begins at bytes[0].
	static int32 CharacterLength(uint8 encoding, const char* bytes, int32 length);
	// The start of the character that holds `offset`, scanning from `from`, a known boundary.
	static int32 CharacterStart(uint8 encoding, const char* bytes, int32 from, int32 offset);
	// True when every byte is a character of its own with a code point below 0x100, as in
	// ISO 8859-1 (so the fonts can draw the text from their 256-glyph tables).
	static bool IsLatin1(uint8 encoding, const char* bytes, int32 length);

	// The UTF-8 text with each byte that starts no valid character replaced by U+FFFD, for
	// places that take UTF-8 only (the desktop's window titles).
	static std::string ValidUtf8(const char* bytes, size_t length);

	// The encoding of the text as uchardet guesses it, among those above; ISO 8859-1 when the
	// guess is none of them or there is no guess (plain ASCII, Latin text, too little text).
	static uint8 Detect(const char* bytes, size_t length);
	// The encoding named as iconv or uchardet names it (case ignored); ISO 8859-1 when unknown.
	static uint8 ForName(const char* name);
};
