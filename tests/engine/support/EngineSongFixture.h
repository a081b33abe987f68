// Small songs built byte by byte for the engine's tests, written as format 0 MIDI files with
// 500 ticks per quarter at 500000 microseconds per quarter: one tick is exactly one
// millisecond, so event times in the tests are plain milliseconds. Plus helpers that render a
// song offline and measure the samples.
#pragma once

#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

inline constexpr const char* kSmallBank { "/boot/tarn/etc/synth/Patches.hsb" };
inline constexpr const char* kLargeBank { "/boot/tarn/etc/synth/Patches300.hsb" };

struct TimedEvent {
	uint32_t fMilliseconds { 0 };
	std::vector<uint8_t> fBytes;	// the event as it stands in a track, after its delta time
};

TimedEvent NoteOn(uint32_t ms, int channel, int key, int velocity = 100);
TimedEvent NoteOff(uint32_t ms, int channel, int key);
TimedEvent Controller(uint32_t ms, int channel, int controller, int value);
TimedEvent Program(uint32_t ms, int channel, int program);
TimedEvent PitchBend(uint32_t ms, int channel, int value);
TimedEvent Meta(uint32_t ms, int type, const std::string& text);
// `body` is everything after F0, F7 included.
TimedEvent Sysex(uint32_t ms, const std::vector<uint8_t>& body);

// Writes the events (sorted by time, ties kept in order, End of Track after the last) to a
// fresh file in the test's temporary folder and returns its path.
std::string WriteSong(const std::string& name, std::vector<TimedEvent> events);
// Writes a format 0 file of `division` ticks per quarter whose one track holds `track` (delta
// times included; End of Track is added) to the file `name` in the test's temporary folder and
// returns its path.
std::string WriteTrack(const std::string& name, uint16_t division, std::vector<uint8_t> track);
// The path of a file `name` in the test's temporary folder, prefixed with the test's name.
std::string TempPath(const std::string& name);

// A mixer in offline mode opened on `bank`.
struct OfflineMixer {
	explicit OfflineMixer(const char* bank = kSmallBank, BAEQuality quality = kBAEQuality44k,
		BAEReverbType reverb = kBAEReverbAcousticLab);
	BAEOutputMixer fMixer;
	BAEResult fOpenResult { kBAENoError };
};

// Renders `milliseconds` of output (interleaved stereo).
std::vector<int16_t> Render(BAEOutputMixer& mixer, uint32_t milliseconds);
// Loads `path`, starts it, renders until it ends and then `tailMs` more.
std::vector<int16_t> RenderSong(BAEOutputMixer& mixer, const std::string& path, uint32_t tailMs = 500);

double Rms(const std::vector<int16_t>& samples, size_t begin = 0, size_t end = SIZE_MAX);
// Root of the mean squared difference, over the shorter length.
double RmsDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

} // namespace fixture
