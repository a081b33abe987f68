// tunewell-inspect SONG
// Loads a song and runs the player window's lyric pre-scan on it (start, pause, seek to the
// end, with only the meta-event callback set), then prints one JSON object:
// {"length_us": N, "events": [{"type": T, "time_us": N, "text": "..."}, ...]}
// with one entry per meta-event the callback received, in order; text bytes are shown as
// Latin-1 code points. The callback carries no time, so each event's song time is taken from
// the same reader the engine uses, event for event in the same order.
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "engine/MidiFileReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Received {
	int fType;
	std::string fText;
};

void Collect(void* reference, BAEMetaType type, void* text, int32_t length)
{
	auto* events = static_cast<std::vector<Received>*>(reference);
	events->push_back({ type, std::string(static_cast<const char*>(text), static_cast<size_t>(length)) });
}

std::string JsonString(const std::string& bytes)
{
	std::string out = "\"";
	for (const unsigned char byte : bytes) {
		switch (byte) {
		case '"': out += "\\\""; break;
		case '\\': out += "\\\\"; break;
		case '\n': out += "\\n"; break;
		case '\r': out += "\\r"; break;
		case '\t': out += "\\t"; break;
		default:
			if (byte < 0x20 || byte == 0x7F) {
				char escape[8];
				std::snprintf(escape, sizeof escape, "\\u%04x", byte);
				out += escape;
			} else if (byte < 0x80) {
				out += static_cast<char>(byte);
			} else {
				// The byte as a Latin-1 code point, written in UTF-8.
				out += static_cast<char>(0xC0 | (byte >> 6));
				out += static_cast<char>(0x80 | (byte & 0x3F));
			}
		}
	}
	return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: tunewell-inspect SONG\n");
		return 2;
	}
	const char* path = argv[1];
	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	// The pre-scan needs an open mixer but no sound: the small bank opens quickest.
	if (mixer.Open("/boot/tarn/etc/synth/Patches.hsb") != kBAENoError
		&& mixer.Open("/boot/tarn/etc/synth/Patches300.hsb") != kBAENoError) {
		std::fprintf(stderr, "tunewell-inspect: no sound bank can be opened\n");
		return 1;
	}
	BAEMidiSong song(&mixer);
	const BAEResult loaded = song.LoadSongPath(path);
	if (loaded != kBAENoError) {
		std::fprintf(stderr, "tunewell-inspect: cannot load %s (status %d)\n", path, static_cast<int>(loaded));
		return 1;
	}
	std::vector<Received> received;
	song.SetTimeCallback(nullptr, nullptr);
	song.SetDoneCallback(nullptr, nullptr);
	song.SetMetaEventCallback(&Collect, &received);
	song.Start();
	song.Pause();
	song.SetMicrosecondPosition(song.GetMicrosecondLength());
	song.Stop();
	song.SetMetaEventCallback(nullptr, nullptr);

	const MidiReadResult read = MidiFileReader::ReadFile(path);
	std::vector<uint64_t> times;
	for (const MidiEvent& event : read.fSong.fEvents) {
		if (event.IsMeta())
			times.push_back(event.fTime);
	}
	std::string out = "{\"length_us\": " + std::to_string(song.GetMicrosecondLength()) + ", \"events\": [";
	for (size_t index = 0; index < received.size(); ++index) {
		const uint64_t time = index < times.size() ? std::min<uint64_t>(times[index], UINT32_MAX) : 0;
		if (index > 0)
			out += ", ";
		out += "{\"type\": " + std::to_string(received[index].fType) + ", \"time_us\": " + std::to_string(time)
			+ ", \"text\": " + JsonString(received[index].fText) + "}";
	}
	out += "]}\n";
	std::fputs(out.c_str(), stdout);
	return 0;
}
