/*
 * Builds small MIDI songs from timed events, writes them to files in a temporary folder for each
 * test, then renders them offline through a mixer and measures the samples. Each event helper
 * returns the raw bytes of one event. WriteSong sorts the events, turns absolute times into
 * variable-length deltas and hands the track to WriteTrack, which adds End of Track and the header
 * chunk before writing the file at a TempPath. RenderSong loads and starts a song, renders it in
 * 10 ms blocks while it plays and then a tail, and Rms and RmsDifference reduce samples to single
 * numbers that tests compare.
 */
#include "EngineSongFixture.h"

#include "engine/MidiByteWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <unistd.h>

namespace fixture {

TimedEvent NoteOn(uint32_t ms, int channel, int key, int velocity)
{
	// The channel is ORed into the low nibble of the status byte, so it must be 0 to 15; channel 2
	// gives 0x92.
	return { ms, { uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity) } };
}

// A note off is written with the 0x80 status and velocity 0, not as a note on with velocity 0.
TimedEvent NoteOff(uint32_t ms, int channel, int key) { return { ms, { uint8_t(0x80 | channel), uint8_t(key), 0 } }; }

TimedEvent Controller(uint32_t ms, int channel, int controller, int value)
{
	return { ms, { uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value) } };
}

// A program change has a single data byte, so this event is two bytes long.
TimedEvent Program(uint32_t ms, int channel, int program) { return { ms, { uint8_t(0xC0 | channel), uint8_t(program) } }; }

TimedEvent PitchBend(uint32_t ms, int channel, int value)
{
	// The 14-bit value is split into its low 7 bits first and then the rest; 8192 gives 0x00 then
	// 0x40.
	return { ms, { uint8_t(0xE0 | channel), uint8_t(value & 0x7F), uint8_t(value >> 7) } };
}

TimedEvent Meta(uint32_t ms, int type, const std::string& text)
{
	// Layout is FF, the type, the text length as a variable-length quantity, then the text; a
	// 5-byte text of type 3 gives FF 03 05 and the five bytes.
	TimedEvent event { ms, { 0xFF, uint8_t(type) } };
	MidiByteWriter::AppendVariableLength(event.fBytes, static_cast<uint32_t>(text.size()));
	event.fBytes.insert(event.fBytes.end(), text.begin(), text.end());
	return event;
}

TimedEvent Sysex(uint32_t ms, const std::vector<uint8_t>& body)
{
	TimedEvent event { ms, { 0xF0 } };
	MidiByteWriter::AppendVariableLength(event.fBytes, static_cast<uint32_t>(body.size()));
	event.fBytes.insert(event.fBytes.end(), body.begin(), body.end());
	return event;
}

std::string WriteSong(const std::string& name, std::vector<TimedEvent> events)
{
	// stable_sort keeps events with equal times in the caller's order, so a note off and a note on
	// at the same millisecond are not swapped.
	std::stable_sort(events.begin(), events.end(),
		[](const TimedEvent& a, const TimedEvent& b) { return a.fMilliseconds < b.fMilliseconds; });
	std::vector<uint8_t> track;
	uint32_t now = 0;
	for (const TimedEvent& event : events) {
		// Deltas are differences of absolute times, which the sort keeps non-negative; events at
		// 0, 250 and 250 give deltas 0, 250 and 0.
		MidiByteWriter::AppendVariableLength(track, event.fMilliseconds - now);
		now = event.fMilliseconds;
		track.insert(track.end(), event.fBytes.begin(), event.fBytes.end());
	}
	// No tempo event is written, so the 500-tick division is what lets the deltas above count as
	// milliseconds.
	return WriteTrack(name + ".mid", 500, std::move(track));
}

std::string WriteTrack(const std::string& name, uint16_t division, std::vector<uint8_t> track)
{
	// The delta-0 End of Track goes in before the chunk length is taken below, so that length
	// includes it.
	track.insert(track.end(), { 0x00, 0xFF, 0x2F, 0x00 });
	std::vector<uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1 };	// format 0, 1 track
	MidiByteWriter::AppendBigEndian(file, division, 2);
	file.insert(file.end(), { 'M', 'T', 'r', 'k' });
	// Chunk lengths are big-endian, as in every standard MIDI file.
	MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(track.size()), 4);
	file.insert(file.end(), track.begin(), track.end());

	const std::string path = TempPath(name);
	// A failed open is only recorded as a test failure; the path is still returned.
	FILE* out = std::fopen(path.c_str(), "wb");
	EXPECT_NE(out, nullptr);
	if (out) {
		std::fwrite(file.data(), 1, file.size(), out);
		std::fclose(out);
	}
	return path;
}

std::string TempPath(const std::string& name)
{
	const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
	// The folder name carries the process id, so separate test processes keep separate files;
	// create_directories leaves an existing folder as it is.
	const std::filesystem::path folder = std::filesystem::temp_directory_path()
		/ ("tunewell-engine-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	// Outside a running test current_test_info is null, and the bare name is used.
	return (folder / ((info ? std::string(info->name()) + "-" : std::string()) + name)).string();
}

OfflineMixer::OfflineMixer(const char* bank, BAEQuality quality, BAEReverbType reverb)
{
	fMixer.SetOfflineMode(true);
	// The result is stored, not asserted, so each test checks fOpenResult itself.
	fOpenResult = fMixer.Open(bank, quality, kBAETerpCubic, reverb, 3, 56, 4, 8, false);
}

std::vector<int16_t> Render(BAEOutputMixer& mixer, uint32_t milliseconds)
{
	// 64-bit arithmetic keeps milliseconds times rate from overflowing; 10 ms at 44100 Hz gives
	// 441 frames, and the buffer holds two samples per frame.
	const uint32_t frames = static_cast<uint32_t>(uint64_t(milliseconds) * mixer.OutputSampleRate() / 1000);
	std::vector<int16_t> samples(size_t(frames) * 2);
	EXPECT_EQ(mixer.RenderOffline(samples.data(), frames), kBAENoError);
	return samples;
}

std::vector<int16_t> RenderSong(BAEOutputMixer& mixer, const std::string& path, uint32_t tailMs)
{
	BAEMidiSong song(&mixer);
	EXPECT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	EXPECT_EQ(song.Start(), kBAENoError);
	std::vector<int16_t> all;
	// The guard caps playback at 100000 blocks of 10 ms, that is 1000 seconds of output, so a song
	// that never stops cannot hang the test.
	for (int guard = 0; song.IsPlaying() && guard < 100000; ++guard) {
		const auto block = Render(mixer, 10);
		all.insert(all.end(), block.begin(), block.end());
	}
	const auto tail = Render(mixer, tailMs);
	all.insert(all.end(), tail.begin(), tail.end());
	return all;
}

double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
	// Clamping makes the default SIZE_MAX mean the last sample; an empty or inverted range yields
	// 0.
	end = std::min(end, samples.size());
	if (begin >= end)
		return 0.0;
	double sum = 0;
	for (size_t index = begin; index < end; ++index)
		sum += double(samples[index]) * samples[index];
	return std::sqrt(sum / double(end - begin));
}

double RmsDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
	// Only the common prefix is compared; samples past the shorter length are ignored, and two
	// empty vectors give 0.
	const size_t count = std::min(a.size(), b.size());
	if (count == 0)
		return 0.0;
	double sum = 0;
	for (size_t index = 0; index < count; ++index) {
		const double difference = double(a[index]) - b[index];
		sum += difference * difference;
	}
	return std::sqrt(sum / double(count));
}

} // namespace fixture
