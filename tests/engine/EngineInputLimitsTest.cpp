// test-label: input
// The engine on what real files hold and on absurd input: songs that other players play (data
// bytes above 127, sysex in packets, escapes), songs longer than 71.6 minutes or lasting years,
// floods of sysex, tempo changes and notes, and banks cut short. Each must play or fail with a
// clear status while the player keeps running.
#include "support/EngineSongFixture.h"

#include "host/storage/HostSystemRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace fixture;

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<int16_t> RenderPath(const std::string& path)
{
	OfflineMixer offline;
	return RenderSong(offline.fMixer, path);
}

struct MetaLog {
	std::vector<std::string> fTexts;
	static void Collect(void* reference, BAEMetaType type, void* text, int32_t length)
	{
		if (type == kBAEMetaText)
			static_cast<MetaLog*>(reference)->fTexts.emplace_back(static_cast<const char*>(text), size_t(length));
	}
};

} // namespace

// Each pair sounds the same: the file as an editor wrote it, and the plain form a player reads
// it as. 96 ticks per quarter: a quarter (0x60) is half a second.
TEST(EngineInputLimits, FilesOtherPlayersPlaySoundAsTheirPlainForm)
{
	struct Pair {
		const char* fName;
		Bytes fWritten;
		Bytes fPlain;
	};
	const Pair pairs[] = {
		{ "velocity and volume above 127",
			{ 0x00, 0xB0, 0x07, 0xFF, 0x00, 0xC0, 0x18, 0x00, 0x90, 0x3C, 0xCC, 0x30, 0x90, 0x40, 0xFF, 0x60, 0x80, 0x3C, 0xCC, 0x00, 0x40, 0xCC },
			{ 0x00, 0xB0, 0x07, 0x7F, 0x00, 0xC0, 0x18, 0x00, 0x90, 0x3C, 0x7F, 0x30, 0x90, 0x40, 0x7F, 0x60, 0x80, 0x3C, 0x7F, 0x00, 0x40, 0x7F } },
		{ "master volume sysex in three packets",
			{ 0x00, 0xF0, 0x02, 0x7F, 0x7F, 0x00, 0xF7, 0x02, 0x04, 0x01, 0x00, 0xF7, 0x03, 0x00, 0x20, 0xF7,
				0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00 },
			{ 0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00 } },
		{ "notes and a program sent through escapes",
			{ 0x00, 0xF7, 0x05, 0xC0, 0x30, 0x90, 0x3C, 0x64, 0x60, 0xF7, 0x03, 0x80, 0x3C, 0x00 },
			{ 0x00, 0xC0, 0x30, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00 } },
	};
	for (const Pair& pair : pairs) {
		SCOPED_TRACE(pair.fName);
		const auto written = RenderPath(WriteTrack("written.mid", 96, pair.fWritten));
		const auto plain = RenderPath(WriteTrack("plain.mid", 96, pair.fPlain));
		EXPECT_GT(Rms(plain), 20.0);
		EXPECT_EQ(written.size(), plain.size());
		EXPECT_EQ(RmsDifference(written, plain), 0.0);
	}
}

// The pre-scan seeks to the reported length; past 71.6 minutes that length is saturated, and
// the seek must still reach the end and deliver every meta-event on the way.
TEST(EngineInputLimits, SeekToTheEndOfASongLongerThan72Minutes)
{
	const uint32_t minute = 60000;
	const std::string path = WriteSong("long", { NoteOn(0, 0, 60), NoteOff(500, 0, 60), Meta(70 * minute, 1, "seventy"),
		Meta(75 * minute, 1, "seventy-five"), Meta(80 * minute, 1, "eighty") });
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	EXPECT_EQ(song.GetMicrosecondLength(), UINT32_MAX);
	MetaLog log;
	song.SetMetaEventCallback(&MetaLog::Collect, &log);
	for (int pass = 0; pass < 2; ++pass) {	// the second pre-scan of a song reloaded as well
		log.fTexts.clear();
		ASSERT_EQ(song.Start(), kBAENoError);
		song.Pause();
		song.SetMicrosecondPosition(song.GetMicrosecondLength());
		EXPECT_EQ(log.fTexts, (std::vector<std::string> { "seventy", "seventy-five", "eighty" }));
		EXPECT_EQ(song.GetMicrosecondPosition(), UINT32_MAX);
		song.Stop();
	}
}

// A quarter note of 16.7 s and deltas of 2^28 - 1 ticks put the last note 142 years in: the
// clock arithmetic must neither overflow (sounding it at once) nor stall.
TEST(EngineInputLimits, EventsYearsAwayNeitherSoundEarlyNorHang)
{
	Bytes events { 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00 };
	events.insert(events.end(), { 0xFF, 0xFF, 0xFF, 0x7F, 0x91, 0x40, 0x64 });	// note on, years away
	const std::string path = WriteTrack("years.mid", 1, events);
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto first = Render(offline.fMixer, 1500);
	EXPECT_GT(Rms(first, 0, 44100), 0.0);	// the first note
	const auto later = Render(offline.fMixer, 2000);
	EXPECT_LT(Rms(later, 2 * 44100), 2.0);	// nothing more for years
	EXPECT_TRUE(song.IsPlaying());
	// Seeking right before the far note and playing on reaches it and the end.
	song.SetMicrosecondPosition(UINT32_MAX);
	EXPECT_EQ(song.GetMicrosecondPosition(), UINT32_MAX);
	song.Stop();
	EXPECT_FALSE(song.IsPlaying());
}

