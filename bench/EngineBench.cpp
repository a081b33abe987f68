// The audio engine against its goals, each reported as a ratio against a baseline or peer
// measured in the same run (a counter named "ratio"; below 1 is within the goal):
// - offline rendering vs the fluidsynth command-line renderer on the same bank, song and
//   synthesis settings (goal: ratio ≤ 1.05);
// - LoadSongPath plus the window's pre-scan on a 50 KB karaoke file and a 5 MB file (goals
//   2 ms and 150 ms; "per_byte_ratio" compares their cost per byte: 1 is linear);
// - a seek to the middle of a 10-minute song with thousands of events (goal 1 ms), and a seek
//   to 90 % of a song of 1.25 million events, playing (goal 1 ms);
// - constructing the mixer and returning from Open with the default bank (goal 20 ms), and
//   from Open to the first sound of a song started at once with the large bank (goal 300 ms),
//   rendered offline and heard on the live output path (an audio device: SDL's dummy driver);
// - note onsets in a rendered song with many tempo changes against their exact times (goal:
//   within 64 samples), and the constant part of their delay;
// - meta-events on the live output path against the time they are heard (goal: within 2 ms).
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "engine/MidiByteWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Seconds;
constexpr const char* kLargeBank { "/boot/tarn/etc/synth/Patches300.hsb" };

std::string TempFolder()
{
	const auto folder = std::filesystem::temp_directory_path() / ("tunewell-bench-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	return folder.string();
}

// A format 0 file from (delta, bytes) pairs at 480 ticks per quarter.
std::string WriteMidi(const std::string& name, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events)
{
	std::vector<uint8_t> track;
	for (const auto& [delta, bytes] : events) {
		MidiByteWriter::AppendVariableLength(track, delta);
		track.insert(track.end(), bytes.begin(), bytes.end());
	}
	track.insert(track.end(), { 0, 0xFF, 0x2F, 0 });
	std::vector<uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k' };
	MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(track.size()), 4);
	file.insert(file.end(), track.begin(), track.end());
	const std::string path = TempFolder() + "/" + name;
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
	return path;
}

std::vector<uint8_t> Text(int type, const std::string& text)
{
	std::vector<uint8_t> bytes { 0xFF, uint8_t(type) };
	MidiByteWriter::AppendVariableLength(bytes, static_cast<uint32_t>(text.size()));
	bytes.insert(bytes.end(), text.begin(), text.end());
	return bytes;
}

// A karaoke-like song of about `bytes` bytes: a syllable and a note every eighth on channel 0,
// chords and controller moves on channels 1..3.
std::string KaraokeOfSize(const std::string& name, size_t bytes)
{
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events { { 0, Text(1, "@KMIDI KARAOKE FILE") }, { 0, Text(1, "@TBench") },
		{ 0, { 0xC0, 0 } }, { 0, { 0xC1, 48 } } };
	size_t size = 0;
	for (int step = 0; size < bytes; ++step) {
		const uint8_t key = uint8_t(60 + step % 12);
		const std::string syllable = (step % 8 == 0 ? "/" : "") + std::string("la") + std::to_string(step % 10) + " ";
		events.push_back({ 0, Text(1, syllable) });
		events.push_back({ 0, { 0x90, key, 90 } });
		events.push_back({ 0, { 0x91, uint8_t(key - 12), 60 } });
		events.push_back({ 0, { 0xB1, 7, uint8_t(80 + step % 40) } });
		events.push_back({ 230, { 0x80, key, 0 } });
		events.push_back({ 0, { 0x81, uint8_t(key - 12), 0 } });
		events.push_back({ 10, { 0xE2, 0, uint8_t(64 + step % 8) } });
		size += 40;
	}
	return WriteMidi(name, events);
}

std::string BuildPath(const char* tool)
{
	// The benchmark lives in <build>/bench, the tools in <build>/tools.
	return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / tool).string();
}

bool HasPeer() { return std::system("command -v fluidsynth >/dev/null 2>&1") == 0; }

double RunCommand(const std::string& command)
{
	const auto start = Clock::now();
	const int status = std::system(command.c_str());
	if (status != 0)
		return -1;
	return Seconds(Clock::now() - start);
}

