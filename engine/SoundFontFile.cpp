#include "engine/SoundFontFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

uint32_t ReadLe32(const uint8_t* bytes)
{
	return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
		| (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The INAM text may be long in a hostile file; a display name needs no more than this.
constexpr uint32_t kMaxNameBytes { 256 };

} // namespace

BAEResult SoundFontFile::Inspect(const std::string& path, std::string& name)
{
	name.clear();
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return kBAEFileNotFound;
	file.seekg(0, std::ios::end);
	const std::streamoff fileSize = file.tellg();
	file.seekg(0);
	uint8_t header[12];
	if (fileSize < 12 || !file.read(reinterpret_cast<char*>(header), 12))
		return kBAEBadFile;
	if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "sfbk", 4) != 0)
		return kBAEBadFile;
	const uint64_t riffEnd = std::min<uint64_t>(8 + static_cast<uint64_t>(ReadLe32(header + 4)), static_cast<uint64_t>(fileSize));

	bool haveInfo = false, haveSamples = false, havePresets = false;
	uint64_t offset = 12;
	// Top-level chunks: each LIST names its kind; only INFO is read inside.
	while (offset + 8 <= riffEnd) {
		uint8_t chunk[12];
		file.seekg(static_cast<std::streamoff>(offset));
		if (!file.read(reinterpret_cast<char*>(chunk), 12))
			break;
		const uint64_t size = ReadLe32(chunk + 4);
		const uint64_t end = offset + 8 + size;
		if (end > riffEnd)
			return kBAEBadFile;
		if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4) {
			if (std::memcmp(chunk + 8, "INFO", 4) == 0) {
				haveInfo = true;
				uint64_t sub = offset + 12;
				while (sub + 8 <= end) {
					uint8_t subHeader[8];
					file.seekg(static_cast<std::streamoff>(sub));
					if (!file.read(reinterpret_cast<char*>(subHeader), 8))
						return kBAEBadFile;
					const uint64_t subSize = ReadLe32(subHeader + 4);
					if (sub + 8 + subSize > end)
						return kBAEBadFile;
					if (std::memcmp(subHeader, "INAM", 4) == 0) {
						std::vector<char> text(static_cast<size_t>(std::min<uint64_t>(subSize, kMaxNameBytes)));
						if (!file.read(text.data(), static_cast<std::streamsize>(text.size())))
							return kBAEBadFile;
						name.assign(text.data(), strnlen(text.data(), text.size()));
					}
					sub += 8 + subSize + (subSize & 1);
				}
			} else if (std::memcmp(chunk + 8, "sdta", 4) == 0) {
				haveSamples = true;
			} else if (std::memcmp(chunk + 8, "pdta", 4) == 0) {
				havePresets = true;
			}
		}
		offset = end;
		if (size & 1) {
			// Chunks are padded to even sizes, but some files leave the pad out: take it only
			// when the next chunk does not start right here.
			uint8_t next[4] {};
			file.seekg(static_cast<std::streamoff>(end));
			if (!file.read(reinterpret_cast<char*>(next), 4) || std::memcmp(next, "LIST", 4) != 0)
				offset = end + 1;
			file.clear();
		}
	}
	return haveInfo && haveSamples && havePresets ? kBAENoError : kBAEBadFile;
}
