// test-label: concurrency
// The engine rendering offline: audible and repeatable output, seeks that restore every
// channel and leave no note hanging, natural releases at a stop, reverb types and qualities
// that change the sound, live quality changes, and banks that fail cleanly.
#include "support/EngineSongFixture.h"

#include "engine/FluidSynthesizer.h"
#include "engine/MixerCore.h"
#include "host/storage/HostSystemRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

using namespace fixture;

namespace {

// Runs `check` on the mixer's synthesizer under the render lock.
void WithSynth(BAEOutputMixer& mixer, const std::function<void(FluidSynthesizer&)>& check)
{
	std::lock_guard render(mixer.Core()->RenderMutex());
	FluidSynthesizer* synth = mixer.Core()->Synth();
	ASSERT_NE(synth, nullptr);
	check(*synth);
}

// Four bars of a tune on two channels, with a piano and strings and a sustained pad.
std::string TuneSong()
{
	std::vector<TimedEvent> events { Program(0, 0, 0), Program(0, 1, 48), Controller(0, 0, 91, 100),
		Controller(0, 1, 91, 100) };
	const int keys[] = { 60, 64, 67, 72, 67, 64, 60, 55 };
	for (int index = 0; index < 8; ++index) {
		events.push_back(NoteOn(index * 250, 0, keys[index]));
		events.push_back(NoteOff(index * 250 + 200, 0, keys[index]));
	}
	events.push_back(NoteOn(0, 1, 48, 80));
	events.push_back(NoteOff(1900, 1, 48));
	return WriteSong("tune", events);
}

// Share of the left channel's spectral energy above `hertz`, over 8192 frames from `start`.
double HighBandShare(const std::vector<int16_t>& samples, uint32_t rate, double hertz, size_t start)
{
	constexpr size_t kSize { 8192 };
	std::vector<std::complex<double>> data(kSize);
	for (size_t i = 0; i < kSize && 2 * (start + i) < samples.size(); ++i) {
		const double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / kSize);
		data[i] = samples[2 * (start + i)] * window;
	}
	// Iterative radix-2 FFT.
	for (size_t i = 1, j = 0; i < kSize; ++i) {
		size_t bit = kSize >> 1;
		for (; j & bit; bit >>= 1)
			j ^= bit;
		j ^= bit;
		if (i < j)
			std::swap(data[i], data[j]);
	}
	for (size_t length = 2; length <= kSize; length <<= 1) {
		const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(length));
		for (size_t i = 0; i < kSize; i += length) {
			std::complex<double> w = 1;
			for (size_t k = 0; k < length / 2; ++k, w *= step) {
				const auto u = data[i + k], v = data[i + k + length / 2] * w;
				data[i + k] = u + v;
				data[i + k + length / 2] = u - v;
			}
		}
	}
	double total = 0, high = 0;
	for (size_t bin = 1; bin < kSize / 2; ++bin) {
		const double energy = std::norm(data[bin]);
		total += energy;
		if (double(bin) * rate / kSize > hertz)
			high += energy;
	}
	return total > 0 ? high / total : 0;
}

} // namespace

TEST(EnginePlayback, RenderedSongIsAudibleAndIdenticalRunToRun)
{
	const std::string path = TuneSong();
	OfflineMixer first, second;
	ASSERT_EQ(first.fOpenResult, kBAENoError);
	ASSERT_EQ(second.fOpenResult, kBAENoError);
	const auto a = RenderSong(first.fMixer, path);
	const auto b = RenderSong(second.fMixer, path);
	ASSERT_GT(a.size(), size_t(44100 * 2 * 2));
	EXPECT_GT(Rms(a), 300.0);
	ASSERT_EQ(a.size(), b.size());
	const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin());
	EXPECT_TRUE(mismatch.first == a.end()) << "first difference at sample " << (mismatch.first - a.begin());
}

TEST(EnginePlayback, SongVolumeScalesTheOutput)
{
	const std::string path = TuneSong();
	OfflineMixer unity, half;
	const auto full = RenderSong(unity.fMixer, path);
	BAEMidiSong song(&half.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.SetSongVolume(32768), kBAENoError);
	EXPECT_EQ(song.SongVolume(), 32768);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto quieter = Render(half.fMixer, 1500);
	EXPECT_NEAR(Rms(quieter) / Rms(full, 0, quieter.size()), 0.5, 0.02);
}

