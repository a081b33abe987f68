// tunewell-render SONG [-o OUT.wav] [--bank PATH] [--quality 3|4|6] [--reverb 1..11] [--volume N]
//                 [--max-seconds N]
// Renders a song offline, as fast as the machine allows, through the player's own engine, to a
// 16-bit stereo WAV file, keeping the release and reverb tail after the last event. The samples
// are written as they are rendered (memory stays flat whatever the song's length); output that
// would pass the 4 GB a WAV file can describe is refused before rendering, and --max-seconds
// ends the rendering (tail included) after that much audio.
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultBank { "/boot/tarn/etc/synth/Patches300.hsb" };
// The tail ends once no voice sounds and the reverb has had this long to die away, or at most
// after kMaxTailSeconds.
constexpr uint32_t kReverbTailMilliseconds { 1500 };
constexpr uint32_t kMaxTailSeconds { 30 };
constexpr uint32_t kWavHeaderBytes { 44 };
constexpr uint32_t kBytesPerFrame { 4 };
// The RIFF size field counts everything after its first 8 bytes in 32 bits.
constexpr uint64_t kMaxWavDataBytes { UINT32_MAX - (kWavHeaderBytes - 8) };

void PutLe16(std::vector<uint8_t>& out, uint16_t value)
{
	out.push_back(static_cast<uint8_t>(value));
	out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value)
{
	PutLe16(out, static_cast<uint16_t>(value));
	PutLe16(out, static_cast<uint16_t>(value >> 16));
}

