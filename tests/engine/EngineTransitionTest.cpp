// test-label: concurrency
// What is heard at the edges of playback, rendered offline and measured on the samples: notes
// held by a pedal end at Pause, Stop and the song's end and the pedal comes back at Resume;
// seeks, the next song and synthesizer changes fade the old sound out rather than cut it; a
// rate change that reopens a live device lets the song go on.
#include "support/EngineSongFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace fixture;

namespace {

constexpr int kOrgan { 19 };		// sustains at full level for as long as the key (or pedal) holds
constexpr int kSustain { 64 };
constexpr int kSostenuto { 66 };

size_t Frames(uint32_t milliseconds) { return size_t(milliseconds) * 44100 / 1000; }

// Largest difference between neighbouring samples of one channel over [begin, end) frames.
int LargestStep(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
	int largest = 0;
	end = std::min(end, samples.size() / 2);
	for (size_t frame = std::max<size_t>(begin, 1); frame < end; ++frame) {
		for (size_t side = 0; side < 2; ++side)
			largest = std::max(largest, std::abs(samples[2 * frame + side] - samples[2 * (frame - 1) + side]));
	}
	return largest;
}

void Append(std::vector<int16_t>& all, const std::vector<int16_t>& more) { all.insert(all.end(), more.begin(), more.end()); }

// An organ chord whose keys are let go at 200 ms while a pedal holds them; the song goes on
// (silently) until `lengthMs`.
std::string PedalSong(int pedal, uint32_t lengthMs)
{
	std::vector<TimedEvent> events { Program(0, 0, kOrgan), Controller(0, 0, 7, 127) };
	if (pedal == kSustain)
		events.push_back(Controller(0, 0, kSustain, 127));
	for (int key : { 60, 64, 67 })
		events.push_back(NoteOn(0, 0, key, 110));
	if (pedal == kSostenuto)
		events.push_back(Controller(10, 0, kSostenuto, 127));	// catches the keys held now
	for (int key : { 60, 64, 67 })
		events.push_back(NoteOff(200, 0, key));
	// A short note on a silent channel marks the song's length.
	events.push_back(NoteOn(lengthMs - 10, 1, 60, 1));
	events.push_back(NoteOff(lengthMs, 1, 60));
	return WriteSong("pedal" + std::to_string(pedal) + "-" + std::to_string(lengthMs), events);
}

} // namespace

TEST(EngineTransitions, PausedStoppedAndEndedSongsLeaveNoNoteUnderAPedal)
{
	enum class Edge { Pause, Stop, End };
	for (const int pedal : { kSustain, kSostenuto }) {
		for (const Edge edge : { Edge::Pause, Edge::Stop, Edge::End }) {
			const std::string label = "pedal " + std::to_string(pedal) + " edge " + std::to_string(int(edge));
			// For the end, the song ends at 1 s with the pedal still down.
			const std::string path = PedalSong(pedal, edge == Edge::End ? 1000 : 6000);
			// No room: its echoes are not notes.
			OfflineMixer offline(kSmallBank, kBAEQuality44k, kBAEReverbNone);
			BAEMidiSong song(&offline.fMixer);
			ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
			ASSERT_EQ(song.Start(), kBAENoError);
			std::vector<int16_t> before = Render(offline.fMixer, 900);
			const double held = Rms(before, 2 * Frames(700));
			ASSERT_GT(held, 500.0) << label;	// the pedal holds the chord after the keys are let go
			if (edge == Edge::Pause)
				ASSERT_EQ(song.Pause(), kBAENoError);
			else if (edge == Edge::Stop)
				ASSERT_EQ(song.Stop(), kBAENoError);
			else
				before = Render(offline.fMixer, 100);	// reaches the end at 1 s
			const std::vector<int16_t> after = Render(offline.fMixer, 500);
			// Pause and Stop end the sound within 50 ms; at the end the released notes ring out
			// as the instrument's release has them (here a little over 200 ms), not 3 s later.
			const size_t silentFrom = Frames(edge == Edge::End ? 350 : 50);
			EXPECT_LT(Rms(after, 2 * silentFrom, 2 * (silentFrom + Frames(50))), 0.01 * held) << label;
			EXPECT_LT(Rms(after, 2 * Frames(450)), 0.01 * held) << label;
		}
	}
}