TEST(EnginePlayback, SeekRestoresEveryChannelWithoutReplayingOrHangingNotes)
{
	// Channel 0: program 40, volume 30, bank 0/0, pitch bend raised, bend range 12 set through
	// RPN 0, a note held from 0 to 5 s. Channel 2: program 10 then 20 at 2 s, modulation 90.
	// Channel 3 becomes a drum part through the GS message. A new note starts on channel 1
	// exactly at 3 s.
	const std::string path = WriteSong("chase",
		{ Program(0, 0, 40), Controller(0, 0, 7, 30), Controller(0, 0, 101, 0), Controller(0, 0, 100, 0),
			Controller(0, 0, 6, 12), Controller(0, 0, 38, 0), NoteOn(0, 0, 60),
			PitchBend(500, 0, 12000), Program(0, 2, 10), Controller(1000, 2, 1, 90), Program(2000, 2, 20),
			Sysex(100, { 0x41, 0x10, 0x42, 0x12, 0x40, 0x14, 0x15, 0x01, 0x16, 0xF7 }),
			NoteOn(3000, 1, 72), NoteOff(3400, 1, 72), NoteOff(5000, 0, 60) });
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	Render(offline.fMixer, 200);
	WithSynth(offline.fMixer, [](FluidSynthesizer& synth) { EXPECT_GT(synth.VoicesOn(0), 0); });

	ASSERT_EQ(song.SetMicrosecondPosition(3000000), kBAENoError);
	EXPECT_EQ(song.GetMicrosecondPosition(), 3000000u);
	Render(offline.fMixer, 30);
	WithSynth(offline.fMixer, [](FluidSynthesizer& synth) {
		EXPECT_EQ(synth.Program(0), 40);
		EXPECT_EQ(synth.Controller(0, 7), 30);
		EXPECT_EQ(synth.PitchBendValue(0), 12000);
		EXPECT_EQ(synth.Program(2), 20);
		EXPECT_EQ(synth.Controller(2, 1), 90);
		EXPECT_TRUE(synth.IsDrumChannel(3));
		EXPECT_FALSE(synth.IsDrumChannel(4));
		// The held note was silenced by the seek and not restarted; the note at the target plays.
		EXPECT_EQ(synth.VoicesOn(0), 0);
		EXPECT_GT(synth.VoicesOn(1), 0);
	});
	EXPECT_GE(song.GetMicrosecondPosition(), 3020000u);

	// Back to the start: the state there is the song's first one again.
	ASSERT_EQ(song.SetMicrosecondPosition(1500), kBAENoError);
	Render(offline.fMixer, 20);
	WithSynth(offline.fMixer, [](FluidSynthesizer& synth) {
		EXPECT_EQ(synth.Program(2), 10);
		EXPECT_EQ(synth.Controller(2, 1), 0);
		EXPECT_EQ(synth.PitchBendValue(0), 8192);
	});
}

TEST(EnginePlayback, StopLetsNotesReleaseNaturally)
{
	const std::string path = WriteSong("release", { Program(0, 0, 48), NoteOn(0, 0, 60), NoteOff(4000, 0, 60) });
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto held = Render(offline.fMixer, 500);
	ASSERT_EQ(song.Stop(), kBAENoError);
	EXPECT_FALSE(song.IsPlaying());
	EXPECT_EQ(song.GetMicrosecondPosition(), 0u);
	const auto after = Render(offline.fMixer, 60);
	// The first milliseconds after the stop still sound (a release, not a cut)...
	EXPECT_GT(Rms(after, 0, 441 * 2), 0.2 * Rms(held, held.size() - 441 * 2));
	// ... and the sound dies away.
	Render(offline.fMixer, 3000);
	EXPECT_EQ(offline.fMixer.ActiveVoiceCount(), 0);
}