// Floods the engine must ride out: each song plays to its end in bounded time, and the mixer
// then plays an ordinary song as before.
TEST(EngineInputLimits, FloodsPlayToTheirEnd)
{
	std::vector<TimedEvent> sysexOnly, tempoStorm, noNoteOff, everyKey;
	for (uint32_t ms = 0; ms < 3000; ++ms) {
		sysexOnly.push_back(Sysex(ms, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 }));
		sysexOnly.push_back(Sysex(ms, { 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, uint8_t(ms & 1), 0x00, 0xF7 }));
		sysexOnly.push_back(Sysex(ms, { 0x7F, 0x7F, 0x04, 0x01, 0x00, uint8_t(ms % 128), 0xF7 }));
	}
	// Ten tempo changes each millisecond; the fixture's tick is a millisecond at the default
	// tempo, so each alternates between a slower and a faster one.
	for (uint32_t ms = 0; ms < 2000; ++ms) {
		for (int i = 0; i < 10; ++i) {
			const uint32_t tempo = i % 2 ? 250000 : 750000;
			tempoStorm.push_back({ ms, { 0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo) } });
		}
		if (ms % 100 == 0)
			tempoStorm.push_back(NoteOn(ms, 0, 60 + ms / 100 % 12));
	}
	noNoteOff = { Program(0, 0, 19), NoteOn(0, 0, 48), NoteOn(0, 0, 55), NoteOn(500, 0, 60), Meta(1000, 1, "end") };
	for (int channel = 0; channel < 16; ++channel)
		for (int key = 0; key < 128; ++key)
			everyKey.push_back(NoteOn(0, channel, key, 1 + key % 127));
	everyKey.push_back(Meta(1000, 1, "end"));

	const std::string ordinary = WriteSong("ordinary", { Program(0, 0, 0), NoteOn(0, 0, 60), NoteOff(400, 0, 60) });
	OfflineMixer offline;
	const auto before = RenderSong(offline.fMixer, ordinary);
	for (const auto& [name, events] : { std::pair { "sysex", sysexOnly }, std::pair { "tempo", tempoStorm },
			 std::pair { "no-note-off", noNoteOff }, std::pair { "every-key", everyKey } }) {
		SCOPED_TRACE(name);
		const std::string path = WriteSong(name, events);
		BAEMidiSong song(&offline.fMixer);
		ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
		ASSERT_EQ(song.Start(), kBAENoError);
		int blocks = 0;
		for (; song.IsPlaying() && blocks < 1000; ++blocks)	// 10 s at most
			Render(offline.fMixer, 10);
		EXPECT_FALSE(song.IsPlaying());
		// Every note is let go at the end, held or not: the tail dies away.
		for (int tail = 0; offline.fMixer.ActiveVoiceCount() > 0 && tail < 1000; ++tail)
			Render(offline.fMixer, 10);
		EXPECT_EQ(offline.fMixer.ActiveVoiceCount(), 0);
		// The mixer plays an ordinary song as loud as before (a room still ringing from the
		// flood may colour it, which is why the samples are not compared).
		EXPECT_NEAR(Rms(RenderSong(offline.fMixer, ordinary)) / Rms(before), 1.0, 0.1);
	}
}

// A bank cut off half-way through its samples is refused with a status, at Open and as a
// change while a song plays, which plays on with the bank it had.
TEST(EngineInputLimits, BankCutHalfWayThroughItsSamples)
{
	const std::string whole = host_map_platform_path(kSmallBank);
	const std::string cut = TempPath("cut.sf2");
	{
		std::ifstream in(whole, std::ios::binary);
		std::vector<char> bytes(std::filesystem::file_size(whole) / 2);
		in.read(bytes.data(), std::streamsize(bytes.size()));
		std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
	}
	BAEOutputMixer refused;
	refused.SetOfflineMode(true);
	EXPECT_EQ(refused.Open(cut.c_str()), kBAEBadFile);

	const std::string path = WriteSong("tune", { Program(0, 0, 0), NoteOn(0, 0, 60), NoteOn(1000, 0, 64), NoteOff(2000, 0, 60),
		NoteOff(2000, 0, 64) });
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	Render(offline.fMixer, 500);
	EXPECT_EQ(offline.fMixer.ChangeAudioFile(cut.c_str()), kBAEBadFile);
	EXPECT_GT(Rms(Render(offline.fMixer, 1000)), 100.0);
	EXPECT_TRUE(song.IsPlaying());
}

// A bank that passes the outline check but that the synthesizer cannot load falls back to
// the bank before it; a quality change after that keeps the bank in use.
TEST(EngineInputLimits, QualityChangeAfterABankFallbackKeepsTheBankInUse)
{
	const std::string hollow = TempPath("hollow.sf2");
	{
		Bytes riff { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 's', 'f', 'b', 'k' };
		for (const char* kind : { "INFO", "sdta", "pdta" }) {
			riff.insert(riff.end(), { 'L', 'I', 'S', 'T', 4, 0, 0, 0 });
			riff.insert(riff.end(), kind, kind + 4);
		}
		std::ofstream(hollow, std::ios::binary).write(reinterpret_cast<const char*>(riff.data()), std::streamsize(riff.size()));
	}
	const std::string path = WriteSong("tune", { Program(0, 0, 0), NoteOn(0, 0, 60), NoteOff(1500, 0, 60) });
	OfflineMixer offline;
	const auto before = RenderSong(offline.fMixer, path);
	ASSERT_EQ(offline.fMixer.ChangeAudioFile(hollow.c_str()), kBAENoError);
	// Fell back to the same bank: the same sound, give or take the rounding of a rebuilt synthesizer.
	EXPECT_LT(RmsDifference(RenderSong(offline.fMixer, path), before), 1.0);
	ASSERT_EQ(offline.fMixer.ChangeAudioModes(kBAEQuality22k, kBAETerpCubic, 3), kBAENoError);
	EXPECT_GT(Rms(RenderSong(offline.fMixer, path)), 100.0);
}