TEST(EngineTransitions, ResumePutsThePedalsTheSongHeldBackDown)
{
	// Pedal down from the start; a note let go at 1.5 s, after the pause, rings on under it.
	for (const int pedal : { kSustain, kSostenuto }) {
		std::vector<TimedEvent> events { Program(0, 0, kOrgan), Controller(0, 0, 7, 127) };
		events.push_back(NoteOn(0, 0, 72, 110));
		events.push_back(Controller(10, 0, pedal, 127));
		events.push_back(NoteOff(100, 0, 72));
		events.push_back(NoteOn(1400, 0, 72, 110));
		events.push_back(NoteOff(1500, 0, 72));
		events.push_back(NoteOff(4000, 0, 60));
		const std::string path = WriteSong("resume" + std::to_string(pedal), events);
		OfflineMixer offline(kSmallBank, kBAEQuality44k, kBAEReverbNone);
		BAEMidiSong song(&offline.fMixer);
		ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
		ASSERT_EQ(song.Start(), kBAENoError);
		Render(offline.fMixer, 1000);
		ASSERT_EQ(song.Pause(), kBAENoError);
		Render(offline.fMixer, 500);
		ASSERT_EQ(song.Resume(), kBAENoError);
		// Song time 1.0 .. 2.0 s: the note from 1.4 s is held by the sustain pedal after 1.5 s.
		// (Sostenuto holds only the keys down when it was pressed, so that note ends.)
		const std::vector<int16_t> resumed = Render(offline.fMixer, 1000);
		const double late = Rms(resumed, 2 * Frames(800), 2 * Frames(1000));
		if (pedal == kSustain)
			EXPECT_GT(late, 300.0) << "the sustain pedal was not put back down";
		else
			EXPECT_LT(late, 30.0) << "the sostenuto pedal held a key pressed after it";
	}
	// Sostenuto put back holds the notes it caught before the pause only if they still sound;
	// they were released at the pause, so what matters is that a later pedal-up still works:
	// covered by the song's own events.
}

