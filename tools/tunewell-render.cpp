// tunewell-render SONG [-o OUT.wav] [--bank PATH] [--quality 3|4|6] [--reverb 1..11] [--volume N]
// Renders a song offline, as fast as the machine allows, through the player's own engine, to a
// 16-bit stereo WAV file, keeping the release and reverb tail after the last event.
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"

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

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate)
{
	std::vector<uint8_t> header;
	const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
	header.insert(header.end(), { 'R', 'I', 'F', 'F' });
	PutLe32(header, 36 + dataBytes);
	header.insert(header.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
	PutLe32(header, 16);
	PutLe16(header, 1);			// PCM
	PutLe16(header, 2);			// stereo
	PutLe32(header, rate);
	PutLe32(header, rate * 4);	// bytes per second
	PutLe16(header, 4);			// bytes per frame
	PutLe16(header, 16);		// bits per sample
	header.insert(header.end(), { 'd', 'a', 't', 'a' });
	PutLe32(header, dataBytes);
	FILE* file = std::fopen(path.c_str(), "wb");
	if (!file)
		return false;
	bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
	// Samples are written little-endian, as the machine holds them.
	ok = ok && std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file) == samples.size();
	return std::fclose(file) == 0 && ok;
}

int Usage()
{
	std::fprintf(stderr, "usage: tunewell-render SONG [-o OUT.wav] [--bank PATH] [--quality 3|4|6] [--reverb 1..11] [--volume N]\n");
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
	long quality = kBAEQuality44k, reverb = kBAEReverbAcousticLab, volume = 65536;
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
	std::vector<int16_t> samples;
	std::vector<int16_t> buffer(static_cast<size_t>(block) * 2);
	auto renderBlock = [&] {
		mixer.RenderOffline(buffer.data(), block);
		samples.insert(samples.end(), buffer.begin(), buffer.end());
	};
	while (midi.IsPlaying())
		renderBlock();
	// The tail: until every voice has finished, then the reverb's own decay.
	const uint32_t maxTailBlocks = kMaxTailSeconds * 100;
	uint32_t tailBlocks = 0;
	while (mixer.ActiveVoiceCount() > 0 && tailBlocks++ < maxTailBlocks)
		renderBlock();
	for (uint32_t index = 0; index < kReverbTailMilliseconds / 10; ++index)
		renderBlock();
	if (!WriteWav(output, samples, rate)) {
		std::fprintf(stderr, "tunewell-render: cannot write %s\n", output.c_str());
		return 1;
	}
	return 0;
}