void BM_RenderVersusFluidsynth(benchmark::State& state)
{
	if (!HasPeer()) {
		state.SkipWithError("fluidsynth is not installed: no peer to compare with");
		return;
	}
	const std::string song = std::string(TUNEWELL_SOURCE_DIR) + "/data/demo.kar";
	const std::string bank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
	const std::string folder = TempFolder();
	// Same bank, song, rate, gain, polyphony (56 voices × 4), 4th-order interpolation, chorus on
	// and the reverb of our default type (Acoustic Lab).
	const std::string peer = "fluidsynth -ni -q -F " + folder + "/peer.wav -r 44100 -g 0.2 -o synth.polyphony=224"
		" -o synth.reverb.room-size=0.3 -o synth.reverb.damp=0.5 -o synth.reverb.width=0.6 -o synth.reverb.level=0.55 "
		+ bank + " " + song + " >/dev/null 2>&1";
	const std::string ours = BuildPath("tunewell-render") + " " + song + " -o " + folder + "/ours.wav --bank " + bank + " --reverb 4";
	double oursTotal = 0, peerTotal = 0;
	for (auto _ : state) {
		const double peerTime = RunCommand(peer);
		const double oursTime = RunCommand(ours);
		if (peerTime < 0 || oursTime < 0) {
			state.SkipWithError("a renderer failed");
			return;
		}
		peerTotal += peerTime;
		oursTotal += oursTime;
		state.SetIterationTime(oursTime);
	}
	state.counters["ours_s"] = oursTotal / double(state.iterations());
	state.counters["fluidsynth_s"] = peerTotal / double(state.iterations());
	state.counters["ratio"] = oursTotal / peerTotal;
}
BENCHMARK(BM_RenderVersusFluidsynth)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

double LoadAndPreScan(BAEOutputMixer& mixer, const std::string& path)
{
	struct Counter {
		static void Meta(void* count, BAEMetaType, void*, int32_t) { ++*static_cast<int*>(count); }
	};
	int count = 0;
	const auto start = Clock::now();
	BAEMidiSong song(&mixer);
	if (song.LoadSongPath(path.c_str()) != kBAENoError)
		return -1;
	song.SetMetaEventCallback(&Counter::Meta, &count);
	song.Start();
	song.Pause();
	song.SetMicrosecondPosition(song.GetMicrosecondLength());
	song.Stop();
	const double seconds = Seconds(Clock::now() - start);
	benchmark::DoNotOptimize(count);
	return seconds;
}