std::vector<uint8_t> WavHeader(uint32_t dataBytes, uint32_t rate)
{
	std::vector<uint8_t> header;
	header.insert(header.end(), { 'R', 'I', 'F', 'F' });
	PutLe32(header, kWavHeaderBytes - 8 + dataBytes);
	header.insert(header.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
	PutLe32(header, 16);
	PutLe16(header, 1);			// PCM
	PutLe16(header, 2);			// stereo
	PutLe32(header, rate);
	PutLe32(header, rate * kBytesPerFrame);	// bytes per second
	PutLe16(header, kBytesPerFrame);
	PutLe16(header, 16);		// bits per sample
	header.insert(header.end(), { 'd', 'a', 't', 'a' });
	PutLe32(header, dataBytes);
	return header;
}

// A WAV file written as it goes: a header with sizes of zero first, the true sizes at Finish.
class WavWriter {
public:
	WavWriter(const std::string& path, uint32_t rate)
		: fFile(std::fopen(path.c_str(), "wb"))
		, fRate(rate)
	{
		fOk = fFile != nullptr && Write(WavHeader(0, rate).data(), kWavHeaderBytes);
	}
	~WavWriter()
	{
		if (fFile)
			std::fclose(fFile);
	}

	// Samples are written little-endian, as the machine holds them.
	bool Append(const int16_t* samples, size_t count)
	{
		fOk = fOk && fDataBytes + count * sizeof(int16_t) <= kMaxWavDataBytes
			&& Write(samples, count * sizeof(int16_t));
		fDataBytes += count * sizeof(int16_t);
		return fOk;
	}

	bool Finish()
	{
		if (!fFile)
			return false;
		const auto header = WavHeader(static_cast<uint32_t>(fDataBytes), fRate);
		fOk = fOk && std::fseek(fFile, 0, SEEK_SET) == 0 && Write(header.data(), header.size());
		const bool closed = std::fclose(fFile) == 0;
		fFile = nullptr;
		return fOk && closed;
	}

private:
	bool Write(const void* bytes, size_t count) { return std::fwrite(bytes, 1, count, fFile) == count; }

	FILE* fFile { nullptr };
	uint32_t fRate { 0 };
	uint64_t fDataBytes { 0 };
	bool fOk { false };
};

int Usage()
{
	std::fprintf(stderr, "usage: tunewell-render SONG [-o OUT.wav] [--bank PATH] [--quality 3|4|6] [--reverb 1..11] [--volume N] [--max-seconds N]\n");
	return 2;
}

bool ParseInt(const char* text, long& value)
{
	char* end = nullptr;
	value = std::strtol(text, &end, 10);
	return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
	std::string song, output, bank = kDefaultBank;
	long quality = kBAEQuality44k, reverb = kBAEReverbAcousticLab, volume = 65536, maxSeconds = -1;
	for (int index = 1; index < argc; ++index) {
		const std::string argument = argv[index];
		const bool hasValue = index + 1 < argc;
		if (argument == "-o" && hasValue) {
			output = argv[++index];
		} else if (argument == "--bank" && hasValue) {
			bank = argv[++index];
		} else if (argument == "--quality" && hasValue) {
			if (!ParseInt(argv[++index], quality) || (quality != 3 && quality != 4 && quality != 6))
				return Usage();
		} else if (argument == "--reverb" && hasValue) {
			if (!ParseInt(argv[++index], reverb) || reverb < 1 || reverb > 11)
				return Usage();
		} else if (argument == "--volume" && hasValue) {
			if (!ParseInt(argv[++index], volume) || volume < 0 || volume > INT32_MAX)
				return Usage();
		} else if (argument == "--max-seconds" && hasValue) {
			if (!ParseInt(argv[++index], maxSeconds) || maxSeconds < 0)
				return Usage();
		} else if (!argument.empty() && argument[0] != '-' && song.empty()) {
			song = argument;
		} else {
			return Usage();
		}
	}
	if (song.empty())
		return Usage();
	if (output.empty()) {
		const size_t slash = song.find_last_of('/');
		std::string base = slash == std::string::npos ? song : song.substr(slash + 1);
		const size_t dot = base.find_last_of('.');
		if (dot != std::string::npos && dot > 0)
			base.resize(dot);
		output = base + ".wav";
	}

	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	BAEResult result = mixer.Open(bank.c_str(), static_cast<BAEQuality>(quality), kBAETerpCubic,
		static_cast<BAEReverbType>(reverb), 3, 56, 4, 8, false);
	if (result != kBAENoError) {
		std::fprintf(stderr, "tunewell-render: cannot open the bank %s (status %d)\n", bank.c_str(), static_cast<int>(result));
		return 1;
	}
	BAEMidiSong midi(&mixer);
	result = midi.LoadSongPath(song.c_str());
	if (result != kBAENoError) {
		std::fprintf(stderr, "tunewell-render: cannot load %s (status %d)\n", song.c_str(), static_cast<int>(result));
		return 1;
	}
	midi.SetSongVolume(static_cast<int32_t>(volume));
	if (midi.Start() != kBAENoError) {
		std::fprintf(stderr, "tunewell-render: cannot start %s\n", song.c_str());
		return 1;
	}
	const uint32_t rate = mixer.OutputSampleRate();
	const uint32_t block = rate / 100;
	// The song, its longest tail, and the reverb's decay must fit in one WAV file.
	const uint64_t songBlocks = (uint64_t { midi.GetMicrosecondLength() } + 9999) / 10000;
	const uint64_t tailBlocks = uint64_t { kMaxTailSeconds } * 100 + kReverbTailMilliseconds / 10;
	uint64_t blocksWanted = songBlocks + tailBlocks;
	if (maxSeconds >= 0)
		blocksWanted = std::min<uint64_t>(blocksWanted, static_cast<uint64_t>(maxSeconds) * 100);
	if (blocksWanted * block * kBytesPerFrame > kMaxWavDataBytes) {
		std::fprintf(stderr, "tunewell-render: %s would need more than the 4 GB a WAV file holds; render part of it with --max-seconds\n", song.c_str());
		return 1;
	}
	const uint64_t blockLimit = maxSeconds >= 0 ? static_cast<uint64_t>(maxSeconds) * 100 : UINT64_MAX;
	WavWriter wav(output, rate);
	std::vector<int16_t> buffer(static_cast<size_t>(block) * 2);
	uint64_t blocks = 0;
	bool written = true;
	auto renderBlock = [&] {
		mixer.RenderOffline(buffer.data(), block);
		written = wav.Append(buffer.data(), buffer.size()) && written;
		++blocks;
	};
	while (midi.IsPlaying() && blocks < blockLimit && written)
		renderBlock();
	// The tail: until every voice has finished, then the reverb's own decay.
	const uint32_t maxTailBlocks = kMaxTailSeconds * 100;
	uint32_t tail = 0;
	while (mixer.ActiveVoiceCount() > 0 && tail++ < maxTailBlocks && blocks < blockLimit && written)
		renderBlock();
	for (uint32_t index = 0; index < kReverbTailMilliseconds / 10 && blocks < blockLimit && written; ++index)
		renderBlock();
	if (!wav.Finish() || !written) {
		if (blocks * block * kBytesPerFrame > kMaxWavDataBytes)
			std::fprintf(stderr, "tunewell-render: %s reached the 4 GB a WAV file holds; render part of it with --max-seconds\n", song.c_str());
		else
			std::fprintf(stderr, "tunewell-render: cannot write %s\n", output.c_str());
		return 1;
	}
	return 0;
}