TEST(EnginePlayback, EveryReverbTypeSoundsDifferentAndNoneHasNoTail)
{
	const std::string path = WriteSong("reverb",
		{ Program(0, 0, 0), Controller(0, 0, 91, 127), NoteOn(0, 0, 60, 120), NoteOff(150, 0, 60) });
	std::vector<std::vector<int16_t>> renders;
	for (int type = kBAEReverbNone; type <= kBAEReverbCatacombs; ++type) {
		OfflineMixer offline(kSmallBank, kBAEQuality44k, static_cast<BAEReverbType>(type));
		EXPECT_EQ(offline.fMixer.GetReverbType(), type);
		renders.push_back(RenderSong(offline.fMixer, path, 1500));
	}
	for (size_t a = 0; a < renders.size(); ++a) {
		for (size_t b = a + 1; b < renders.size(); ++b)
			EXPECT_GT(RmsDifference(renders[a], renders[b]), 0.02 * Rms(renders[a])) << "types " << a + 1 << " and " << b + 1;
	}
	// Long after the note, a cavern still rings where no reverb is silent.
	const size_t late = 44100 * 2 * 3 / 2;
	EXPECT_LT(Rms(renders[0], late), 2.0);
	EXPECT_GT(Rms(renders[kBAEReverbCavern - 1], late), 20.0);

	// Changing the type takes effect on the sound already playing.
	OfflineMixer live(kSmallBank, kBAEQuality44k, kBAEReverbNone);
	EXPECT_EQ(live.fMixer.SetReverbType(kBAEReverbCatacombs), kBAENoError);
	EXPECT_EQ(live.fMixer.GetReverbType(), kBAEReverbCatacombs);
	EXPECT_GT(Rms(RenderSong(live.fMixer, path, 1500), late), 20.0);
	EXPECT_EQ(live.fMixer.SetReverbType(static_cast<BAEReverbType>(12)), kBAEBadParameter);
	EXPECT_EQ(live.fMixer.GetReverbType(), kBAEReverbCatacombs);
}

TEST(EnginePlayback, QualitiesDifferInRateAndBandwidth)
{
	const std::string path = WriteSong("bright",
		{ Program(0, 0, 80), NoteOn(0, 0, 84, 127), NoteOff(800, 0, 84) });	// a bright square lead
	struct Case {
		BAEQuality fQuality;
		uint32_t fRate;
	};
	std::vector<double> shares;
	for (const Case& test : { Case { kBAEQuality44k, 44100 }, Case { kBAEQuality22kTo44k, 44100 }, Case { kBAEQuality22k, 22050 } }) {
		OfflineMixer offline(kSmallBank, test.fQuality);
		EXPECT_EQ(offline.fMixer.OutputSampleRate(), test.fRate);
		const auto samples = RenderSong(offline.fMixer, path, 100);
		EXPECT_NEAR(double(samples.size()) / 2 / test.fRate, 0.9, 0.05);
		EXPECT_GT(Rms(samples), 300.0);
		shares.push_back(HighBandShare(samples, test.fRate, 11500, test.fRate / 10));
	}
	// Synthesized at 22.05 kHz, nothing above 11 kHz survives (and no mirror image of the band
	// below appears there): at 44.1 kHz the lead has real energy up there.
	EXPECT_GT(shares[0], 1e-4);
	EXPECT_LT(shares[1], 0.05 * shares[0]);
}

TEST(EnginePlayback, QualityChangesLiveKeepTheSongAndItsState)
{
	const std::string path = WriteSong("live", { Program(0, 0, 19), Controller(0, 0, 7, 50), NoteOn(0, 0, 60),
		NoteOff(2500, 0, 60), NoteOn(2600, 0, 64), NoteOff(3000, 0, 64) });
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	Render(offline.fMixer, 1000);
	ASSERT_EQ(offline.fMixer.ChangeAudioModes(kBAEQuality22k, kBAETerpCubic, 3), kBAENoError);
	EXPECT_EQ(offline.fMixer.Quality(), kBAEQuality22k);
	EXPECT_EQ(offline.fMixer.OutputSampleRate(), 22050u);
	EXPECT_TRUE(song.IsPlaying());
	EXPECT_NEAR(song.GetMicrosecondPosition(), 1000000.0, 20000.0);
	const auto after = Render(offline.fMixer, 1000);
	EXPECT_EQ(after.size(), size_t(22050 * 2));
	EXPECT_NEAR(song.GetMicrosecondPosition(), 2000000.0, 20000.0);
	WithSynth(offline.fMixer, [](FluidSynthesizer& synth) {
		EXPECT_EQ(synth.SampleRate(), 22050.0);
		EXPECT_EQ(synth.Program(0), 19);
		EXPECT_EQ(synth.Controller(0, 7), 50);
	});
	EXPECT_GT(Rms(Render(offline.fMixer, 800)), 10.0);	// the note at 2.6 s plays at the new rate
	EXPECT_EQ(offline.fMixer.ChangeAudioModes(static_cast<BAEQuality>(5), kBAETerpCubic, 3), kBAEBadParameter);
}