void BM_LoadAndPreScan(benchmark::State& state)
{
	static const std::string small = KaraokeOfSize("small.kar", 50 * 1024);
	static const std::string large = KaraokeOfSize("large.mid", 5 * 1024 * 1024);
	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	mixer.Open("/boot/tarn/etc/synth/Patches.hsb");
	double smallTotal = 0, largeTotal = 0;
	for (auto _ : state) {
		const double smallTime = LoadAndPreScan(mixer, small);
		const double largeTime = LoadAndPreScan(mixer, large);
		smallTotal += smallTime;
		largeTotal += largeTime;
		state.SetIterationTime(smallTime + largeTime);
	}
	const double n = double(state.iterations());
	const double smallBytes = double(std::filesystem::file_size(small)), largeBytes = double(std::filesystem::file_size(large));
	state.counters["small_50KB_ms"] = smallTotal / n * 1e3;
	state.counters["large_5MB_ms"] = largeTotal / n * 1e3;
	state.counters["small_ratio"] = smallTotal / n / 0.002;
	state.counters["large_ratio"] = largeTotal / n / 0.150;
	state.counters["per_byte_ratio"] = (largeTotal / largeBytes) / (smallTotal / smallBytes);
}
BENCHMARK(BM_LoadAndPreScan)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SeekToTheMiddle(benchmark::State& state)
{
	// Ten minutes at 120 bpm: 16 channels of notes, controllers and bends, ~40 000 events.
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
	for (int channel = 0; channel < 16; ++channel)
		events.push_back({ 0, { uint8_t(0xC0 | channel), uint8_t(channel * 5) } });
	const int beats = 1200;
	for (int beat = 0; beat < beats; ++beat) {
		for (int channel = 0; channel < 8; ++channel) {
			events.push_back({ 0, { uint8_t(0x90 | channel), uint8_t(48 + (beat + channel) % 24), 80 } });
			events.push_back({ 0, { uint8_t(0xB0 | channel), 11, uint8_t(beat % 128) } });
		}
		events.push_back({ 0, { 0xE0, 0, uint8_t(beat % 128) } });
		for (int channel = 0; channel < 8; ++channel)
			events.push_back({ channel == 0 ? 470u : 0u, { uint8_t(0x80 | channel), uint8_t(48 + (beat + channel) % 24), 0 } });
		events.push_back({ 10, { 0xB0, 1, uint8_t(beat % 100) } });
	}
	static const std::string path = WriteMidi("ten-minutes.mid", events);
	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	mixer.Open("/boot/tarn/etc/synth/Patches.hsb");
	BAEMidiSong song(&mixer);
	song.LoadSongPath(path.c_str());
	song.Start();
	mixer.AdvanceOffline(100000);
	const uint32_t middle = song.GetMicrosecondLength() / 2;
	double total = 0;
	int index = 0;
	for (auto _ : state) {
		const auto start = Clock::now();
		song.SetMicrosecondPosition(middle + (index++ % 2) * 1000000);
		const double seconds = Seconds(Clock::now() - start);
		total += seconds;
		state.SetIterationTime(seconds);
		state.PauseTiming();
		mixer.AdvanceOffline(20000);	// let the seek land in the render path
		state.ResumeTiming();
	}
	state.counters["events"] = double(events.size());
	state.counters["seek_us"] = total / double(state.iterations()) * 1e6;
	state.counters["ratio"] = total / double(state.iterations()) / 0.001;
}
BENCHMARK(BM_SeekToTheMiddle)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_SeekIn1_25MillionEvents(benchmark::State& state)
{
	// 1.25 M events over about 35 minutes: notes, controllers, bends and programs on every
	// channel, so the chase has real state to fold in.
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
	events.reserve(1250000);
	for (uint32_t index = 0; events.size() < 1250000; ++index) {
		const uint8_t channel = uint8_t(index % 16), key = uint8_t(36 + index % 48);
		events.push_back({ 2, { uint8_t(0x90 | channel), key, 90 } });
		events.push_back({ 0, { uint8_t(0xB0 | channel), uint8_t(index % 3 == 0 ? 7 : 11), uint8_t(index % 128) } });
		events.push_back({ 0, { uint8_t(0xE0 | channel), 0, uint8_t(index % 128) } });
		events.push_back({ 1, { uint8_t(0x80 | channel), key, 0 } });
		if (index % 50 == 0)
			events.push_back({ 0, { uint8_t(0xC0 | channel), uint8_t(index % 128) } });
	}
	static const std::string path = WriteMidi("million.mid", events);
	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	mixer.Open("/boot/tarn/etc/synth/Patches.hsb");
	BAEMidiSong song(&mixer);
	song.LoadSongPath(path.c_str());
	song.Start();
	mixer.AdvanceOffline(100000);
	const uint32_t target = uint32_t(uint64_t(song.GetMicrosecondLength()) * 9 / 10);
	double total = 0;
	int index = 0;
	for (auto _ : state) {
		const auto start = Clock::now();
		song.SetMicrosecondPosition(target - (index++ % 2) * 1000000);
		const double seconds = Seconds(Clock::now() - start);
		total += seconds;
		state.SetIterationTime(seconds);
		state.PauseTiming();
		mixer.AdvanceOffline(20000);
		state.ResumeTiming();
	}
	state.counters["events"] = double(events.size());
	state.counters["seek_us"] = total / double(state.iterations()) * 1e6;
	state.counters["ratio"] = total / double(state.iterations()) / 0.001;
}
BENCHMARK(BM_SeekIn1_25MillionEvents)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_OpenAndFirstSound(benchmark::State& state)
{
	static const std::string song = KaraokeOfSize("first-sound.kar", 4096);
	double openTotal = 0, soundTotal = 0;
	for (auto _ : state) {
		const auto start = Clock::now();
		auto mixer = std::make_unique<BAEOutputMixer>();
		mixer->SetOfflineMode(true);
		mixer->Open(kLargeBank);
		const auto opened = Clock::now();
		BAEMidiSong midi(mixer.get());
		midi.LoadSongPath(song.c_str());
		midi.Start();
		std::vector<int16_t> block(441 * 2);
		bool heard = false;
		for (int guard = 0; !heard && guard < 1000; ++guard) {
			mixer->RenderOffline(block.data(), 441);
			for (int16_t sample : block)
				heard = heard || sample != 0;
		}
		const auto sounded = Clock::now();
		openTotal += Seconds(opened - start);
		soundTotal += Seconds(sounded - opened);
		state.SetIterationTime(Seconds(sounded - start));
	}
	const double n = double(state.iterations());
	state.counters["open_ms"] = openTotal / n * 1e3;
	state.counters["open_ratio"] = openTotal / n / 0.020;
	state.counters["first_sound_ms"] = soundTotal / n * 1e3;
	state.counters["first_sound_ratio"] = soundTotal / n / 0.300;
	// The live path: a device's callback renders, and the first sound is heard once the song's
	// heard position leaves 0 (the output's latency after its first block).
	::setenv("SDL_AUDIODRIVER", "dummy", 0);
	double liveTotal = 0;
	int liveRuns = 0;
	for (int run = 0; run < 3; ++run) {
		const auto start = Clock::now();
		auto mixer = std::make_unique<BAEOutputMixer>();
		mixer->Open(kLargeBank);
		BAEMidiSong midi(mixer.get());
		midi.LoadSongPath(song.c_str());
		midi.Start();
		const auto deadline = start + std::chrono::seconds(10);
		while (midi.GetMicrosecondPosition() == 0 && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		if (midi.GetMicrosecondPosition() == 0)
			continue;
		liveTotal += Seconds(Clock::now() - start);
		++liveRuns;
	}
	if (liveRuns > 0) {
		state.counters["live_first_sound_ms"] = liveTotal / liveRuns * 1e3;
		state.counters["live_first_sound_ratio"] = liveTotal / liveRuns / 0.300;
	}
}
BENCHMARK(BM_OpenAndFirstSound)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OnsetTiming(benchmark::State& state)
{
	// A side stick every quarter, and the tempo changes before every note: 60 notes, 60 tempos.
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
	// Note i sits at tick 480 × i, and quarter j lasts tempo j microseconds, so note i sounds at
	// the sum of the tempos before it: exact, whatever the tempo map.
	std::vector<double> expected;	// seconds
	double now = 0;
	for (int note = 0; note < 60; ++note) {
		const uint32_t tempo = 300000 + uint32_t(note * 7919 % 400000);	// 60..200 bpm
		events.push_back({ note == 0 ? 0u : 240u, { 0xFF, 0x51, 3, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo) } });
		events.push_back({ 0, { 0x99, 37, 127 } });
		events.push_back({ 240, { 0x89, 37, 0 } });
		expected.push_back(now);
		now += tempo / 1e6;
	}
	static const std::string path = WriteMidi("tempo-map.mid", events);
	double worst = 0;
	double constant = 0;	// the smallest lag: the sample's own attack plus any fixed delay
	for (auto _ : state) {
		BAEOutputMixer mixer;
		mixer.SetOfflineMode(true);
		mixer.Open("/boot/tarn/etc/synth/Patches.hsb", kBAEQuality44k, kBAETerpCubic, kBAEReverbNone);
		BAEMidiSong song(&mixer);
		song.LoadSongPath(path.c_str());
		song.Start();
		std::vector<int16_t> all;
		std::vector<int16_t> block(441 * 2);
		while (song.IsPlaying()) {
			mixer.RenderOffline(block.data(), 441);
			all.insert(all.end(), block.begin(), block.end());
		}
		// An onset is the first audible sample after 20 ms of silence (the song starts silent).
		std::vector<double> onsets;
		size_t quiet = 882;
		for (size_t frame = 0; frame < all.size() / 2; ++frame) {
			const int level = std::abs(all[2 * frame]) + std::abs(all[2 * frame + 1]);
			if (level >= 4 && quiet >= 882)
				onsets.push_back(double(frame));
			quiet = level < 4 ? quiet + 1 : 0;
		}
		if (onsets.size() != expected.size()) {
			state.SkipWithError(("found " + std::to_string(onsets.size()) + " onsets in " + std::to_string(all.size() / 2) + " frames, peak " + std::to_string(*std::max_element(all.begin(), all.end()))).c_str());
			return;
		}
		// The side stick's sample starts with a short attack: take the smallest lag as its own
		// offset and measure every note's deviation from the exact time beyond it.
		std::vector<double> lags;
		for (size_t i = 0; i < onsets.size(); ++i)
			lags.push_back(onsets[i] - expected[i] * 44100.0);
		const double base = *std::min_element(lags.begin(), lags.end());
		constant = base;
		for (double lag : lags)
			worst = std::max(worst, lag - base);
	}
	state.counters["worst_deviation_samples"] = worst;
	state.counters["constant_delay_samples"] = constant;
	state.counters["ratio"] = worst / 64.0;
}
BENCHMARK(BM_OnsetTiming)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MetaEventDelivery(benchmark::State& state)
{
	// A syllable every 36.5 ms for 3 s, on a live mixer with an audio device (SDL's dummy driver).
	// The time callbacks say which song time is heard at which instant; each meta-event's delay
	// is how long after its own time was heard it arrived (negative: before).
	::setenv("SDL_AUDIODRIVER", "dummy", 0);
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events { { 0, { 0xC0, 0 } }, { 0, { 0x90, 60, 1 } } };
	std::vector<double> times;	// seconds
	for (int index = 0; index < 80; ++index) {
		events.push_back({ index == 0 ? 0u : 35u, Text(1, "la") });	// 35 ticks: 36.5 ms at 480 per half second
		times.push_back(index * 35 / 960.0);
	}
	events.push_back({ 480, { 0x80, 60, 0 } });
	static const std::string path = WriteMidi("syllables.mid", events);
	struct Log {
		std::atomic<int> fCount { 0 };
		double fMeta[128] {};
		double fTimeWall[1024] {};
		uint32_t fTimePosition[1024] {};
		std::atomic<int> fTimes { 0 };
	};
	double worst = 0, total = 0;
	int counted = 0;
	std::vector<double> delays;
	for (auto _ : state) {
		auto log = std::make_unique<Log>();
		BAEOutputMixer mixer;
		mixer.Open("/boot/tarn/etc/synth/Patches.hsb");
		BAEMidiSong song(&mixer);
		song.LoadSongPath(path.c_str());
		song.SetMetaEventCallback(
			[](void* l, BAEMetaType type, void*, int32_t) {
				auto* self = static_cast<Log*>(l);
				const int index = self->fCount;
				if (type == kBAEMetaText && index < 128) {
					self->fMeta[index] = Seconds(Clock::now().time_since_epoch());
					self->fCount = index + 1;
				}
			},
			log.get());
		song.SetTimeCallback(
			[](void* l, uint32_t microseconds, int32_t) {
				auto* self = static_cast<Log*>(l);
				const int index = self->fTimes;
				if (index < 1024) {
					self->fTimeWall[index] = Seconds(Clock::now().time_since_epoch());
					self->fTimePosition[index] = microseconds;
					self->fTimes = index + 1;
				}
			},
			log.get());
		song.Start();
		const auto deadline = Clock::now() + std::chrono::seconds(20);
		while (song.IsPlaying() && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		song.Stop();
		// The instant each event's time was heard, read off the time callbacks around it (they
		// report the heard position every 10 ms): the first at or past it, and the one before.
		for (int index = 1; index < log->fCount && index < int(times.size()); ++index) {
			const double time = times[size_t(index)] * 1e6;
			int after = 0;
			while (after < log->fTimes && log->fTimePosition[after] < time)
				++after;
			if (after == 0 || after >= log->fTimes)
				continue;
			const double p0 = log->fTimePosition[after - 1], p1 = log->fTimePosition[after];
			const double w0 = log->fTimeWall[after - 1], w1 = log->fTimeWall[after];
			const double heardAt = p1 > p0 ? w0 + (time - p0) / (p1 - p0) * (w1 - w0) : w1;
			const double delay = log->fMeta[index] - heardAt;
			worst = std::max(worst, delay);
			total += delay;
			++counted;
			delays.push_back(delay);
		}
	}
	std::sort(delays.begin(), delays.end());
	state.counters["events"] = double(counted);
	state.counters["mean_delay_ms"] = counted ? total / counted * 1e3 : 0;
	state.counters["median_delay_ms"] = delays.empty() ? 0 : delays[delays.size() / 2] * 1e3;
	state.counters["worst_delay_ms"] = worst * 1e3;
	state.counters["ratio"] = worst / 0.002;
}
BENCHMARK(BM_MetaEventDelivery)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
