// test-label: concurrency
// Playback through the window's real callbacks: on the engine's offline clock for exact
// expectations (highlight order, out-point stop, return to and restart from the in-point), and
// in real time for the window closing or loading while the engine's threads call back.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/TunewellWindow.h"
#include "host/kernel/HostKernel.h"
#include "lyrics/LyricView.h"
#include "support/KarFixture.h"
#include "support/OfflineWindowTest.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TextEvent;

namespace {

// Five lines, a fragment every 100 ms from 100 ms; the song ends at 2 s.
std::vector<uint8_t> CountingSong()
{
	return MakeSong({ { 100, "\\la " }, { 200, "la " }, { 300, "la" }, { 400, "/one " },
						{ 500, "two" }, { 600, "/la " }, { 700, "la" }, { 800, "/three" },
						{ 900, "/four" } },
		2000);
}

class TunewellPlaybackTest : public OfflineWindowTest {
protected:


	// Renders until the song stops (or `limit` microseconds of song time passed).
	void PlayOffline(uint32 limit = 5000000)
	{
		for (uint32 played = 0; fWindow->Song()->IsPlaying() && played < limit; played += 10000)
			ASSERT_EQ(fWindow->Mixer()->AdvanceOffline(10000), kBAENoError);
	}

};

TEST_F(TunewellPlaybackTest, HighlightsEachSungFragmentInOrder)
{
	TempFile file(CountingSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	// "\n\nla la la\none two\nla la\nthree\nfour"
	std::vector<std::pair<int32, int32>> marks;
	fWindow->Lyrics()->SetUpdateListener([&marks](int32 start, int32 end) {
		marks.push_back({ start, end });
	});
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->PlayButton()->State(), PlayPauseButton::kPlaying);
	fWindow->Unlock();
	PlayOffline();
	fWindow->Lyrics()->SetUpdateListener(nullptr);

	const std::vector<std::pair<int32, int32>> expected {
		{ 0, 0 },    // the start: an empty mark at the top
		{ 2, 5 },    // "la "
		{ 5, 8 },    // "la " again, the next one
		{ 8, 10 },   // "la"
		{ 11, 15 },  // "one "
		{ 15, 18 },  // "two"
		{ 19, 22 },  // "la " on the third line, not the first
		{ 22, 24 },
		{ 25, 30 },  // "three"
		{ 31, 35 },  // "four"
	};
	EXPECT_EQ(marks, expected);
}

TEST_F(TunewellPlaybackTest, StopsAtTheOutPointAndWaitsAtTheInPoint)
{
	TempFile file(CountingSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	uint32 length = fWindow->Song()->GetMicrosecondLength();
	ASSERT_TRUE(fWindow->Lock());
	fAccess->SetInPoint(300000);
	fAccess->SetOutPoint(1000000);
	fWindow->Unlock();

	ASSERT_EQ(fWindow->StartPlaying(), 0);
	PlayOffline();
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->Position(), 300000u);
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(0), static_cast<int32>(300000.0 * 1000 / length));
	EXPECT_EQ(fAccess->PositionSlider()->TimeFor(0), 300000);
	EXPECT_EQ(fAccess->PlayButton()->State(), PlayPauseButton::kStopped);
	fWindow->Unlock();

	// Starting again plays from the in-point, and stops at the out-point again.
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	uint32 startedAt = fWindow->Song()->GetMicrosecondPosition();
	EXPECT_GE(startedAt, 300000u);
	EXPECT_LT(startedAt, 320000u);
	uint32 highest = 0;
	while (fWindow->Song()->IsPlaying()) {
		highest = std::max(highest, fWindow->Song()->GetMicrosecondPosition());
		ASSERT_EQ(fWindow->Mixer()->AdvanceOffline(10000), kBAENoError);
	}
	EXPECT_GE(highest, 990000u);
	EXPECT_LT(highest, 1030000u);
	EXPECT_EQ(fAccess->Position(), 300000u);
}

// A song whose first tick comes as soon as Start returns, as the engine's notifier's may, with
// the position heard then: where the song stood before the window moves it.
class TickingSong : public BAEMidiSong {
public:
	using BAEMidiSong::BAEMidiSong;
	BAEResult Start(bool useSongSettings, int16_t priority) override
	{
		const BAEResult result = BAEMidiSong::Start(useSongSettings, priority);
		if (result == kBAENoError && fTicksFor != nullptr)
			TunewellWindow::_PlayingTimeCbf(fTicksFor, GetMicrosecondPosition(), 0);
		return result;
	}
	TunewellWindow* fTicksFor { nullptr };
};

TEST_F(TunewellPlaybackTest, StartsFromTheInPointEvenWhenATickComesFirst)
{
	auto song = std::make_unique<TickingSong>(fWindow->Mixer());
	TickingSong* ticking = song.get();
	ASSERT_TRUE(fWindow->Lock());
	fAccess->ReplaceSong(std::move(song));
	fWindow->Unlock();
	TempFile file(CountingSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	fAccess->SetInPoint(300000);
	fAccess->SetOutPoint(1000000);
	fWindow->Unlock();
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	PlayOffline();
	ASSERT_EQ(fAccess->Position(), 300000u);

	ticking->fTicksFor = fWindow;
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	uint32 startedAt = fWindow->Song()->GetMicrosecondPosition();
	EXPECT_GE(startedAt, 300000u);
	EXPECT_LT(startedAt, 320000u);
}

TEST_F(TunewellPlaybackTest, AnOutPointAtTheEndNeverStopsEarly)
{
	TempFile file(CountingSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	uint32 length = fWindow->Song()->GetMicrosecondLength();
	uint32 highest = 0;
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	while (fWindow->Song()->IsPlaying()) {
		ASSERT_EQ(fWindow->Mixer()->AdvanceOffline(10000), kBAENoError);
		if (fWindow->Song()->IsPlaying())
			highest = std::max(highest, fAccess->Position());
	}
	EXPECT_GE(highest + 20000, length);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->Position(), 0u);  // back at the in-point
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(0), 0);
	EXPECT_EQ(fAccess->PlayButton()->State(), PlayPauseButton::kStopped);
	fWindow->Unlock();
}