TEST(EnginePlayback, BadBanksFailCleanlyAndKeepTheCurrentOne)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tunewell-banks-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	const std::string truncated = (folder / "truncated.sf2").string();
	{
		std::ifstream in(host_map_platform_path(kSmallBank), std::ios::binary);
		std::vector<char> head(4096);
		in.read(head.data(), std::streamsize(head.size()));
		std::ofstream(truncated, std::ios::binary).write(head.data(), std::streamsize(head.size()));
	}
	const std::string notBank = TuneSong();
	const std::string empty = (folder / "empty.sf2").string();
	std::ofstream(empty, std::ios::binary).close();
	struct Case {
		std::string fPath;
		BAEResult fExpected;
	};
	for (const Case& test : { Case { (folder / "missing.sf2").string(), kBAEFileNotFound }, Case { truncated, kBAEBadFile },
			 Case { notBank, kBAEBadFile }, Case { empty, kBAEBadFile } }) {
		BAEOutputMixer mixer;
		mixer.SetOfflineMode(true);
		EXPECT_EQ(mixer.Open(test.fPath.c_str()), test.fExpected) << test.fPath;
		EXPECT_FALSE(mixer.IsOpen());
		BAEMidiSong song(&mixer);
		EXPECT_EQ(song.LoadSongPath(notBank.c_str()), kBAENoError);
		EXPECT_EQ(song.Start(), kBAENotReady);
		char name[64] = "unchanged";
		EXPECT_EQ(mixer.GetNameFromAudioFile(test.fPath.c_str(), name, sizeof name), test.fExpected);
		EXPECT_STREQ(name, "");

		OfflineMixer good;
		ASSERT_EQ(good.fMixer.ChangeAudioFile(test.fPath.c_str()), test.fExpected);
		EXPECT_GT(Rms(RenderSong(good.fMixer, notBank)), 300.0);
	}
}

TEST(EnginePlayback, BankNamesComeFromTheFileAndFitTheBuffer)
{
	BAEOutputMixer mixer;
	for (const char* bank : { "/boot/tarn/etc/synth/Patches.hsb", "/boot/tarn/etc/synth/Patches111.hsb", kLargeBank }) {
		char name[256];
		std::memset(name, 'x', sizeof name);
		ASSERT_EQ(mixer.GetNameFromAudioFile(bank, name, sizeof name), kBAENoError) << bank;
		EXPECT_GT(std::strlen(name), 0u);
		EXPECT_LT(std::strlen(name), sizeof name);
		char tiny[5];
		std::memset(tiny, 'x', sizeof tiny);
		ASSERT_EQ(mixer.GetNameFromAudioFile(bank, tiny, sizeof tiny), kBAENoError);
		EXPECT_EQ(std::string(tiny), std::string(name, 4));
	}
	char name[256];
	ASSERT_EQ(mixer.GetNameFromAudioFile(kLargeBank, name, sizeof name), kBAENoError);
	EXPECT_NE(std::string(name).find("Fluid"), std::string::npos) << name;
}

TEST(EnginePlayback, SwitchingBanksChangesTheSound)
{
	const std::string path = TuneSong();
	OfflineMixer small;
	const auto before = RenderSong(small.fMixer, path);
	ASSERT_EQ(small.fMixer.ChangeAudioFile(kLargeBank), kBAENoError);
	const auto after = RenderSong(small.fMixer, path);
	EXPECT_GT(Rms(after), 300.0);
	EXPECT_GT(RmsDifference(before, after), 0.1 * Rms(before));
}

TEST(EnginePlayback, GeneralMidiMasterVolumeAndResetAreHonoured)
{
	// Master volume to a quarter, then a GM reset at 1 s brings it back to full.
	const std::string path = WriteSong("master", { Sysex(0, { 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7 }),
		Program(0, 0, 0), NoteOn(10, 0, 60), NoteOff(400, 0, 60), Sysex(1000, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 }),
		NoteOn(1010, 0, 60), NoteOff(1400, 0, 60) });
	OfflineMixer offline;
	const auto samples = RenderSong(offline.fMixer, path);
	const double quiet = Rms(samples, 0, 44100 * 2 * 4 / 10);
	const double loud = Rms(samples, 44100 * 2, 44100 * 2 * 14 / 10);
	EXPECT_NEAR(quiet / loud, 0.25, 0.05);
}