TEST(EngineTransitions, SeeksTheNextSongAndSynthesizerChangesFadeTheOldSoundOut)
{
	// A loud organ chord held for 5 s; the transition comes at 1 s, into silence.
	std::vector<TimedEvent> loudEvents { Program(0, 0, kOrgan), Controller(0, 0, 7, 127) };
	for (int key : { 48, 55, 60, 64, 67 })
		loudEvents.push_back(NoteOn(0, 0, key, 127));
	for (int key : { 48, 55, 60, 64, 67 })
		loudEvents.push_back(NoteOff(5000, 0, key));
	loudEvents.push_back(NoteOn(5500, 1, 60, 1));
	loudEvents.push_back(NoteOff(5510, 1, 60));
	const std::string loud = WriteSong("loud", loudEvents);
	const std::string quiet = WriteSong("quiet", { Program(0, 0, 0), NoteOn(2000, 0, 60, 1), NoteOff(2100, 0, 60) });

	struct Case {
		const char* fName;
		std::function<void(BAEOutputMixer&, BAEMidiSong&)> fTransition;
	};
	const Case cases[] = {
		{ "seek", [](BAEOutputMixer&, BAEMidiSong& song) { ASSERT_EQ(song.SetMicrosecondPosition(5200000), kBAENoError); } },
		{ "next song",
			[&](BAEOutputMixer&, BAEMidiSong& song) {
				ASSERT_EQ(song.LoadSongPath(quiet.c_str()), kBAENoError);
				ASSERT_EQ(song.Start(), kBAENoError);
			} },
		{ "quality",
			[](BAEOutputMixer& mixer, BAEMidiSong&) {
				ASSERT_EQ(mixer.ChangeAudioModes(kBAEQuality22kTo44k, kBAETerpCubic, 3), kBAENoError);
			} },
		{ "bank",
			[](BAEOutputMixer& mixer, BAEMidiSong& song) {
				ASSERT_EQ(song.Stop(), kBAENoError);
				ASSERT_EQ(mixer.ChangeAudioFile(kLargeBank), kBAENoError);
				ASSERT_EQ(song.Start(), kBAENoError);
				ASSERT_EQ(song.SetMicrosecondPosition(5200000), kBAENoError);
			} },
	};
	for (const Case& test : cases) {
		OfflineMixer offline(kSmallBank, kBAEQuality44k, kBAEReverbNone);
		BAEMidiSong song(&offline.fMixer);
		ASSERT_EQ(song.LoadSongPath(loud.c_str()), kBAENoError);
		ASSERT_EQ(song.Start(), kBAENoError);
		std::vector<int16_t> all = Render(offline.fMixer, 1000);
		const size_t cut = all.size() / 2;
		const int16_t peak = *std::max_element(all.begin() + long(all.size() / 2), all.end());
		ASSERT_GT(peak, 8000) << test.fName;
		test.fTransition(offline.fMixer, song);
		Append(all, Render(offline.fMixer, 100));
		// The chord's own largest step, and the largest around the transition: a cut from a
		// loud chord to silence would step by thousands.
		const int steady = LargestStep(all, cut - Frames(200), cut - 1);
		const int around = LargestStep(all, cut - 1, cut + Frames(20));
		EXPECT_LT(around, std::max(steady + 300, int(0.03 * 32767))) << test.fName << ": steady " << steady;
		// The sound goes on through the first millisecond (a cut, whatever the phase it falls
		// on, empties it)...
		EXPECT_GT(Rms(all, 2 * cut, 2 * (cut + Frames(1))), 0.5 * Rms(all, 2 * (cut - Frames(10)), 2 * cut)) << test.fName;
		// ... and is gone soon after: the fade is short.
		EXPECT_LT(Rms(all, 2 * (cut + Frames(30)), 2 * (cut + Frames(60))), 0.05 * Rms(all, 2 * (cut - Frames(100)), 2 * cut))
			<< test.fName;
	}
}

TEST(EngineTransitions, AQualityChangeThatReopensTheDeviceFadesAndKeepsTheSongGoing)
{
	// A live device (SDL's dummy driver): the rate change closes it after the sound has faded,
	// and the song goes on from where it was at the new rate.
	::setenv("SDL_AUDIODRIVER", "dummy", 0);
	std::vector<TimedEvent> events { Program(0, 0, kOrgan) };
	for (int beat = 0; beat < 40; ++beat) {
		events.push_back(NoteOn(beat * 100, 0, 60 + beat % 12));
		events.push_back(NoteOff(beat * 100 + 90, 0, 60 + beat % 12));
	}
	const std::string path = WriteSong("reopen", events);
	BAEOutputMixer mixer;
	ASSERT_EQ(mixer.Open(kSmallBank), kBAENoError);
	BAEMidiSong song(&mixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (song.GetMicrosecondPosition() < 300000 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	ASSERT_GE(song.GetMicrosecondPosition(), 300000u);
	ASSERT_EQ(mixer.ChangeAudioModes(kBAEQuality22k, kBAETerpCubic, 3), kBAENoError);
	EXPECT_EQ(mixer.OutputSampleRate(), 22050u);
	const uint32_t after = song.GetMicrosecondPosition();
	EXPECT_TRUE(song.IsPlaying());
	while (song.GetMicrosecondPosition() < after + 200000 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	EXPECT_GE(song.GetMicrosecondPosition(), after + 200000);
}