TEST_F(TunewellPlaybackTest, NoLyricSongsGetNoFragments)
{
	// "\nNo\nLyricNo": three lines, so the view shows "\nNo Lyric", in which every one of
	// these fragments would be found.
	TempFile file(MakeSong({ { 100, "/No" }, { 200, "/Lyric" }, { 300, "No" } }, 1000));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	PlayOffline();
	EXPECT_EQ(fWindow->Lyrics()->HighlightStart(), 0);
	EXPECT_EQ(fWindow->Lyrics()->HighlightEnd(), 0);
	EXPECT_EQ(fWindow->Lyrics()->SearchOffset(), 0);
}

// Real time from here: the engine's notifier thread calls back while the window changes.
class TunewellRealTimeTest : public testing::Test {};

TEST_F(TunewellRealTimeTest, WindowClosedWhileTheSongPlays)
{
	TempFile file(CountingSong());
	for (bigtime_t delay : { 0, 30000, 150000, 400000 }) {
		auto* window = new TunewellWindow();
		window->Show();
		ASSERT_EQ(window->Loadsong(file.Path()), 0);
		ASSERT_EQ(window->StartPlaying(), 0);
		snooze(delay);
		window->Quit();  // returns once the window is gone
	}
}

// Tells, when it is destroyed, whether its mixer was still open then.
class WitnessSong : public BAEMidiSong {
public:
	WitnessSong(BAEOutputMixer* mixer, std::atomic<int>* mixerOpen)
		: BAEMidiSong(mixer), fMixer(mixer), fMixerOpen(mixerOpen) {}
	~WitnessSong() override { fMixerOpen->store(fMixer->IsOpen() ? 1 : 0); }

private:
	BAEOutputMixer* fMixer;
	std::atomic<int>* fMixerOpen;
};

TEST_F(TunewellRealTimeTest, ClosingWhilePlayingEndsTheSongBeforeTheMixer)
{
	TempFile file(CountingSong());
	std::atomic<int> mixerOpen { -1 };
	auto* window = new TunewellWindow();
	window->Show();
	TunewellWindowTestAccess access(window);
	ASSERT_TRUE(window->Lock());
	access.ReplaceSong(std::make_unique<WitnessSong>(window->Mixer(), &mixerOpen));
	window->Unlock();
	ASSERT_EQ(window->Loadsong(file.Path()), 0);
	ASSERT_EQ(window->StartPlaying(), 0);
	snooze(150000);
	ASSERT_TRUE(window->Song()->IsPlaying());
	window->Quit();  // returns once the window is gone
	EXPECT_EQ(mixerOpen.load(), 1);
}

TEST_F(TunewellRealTimeTest, LoadingAgainWhileCallbacksRun)
{
	TempFile file(CountingSong());
	auto* window = new TunewellWindow();
	window->Show();
	TunewellWindowTestAccess access(window);
	std::atomic<bool> stop { false };
	// Another thread holds the window's lock in bursts, as the window's own commands do.
	std::thread locker([&] {
		while (!stop.load()) {
			if (window->Lock()) {
				snooze(2000);
				window->Unlock();
			}
			snooze(1000);
		}
	});
	for (int round = 0; round < 6; round++) {
		ASSERT_EQ(window->Loadsong(file.Path()), 0);
		ASSERT_EQ(window->StartPlaying(), 0);
		snooze(120000);
	}
	stop.store(true);
	locker.join();
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(access.PlayButton()->IsEnabled());
	window->Unlock();
	window->Quit();
}

TEST_F(TunewellRealTimeTest, AFragmentWaitingForTheLockGivesUpWhenTheSongChanges)
{
	auto* window = new TunewellWindow();
	window->Show();
	TunewellWindowTestAccess access(window);
	ASSERT_TRUE(window->Lock());
	window->Lyrics()->Insert("la la la");
	// The engine delivers a fragment while the window's thread holds its lock, which then goes
	// on to replace the song: the fragment belongs to the old song and must not wait it out.
	std::atomic<bool> returned { false };
	std::thread engine([&] {
		char text[] = "la";
		TunewellWindow::_MetaEventCbf(window, kBAEMetaText, text, 2);
		returned.store(true);
	});
	snooze(50000);
	access.BeginSongChange();
	for (int waited = 0; waited < 200 && !returned.load(); waited++)
		snooze(10000);
	const bool gaveUp = returned.load();
	access.EndSongChange();
	window->Unlock();
	engine.join();
	EXPECT_TRUE(gaveUp);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Lyrics()->SearchOffset(), 0);
	window->Unlock();
	window->Quit();
}

}  // namespace
