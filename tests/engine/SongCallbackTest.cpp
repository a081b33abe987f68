// test-label: concurrency
// The song's callbacks and their threads: the pre-scan's meta-events in order on the caller's
// thread before the seek returns, also when that thread loses its processor right after Start,
// nothing after Stop returns, Stop from inside a callback, the done callback once per stop,
// offline callbacks in song order and at their exact times, and one bounded wait in all when a
// callback waits for a lock that the stopping thread holds.
#include "support/EngineSongFixture.h"

#include "engine/MidiFileReader.h"
#include "engine/SongPlayer.h"
#include "engine/ThreadWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <time.h>

using namespace fixture;
using namespace std::chrono_literals;

namespace {

struct MetaRecord {
	int fType;
	std::string fText;
	bool operator==(const MetaRecord&) const = default;
};

// A live mixer with no device: the silent real-time clock drives it.
struct LiveMixer {
	LiveMixer() { fResult = fMixer.Open(kSmallBank, kBAEQuality44k, kBAETerpCubic, kBAEReverbAcousticLab, 3, 56, 4, 8, false); }
	BAEOutputMixer fMixer;
	BAEResult fResult;
};

struct Recorder {
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<MetaRecord> fMeta;
	std::vector<std::thread::id> fMetaThreads;
	std::vector<uint32_t> fTimes;
	std::thread::id fTimeThread;
	int fDone { 0 };
	std::thread::id fDoneThread;

	static void Meta(void* reference, BAEMetaType type, void* text, int32_t length)
	{
		auto* self = static_cast<Recorder*>(reference);
		std::lock_guard lock(self->fMutex);
		self->fMeta.push_back({ type, std::string(static_cast<const char*>(text), size_t(length)) });
		self->fMetaThreads.push_back(std::this_thread::get_id());
		self->fChanged.notify_all();
	}
	static void Time(void* reference, uint32_t microseconds, int32_t)
	{
		auto* self = static_cast<Recorder*>(reference);
		std::lock_guard lock(self->fMutex);
		self->fTimes.push_back(microseconds);
		self->fTimeThread = std::this_thread::get_id();
		self->fChanged.notify_all();
	}
	static void Done(void* reference)
	{
		auto* self = static_cast<Recorder*>(reference);
		std::lock_guard lock(self->fMutex);
		++self->fDone;
		self->fDoneThread = std::this_thread::get_id();
		self->fChanged.notify_all();
	}
	template <typename Predicate>
	bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 10s)
	{
		std::unique_lock lock(fMutex);
		return fChanged.wait_for(lock, limit, predicate);
	}
};

std::string LyricSong()
{
	return WriteSong("lyrics", { Meta(0, 3, "Track"), Meta(0, 1, "@KMIDI KARAOKE FILE"), Meta(0, 1, "@TSong"),
		Program(0, 0, 0), NoteOn(0, 0, 60), Meta(100, 1, "\\Twin"), Meta(200, 1, "kle "), Meta(300, 5, "lyric"),
		Meta(400, 1, "/twin"), Meta(400, 1, std::string(1000, 'x')), NoteOff(450, 0, 60), Meta(500, 1, "kle") });
}

const std::vector<MetaRecord> kLyricEvents { { 3, "Track" }, { 1, "@KMIDI KARAOKE FILE" }, { 1, "@TSong" },
	{ 1, "\\Twin" }, { 1, "kle " }, { 5, "lyric" }, { 1, "/twin" }, { 1, std::string(1000, 'x') }, { 1, "kle" },
	{ 0x2F, "" } };

// The window's pre-scan: only the meta-event callback set; start, pause, seek to the end, stop.
void PreScan(BAEMidiSong& song, Recorder& recorder)
{
	song.SetTimeCallback(nullptr, nullptr);
	song.SetDoneCallback(nullptr, nullptr);
	song.SetMetaEventCallback(&Recorder::Meta, &recorder);
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_EQ(song.Pause(), kBAENoError);
	EXPECT_TRUE(song.IsPlaying());
	EXPECT_TRUE(song.IsPaused());
	ASSERT_EQ(song.SetMicrosecondPosition(song.GetMicrosecondLength()), kBAENoError);
}

} // namespace

TEST(SongCallbacks, PreScanDeliversEveryMetaEventInOrderOnTheCallersThreadBeforeTheSeekReturns)
{
	for (bool offline : { false, true }) {
		BAEOutputMixer mixer;
		mixer.SetOfflineMode(offline);
		ASSERT_EQ(mixer.Open(kSmallBank, kBAEQuality44k, kBAETerpCubic, kBAEReverbAcousticLab, 3, 56, 4, 8, false), kBAENoError);
		BAEMidiSong song(&mixer);
		ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
		EXPECT_EQ(song.GetMicrosecondLength(), 500000u);
		Recorder recorder;
		PreScan(song, recorder);
		{
			std::lock_guard lock(recorder.fMutex);
			EXPECT_EQ(recorder.fMeta, kLyricEvents) << (offline ? "offline" : "live");
			for (const auto& thread : recorder.fMetaThreads)
				EXPECT_EQ(thread, std::this_thread::get_id());
		}
		ASSERT_EQ(song.Stop(), kBAENoError);
		EXPECT_FALSE(song.IsPlaying());
		std::this_thread::sleep_for(30ms);
		std::lock_guard lock(recorder.fMutex);
		EXPECT_EQ(recorder.fMeta.size(), kLyricEvents.size());
		EXPECT_TRUE(recorder.fTimes.empty());
		EXPECT_EQ(recorder.fDone, 0);
	}
}

// The heard position moves on between the clock's blocks; what one read reports, a later read
// never undercuts, however the reads fall between and inside the silent clock's bursts of
// blocks. Read from a thread of its own as fast as it can, twice through.
TEST(SongCallbacks, ThePositionNeverStepsBackWhilePlaying)
{
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	for (int round = 0; round < 2; round++) {
		ASSERT_EQ(song.Start(), kBAENoError);
		uint32_t last = 0;
		uint32_t backwards = 0;
		uint32_t worst = 0;
		size_t reads = 0;
		const auto end = std::chrono::steady_clock::now() + 2s;
		while (std::chrono::steady_clock::now() < end) {
			const uint32_t now = song.GetMicrosecondPosition();
			if (!song.IsPlaying())
				break;	// a read at the end may see the stopped song's position
			if (now < last) {
				backwards++;
				worst = std::max(worst, last - now);
			}
			last = std::max(last, now);
			reads++;
		}
		EXPECT_EQ(backwards, 0u) << "round " << round << ": stepped back by up to " << worst << " us in "
								 << reads << " reads";
		EXPECT_GT(last, 400000u) << "round " << round;
		song.Stop();
	}
}

TEST(SongCallbacks, PreScanOfThePublicKaraokeFileMatchesTheReader)
{
	const std::string path = TUNEWELL_TESTDATA_DIR "/test-midi-files/midi/test-karaoke-kar.mid";
	const MidiReadResult read = MidiFileReader::ReadFile(path);
	ASSERT_TRUE(read.IsPlayable());
	std::vector<MetaRecord> expected;
	for (const MidiEvent& event : read.fSong.fEvents) {
		if (event.IsMeta())
			expected.push_back({ event.fMetaType, std::string(reinterpret_cast<const char*>(read.fSong.PayloadOf(event)), event.fPayloadLength) });
	}
	ASSERT_FALSE(expected.empty());
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	Recorder recorder;
	PreScan(song, recorder);
	std::lock_guard lock(recorder.fMutex);
	EXPECT_EQ(recorder.fMeta, expected);
}

TEST(SongCallbacks, LivePlayDeliversTimeMetaAndOneDoneOnTheEngineThread)
{
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	Recorder recorder;
	song.SetTimeCallback(&Recorder::Time, &recorder);
	song.SetDoneCallback(&Recorder::Done, &recorder);
	song.SetMetaEventCallback(&Recorder::Meta, &recorder);
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fDone > 0; }));
	std::this_thread::sleep_for(50ms);
	std::lock_guard lock(recorder.fMutex);
	EXPECT_EQ(recorder.fDone, 1);
	EXPECT_NE(recorder.fDoneThread, std::this_thread::get_id());
	EXPECT_EQ(recorder.fMeta, kLyricEvents);
	ASSERT_GE(recorder.fTimes.size(), 5u);
	EXPECT_TRUE(std::is_sorted(recorder.fTimes.begin(), recorder.fTimes.end()));
	EXPECT_LE(recorder.fTimes.back(), 500000u);
	EXPECT_NE(recorder.fTimeThread, std::this_thread::get_id());
	EXPECT_FALSE(song.IsPlaying());
}

TEST(SongCallbacks, WithoutATimeCallbackAForwardSeekStillDeliversPromptly)
{
	// A player without a window: meta-events and the end only, so the notifier rests between
	// them. A seek moves both nearer, and it must not sleep through them.
	const std::string path = WriteSong("resting", { Meta(0, 1, "\\start"), Meta(20000, 1, "/late"), NoteOn(20000, 0, 60),
		NoteOff(20050, 0, 60) });	// the song ends at 20.05 s
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	Recorder recorder;
	song.SetMetaEventCallback(&Recorder::Meta, &recorder);
	song.SetDoneCallback(&Recorder::Done, &recorder);
	// "/late" is 30 ms of song after the seek's target and the end 80 ms: a notifier that slept
	// through the seek would wake from its rest (250 ms) well over 200 ms later. Each round
	// plays the song again from the top; the medians judge, so a round that a loaded machine
	// delays does not decide.
	using Clock = std::chrono::steady_clock;
	std::vector<double> toLate;
	std::vector<double> toEnd;
	for (int round = 0; round < 5; ++round) {
		ASSERT_EQ(song.Start(), kBAENoError);
		std::this_thread::sleep_for(20ms);	// the notifier has gone to rest
		size_t before = 0;
		{
			std::lock_guard lock(recorder.fMutex);
			before = recorder.fMeta.size();
		}
		const auto seek = Clock::now();
		ASSERT_EQ(song.SetMicrosecondPosition(19970000), kBAENoError);
		// The end's own meta-event may follow at once: "/late" is looked for among the new ones.
		ASSERT_TRUE(recorder.WaitFor([&] {
			return std::any_of(recorder.fMeta.begin() + static_cast<std::ptrdiff_t>(before), recorder.fMeta.end(),
				[](const MetaRecord& record) { return record.fText == "/late"; });
		}, 2s)) << "round " << round;
		toLate.push_back(std::chrono::duration<double, std::milli>(Clock::now() - seek).count());
		ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fDone == round + 1; }, 2s)) << "round " << round;
		toEnd.push_back(std::chrono::duration<double, std::milli>(Clock::now() - seek).count());
	}
	std::sort(toLate.begin(), toLate.end());
	std::sort(toEnd.begin(), toEnd.end());
	EXPECT_LT(toLate[2], 180.0) << "median milliseconds from the seek to \"/late\"";
	EXPECT_LT(toEnd[2], 200.0) << "median milliseconds from the seek to the end";
}

TEST(SongCallbacks, AMetaEventCallbackSeesItsEventsTimeUntilASeekMovesTheSong)
{
	// The window's case: a lyric callback waits for the window's lock while the user skips back;
	// once it has the lock, the position it reads tells it the song went back past its event.
	struct Probe {
		BAEMidiSong* song { nullptr };
		std::mutex lock;
		std::condition_variable changed;
		bool entered { false };
		bool release { false };
		bool done { false };
		uint32_t before { 0 };
		uint32_t after { 0 };
		std::atomic<uint32_t> seenElsewhere { UINT32_MAX };
	} probe;
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	probe.song = &song;
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	song.SetMetaEventCallback(
		[](void* reference, BAEMetaType, void* text, int32_t length) {
			auto* p = static_cast<Probe*>(reference);
			if (std::string(static_cast<const char*>(text), size_t(length)) != "/twin")
				return;
			std::unique_lock lock(p->lock);
			if (p->entered)
				return;	// played again after the seek back
			p->before = p->song->GetMicrosecondPosition();
			p->entered = true;
			p->changed.notify_all();
			p->changed.wait(lock, [&] { return p->release; });
			p->after = p->song->GetMicrosecondPosition();
			p->done = true;
			p->changed.notify_all();
		},
		&probe);
	ASSERT_EQ(song.Start(), kBAENoError);
	{
		std::unique_lock lock(probe.lock);
		ASSERT_TRUE(probe.changed.wait_for(lock, 10s, [&] { return probe.entered; }));
	}
	probe.seenElsewhere = song.GetMicrosecondPosition();	// this thread: the song's own position
	ASSERT_EQ(song.SetMicrosecondPosition(50000), kBAENoError);
	{
		std::lock_guard lock(probe.lock);
		probe.release = true;
	}
	probe.changed.notify_all();
	{
		std::unique_lock lock(probe.lock);
		ASSERT_TRUE(probe.changed.wait_for(lock, 10s, [&] { return probe.done; }));
	}
	song.Stop();
	EXPECT_EQ(probe.before, 400000u);	// "/twin" is at 400 ms
	EXPECT_LT(probe.after, 400000u);
	EXPECT_NE(probe.seenElsewhere.load(), 400000u);
}

TEST(SongCallbacks, NoCallbackRunsAfterStopUnloadClearingOrDestructionReturns)
{
	// Callbacks that take a while: a callback still running when the call returns, or one
	// starting after it, is a violation.
	struct Watch {
		std::atomic<bool> fClosed { false };
		std::atomic<int> fLate { 0 };
		std::mutex fMutex;
		std::condition_variable fCalled;
		int fCalls { 0 };	// under fMutex
		void Enter()
		{
			{
				std::lock_guard lock(fMutex);
				++fCalls;
				fCalled.notify_all();
			}
			if (fClosed)
				++fLate;
			std::this_thread::sleep_for(2ms);
			if (fClosed)
				++fLate;
		}
		// However loaded the machine, the first callback comes; this returns as soon as it does.
		bool WaitForFirstCall()
		{
			std::unique_lock lock(fMutex);
			return fCalled.wait_for(lock, 10s, [this] { return fCalls > 0; });
		}
	};
	const std::string path = WriteSong("long", { Program(0, 0, 0), NoteOn(0, 0, 60), Meta(5, 1, "a"), Meta(15, 1, "b"),
		Meta(25, 1, "c"), Meta(35, 1, "d"), NoteOff(5000, 0, 60) });
	LiveMixer live;
	enum class Ending { Stop, Unload, Clear, Destroy };
	for (Ending ending : { Ending::Stop, Ending::Unload, Ending::Clear, Ending::Destroy }) {
		for (int round = 0; round < 5; ++round) {
			Watch watch;
			auto song = std::make_unique<BAEMidiSong>(&live.fMixer);
			ASSERT_EQ(song->LoadSongPath(path.c_str()), kBAENoError);
			song->SetTimeCallback([](void* w, uint32_t, int32_t) { static_cast<Watch*>(w)->Enter(); }, &watch);
			song->SetMetaEventCallback([](void* w, BAEMetaType, void*, int32_t) { static_cast<Watch*>(w)->Enter(); }, &watch);
			ASSERT_EQ(song->Start(), kBAENoError);
			// End while callbacks are coming, at a varying moment after the first.
			ASSERT_TRUE(watch.WaitForFirstCall()) << "ending " << int(ending) << " round " << round;
			std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
			switch (ending) {
			case Ending::Stop: song->Stop(); break;
			case Ending::Unload: song->Unload(); break;
			case Ending::Clear:
				song->SetTimeCallback(nullptr, nullptr);
				song->SetMetaEventCallback(nullptr, nullptr);
				break;
			case Ending::Destroy: song.reset(); break;
			}
			watch.fClosed = true;
			std::this_thread::sleep_for(40ms);
			EXPECT_EQ(watch.fLate.load(), 0) << "ending " << int(ending) << " round " << round;
			song.reset();
		}
	}
}

TEST(SongCallbacks, StopFromInsideTheTimeCallbackFinishesWithOneDoneOnThatThread)
{
	struct Context {
		BAEMidiSong* fSong { nullptr };
		Recorder fRecorder;
		std::atomic<int> fStops { 0 };
	} context;
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	context.fSong = &song;
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	song.SetTimeCallback(
		[](void* reference, uint32_t microseconds, int32_t) {
			auto* self = static_cast<Context*>(reference);
			Recorder::Time(&self->fRecorder, microseconds, 0);
			if (microseconds >= 100000 && self->fStops++ == 0)
				self->fSong->Stop();	// as the window does at its out-point
		},
		&context);
	song.SetDoneCallback(
		[](void* reference) {
			auto* self = static_cast<Context*>(reference);
			Recorder::Done(&self->fRecorder);
			self->fSong->Stop();	// as the window's done callback does: no second done
		},
		&context);
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_TRUE(context.fRecorder.WaitFor([&] { return context.fRecorder.fDone > 0; }));
	std::this_thread::sleep_for(50ms);
	std::lock_guard lock(context.fRecorder.fMutex);
	EXPECT_EQ(context.fRecorder.fDone, 1);
	EXPECT_EQ(context.fRecorder.fDoneThread, context.fRecorder.fTimeThread);
	EXPECT_FALSE(song.IsPlaying());
	EXPECT_LT(context.fRecorder.fTimes.back(), 500000u);
}

TEST(SongCallbacks, StopDoesNotDeadlockOnACallbackWaitingForTheCallersLock)
{
	// The window's situation: its thread holds its lock and stops the song while the engine's
	// time callback waits for that lock.
	struct Context {
		std::mutex fWindowLock;
		std::atomic<bool> fWaiting { false };
	} context;
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	song.SetTimeCallback(
		[](void* reference, uint32_t, int32_t) {
			auto* self = static_cast<Context*>(reference);
			self->fWaiting = true;
			std::lock_guard lock(self->fWindowLock);
		},
		&context);
	std::unique_lock window(context.fWindowLock);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!context.fWaiting && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(1ms);
	ASSERT_TRUE(context.fWaiting);
	EXPECT_EQ(song.Stop(), kBAENoError);
	EXPECT_FALSE(song.IsPlaying());
	window.unlock();
}

TEST(SongCallbacks, ANotifierStoppedFromItsOwnCallbackEndsThoughAnotherStarts)
{
	// The done callback turns the live output off and on again, on the notifier's own thread:
	// that notifier is left to finish on its own, and the new one must be the only one left.
	struct Context {
		BAEOutputMixer* fMixer { nullptr };
		std::mutex fMutex;
		std::set<std::thread::id> fTimeThreads;
		std::atomic<int> fDone { 0 };
	} context;
	LiveMixer live;
	ASSERT_EQ(live.fResult, kBAENoError);
	context.fMixer = &live.fMixer;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	song.SetTimeCallback(
		[](void* reference, uint32_t, int32_t) {
			auto* self = static_cast<Context*>(reference);
			std::lock_guard lock(self->fMutex);
			self->fTimeThreads.insert(std::this_thread::get_id());
		},
		&context);
	song.SetDoneCallback(
		[](void* reference) {
			auto* self = static_cast<Context*>(reference);
			if (self->fDone++ == 0) {
				self->fMixer->SetOfflineMode(true);
				self->fMixer->SetOfflineMode(false);
			}
		},
		&context);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (context.fDone == 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(1ms);
	ASSERT_GT(context.fDone, 0);
	{
		std::lock_guard lock(context.fMutex);
		context.fTimeThreads.clear();
	}
	ASSERT_EQ(song.Start(), kBAENoError);
	std::this_thread::sleep_for(300ms);
	song.Stop();
	std::lock_guard lock(context.fMutex);
	EXPECT_EQ(context.fTimeThreads.size(), 1u);
}

TEST(SongCallbacks, OfflineCallbacksComeInSongOrderOnTheCallersThread)
{
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	struct Entry {
		char fKind;	// 't' time, 'm' meta, 'd' done
		uint32_t fTime;
		std::thread::id fThread;
	};
	struct Log {
		std::vector<Entry> fEntries;
		std::vector<uint32_t> fMetaTimes;
		size_t fNextMeta { 0 };
	} log;
	// Song times of the meta-events, in order, to check each arrives after its time is reached.
	log.fMetaTimes = { 0, 0, 0, 100000, 200000, 300000, 400000, 400000, 500000, 500000 };
	song.SetTimeCallback([](void* l, uint32_t us, int32_t) { static_cast<Log*>(l)->fEntries.push_back({ 't', us, std::this_thread::get_id() }); }, &log);
	song.SetMetaEventCallback(
		[](void* l, BAEMetaType, void*, int32_t) {
			auto* self = static_cast<Log*>(l);
			self->fEntries.push_back({ 'm', self->fMetaTimes.at(self->fNextMeta++), std::this_thread::get_id() });
		},
		&log);
	song.SetDoneCallback([](void* l) { static_cast<Log*>(l)->fEntries.push_back({ 'd', 0, std::this_thread::get_id() }); }, &log);
	ASSERT_EQ(song.Start(), kBAENoError);
	for (int guard = 0; song.IsPlaying() && guard < 1000; ++guard)
		offline.fMixer.AdvanceOffline(3000);	// odd steps: ticks still fall every 10 ms of song
	ASSERT_FALSE(song.IsPlaying());
	ASSERT_FALSE(log.fEntries.empty());
	EXPECT_EQ(log.fEntries.back().fKind, 'd');
	uint32_t lastTime = 0;
	uint32_t expectedTick = 10000;
	for (size_t index = 0; index < log.fEntries.size(); ++index) {
		const Entry& entry = log.fEntries[index];
		EXPECT_EQ(entry.fThread, std::this_thread::get_id());
		if (entry.fKind == 't') {
			EXPECT_EQ(entry.fTime, std::min<uint32_t>(expectedTick, 500000));
			expectedTick += 10000;
			lastTime = entry.fTime;
		} else if (entry.fKind == 'm') {
			// Delivered at the first tick at or after its time, before that tick's time callback.
			EXPECT_TRUE(lastTime == 0 || entry.fTime > lastTime) << index;
			EXPECT_LE(entry.fTime, lastTime + 10000) << index;
		}
	}
	EXPECT_EQ(log.fNextMeta, log.fMetaTimes.size());
}

TEST(SongCallbacks, ForwardSeekWhilePlayingDeliversThePassedEventsInOrder)
{
	OfflineMixer offline;
	BAEMidiSong song(&offline.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	Recorder recorder;
	song.SetMetaEventCallback(&Recorder::Meta, &recorder);
	ASSERT_EQ(song.Start(), kBAENoError);
	offline.fMixer.AdvanceOffline(50000);
	EXPECT_EQ(recorder.fMeta.size(), 3u);
	ASSERT_EQ(song.SetMicrosecondPosition(350000), kBAENoError);
	offline.fMixer.AdvanceOffline(10000);
	EXPECT_EQ(recorder.fMeta, std::vector<MetaRecord>(kLyricEvents.begin(), kLyricEvents.begin() + 6));
	// Back again: the events from the target on come again as they are played.
	ASSERT_EQ(song.SetMicrosecondPosition(150000), kBAENoError);
	offline.fMixer.AdvanceOffline(60000);
	ASSERT_EQ(recorder.fMeta.size(), 7u);
	EXPECT_EQ(recorder.fMeta.back(), kLyricEvents[4]);
}

TEST(SongCallbacks, PlaysThroughAnAudioDeviceWhenOneOpens)
{
	// SDL's dummy driver stands in for a sound server: a real device callback drives the clock.
	::setenv("SDL_AUDIODRIVER", "dummy", 0);
	BAEOutputMixer mixer;
	ASSERT_EQ(mixer.Open(kSmallBank), kBAENoError);
	BAEMidiSong song(&mixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	Recorder recorder;
	song.SetTimeCallback(&Recorder::Time, &recorder);
	song.SetDoneCallback(&Recorder::Done, &recorder);
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fDone > 0; }));
	std::lock_guard lock(recorder.fMutex);
	EXPECT_EQ(recorder.fDone, 1);
	EXPECT_FALSE(recorder.fTimes.empty());
	mixer.Close();
	EXPECT_EQ(song.Start(), kBAENotReady);
}

namespace {

double ThreadCpuSeconds()
{
	timespec time {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
	return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

long VoluntarySwitches()
{
	rusage usage {};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_nvcsw;
}

// Takes the processor away from the calling thread for a while, leaving it runnable all along
// (preempted, as a busy machine would): the thread and a spinning helper share one processor,
// the thread at the idle priority, so it runs again only once the helper stops spinning.
class Preemptor {
public:
	explicit Preemptor(std::chrono::milliseconds spin)
		: fSpin(spin)
	{
		cpu_set_t one;
		CPU_ZERO(&one);
		CPU_SET(sched_getcpu(), &one);
		fPinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
		fHelper = std::thread([this, one] {
			pthread_setaffinity_np(pthread_self(), sizeof one, &one);
			std::unique_lock lock(fMutex);
			fWaiting = true;
			fStarted.notify_one();
			for (;;) {
				fWake.wait(lock, [this] { return fGo || fQuit; });
				if (fQuit)
					return;
				fGo = false;
				const auto until = std::chrono::steady_clock::now() + fSpin;
				lock.unlock();
				while (std::chrono::steady_clock::now() < until) {
				}
				++fRounds;
				lock.lock();
			}
		});
		{
			// Until the helper waits it holds the mutex, and a Preempt taking it then would block:
			// the caller would have moved on by itself rather than been preempted.
			std::unique_lock lock(fMutex);
			fStarted.wait(lock, [this] { return fWaiting; });
		}
		sched_param none {};
		fIdle = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
	}
	~Preemptor()
	{
		sched_param none {};
		pthread_setschedparam(pthread_self(), SCHED_OTHER, &none);
		{
			std::lock_guard lock(fMutex);
			fQuit = true;
		}
		fWake.notify_all();
		fHelper.join();
	}
	bool IsReady() const { return fPinned && fIdle; }
	// Returns once the helper has spun: true if the caller lost the processor meanwhile (it
	// used far less processor time than passed).
	bool Preempt()
	{
		const auto start = std::chrono::steady_clock::now();
		const double cpuStart = ThreadCpuSeconds();
		const int rounds = fRounds;
		{
			std::lock_guard lock(fMutex);	// the helper waits without it: never blocks here
			fGo = true;
		}
		fWake.notify_one();	// wakes the helper, which takes the processor from here at once
		// Spins rather than waits: a wait would be this thread moving on by itself.
		while (fRounds == rounds) {
		}
		const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		return wall > 0.5 * std::chrono::duration<double>(fSpin).count() && ThreadCpuSeconds() - cpuStart < 0.25 * wall;
	}

private:
	std::chrono::milliseconds fSpin;
	std::mutex fMutex;
	std::condition_variable fWake;
	std::condition_variable fStarted;
	bool fWaiting { false };
	bool fGo { false };
	std::atomic<int> fRounds { 0 };
	bool fQuit { false };
	bool fPinned { false };
	bool fIdle { false };
	std::thread fHelper;
};

} // namespace

TEST(SongCallbacks, AStartFollowedByAPauseOrSeekNeverSoundsFirstThoughItsThreadIsPreemptedBetween)
{
	// An organ chord and lyrics from the first instant: anything rendered or delivered between
	// Start and the call after it would show.
	const std::string path = WriteSong("preempted", { Program(0, 0, 19), NoteOn(0, 0, 60), Meta(0, 1, "@TTitle"),
		Meta(0, 1, "\\First"), Meta(200, 1, "/second"), Meta(2000, 1, "/third"), NoteOff(2500, 0, 60),
		Meta(3000, 1, "/last") });
	LiveMixer live;
	ASSERT_EQ(live.fResult, kBAENoError);
	int preempted = 0;
	std::thread caller([&] {
		Preemptor preemptor(30ms);
		if (!preemptor.IsReady())
			return;
		for (int round = 0; round < 8; ++round) {
			const bool pause = round % 2 == 0;
			BAEMidiSong song(&live.fMixer);
			ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
			Recorder recorder;
			song.SetMetaEventCallback(&Recorder::Meta, &recorder);
			const double cpuBeforeStart = ThreadCpuSeconds();
			const long blocksBeforeStart = VoluntarySwitches();
			ASSERT_EQ(song.Start(), kBAENoError);
			const bool lostProcessor = preemptor.Preempt();
			const uint32_t positionAfterPreemption = song.GetMicrosecondPosition();
			// The call that follows the start: a pause (the window's pre-scan) or a seek (its
			// start at a position).
			ASSERT_EQ(pause ? song.Pause() : song.SetMicrosecondPosition(2900000), kBAENoError);
			// A thread that blocked or ran for the watch's limit before that call has moved on by
			// the engine's rule: such a round (the helper was late, a loaded machine or a
			// sanitizer slowed the calls or made them wait) shows nothing. Measured after the
			// call, so no earlier moment can have passed the limit unseen.
			if (!lostProcessor || VoluntarySwitches() != blocksBeforeStart
				|| ThreadCpuSeconds() - cpuBeforeStart >= 1e-9 * ThreadWatch::kBusyNanoseconds) {
				song.Stop();
				continue;
			}
			++preempted;
			// Nothing of the song had been rendered or delivered: its clock had not moved.
			EXPECT_EQ(positionAfterPreemption, 0u) << "round " << round;
			if (pause) {
				EXPECT_EQ(song.GetMicrosecondPosition(), 0u) << "round " << round;
				EXPECT_EQ(live.fMixer.ActiveVoiceCount(), 0) << "round " << round;
				{
					std::lock_guard lock(recorder.fMutex);
					EXPECT_TRUE(recorder.fMeta.empty()) << "round " << round;
				}
				ASSERT_EQ(song.SetMicrosecondPosition(song.GetMicrosecondLength()), kBAENoError);
				std::lock_guard lock(recorder.fMutex);
				EXPECT_EQ(recorder.fMeta.size(), 6u) << "round " << round;	// with the end of track
				for (const auto& thread : recorder.fMetaThreads)
					EXPECT_EQ(thread, std::this_thread::get_id()) << "round " << round;
			} else {
				// The first sound is at the target, and the song then plays from there once this
				// thread has moved on (here: it sleeps).
				EXPECT_EQ(song.GetMicrosecondPosition(), 2900000u);
				ASSERT_TRUE(recorder.WaitFor([&] {
					return std::any_of(recorder.fMeta.begin(), recorder.fMeta.end(), [](const MetaRecord& r) { return r.fText == "/last"; });
				}))
					<< "round " << round;
			}
			song.Stop();
		}
	});
	caller.join();
	if (preempted == 0)
		GTEST_SKIP() << "the caller's thread could not be made to lose its processor here";
}

TEST(SongCallbacks, ACallbackBlockedOnTheCallersLockIsWaitedForOnceAndThenDoesNothing)
{
	// The window's situation: its thread holds its lock and replaces the song (stop, unload,
	// load, pre-scan) while the engine's time callback waits for that lock.
	struct Window {
		std::mutex fLock;
		std::atomic<bool> fBlocked { false };
		std::atomic<bool> fReplaced { false };
		std::atomic<int> fLateWork { 0 };
		std::atomic<int> fGaveUp { 0 };
	} window;
	LiveMixer live;
	BAEMidiSong song(&live.fMixer);
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	song.SetTimeCallback(
		[](void* reference, uint32_t, int32_t) {
			auto* self = static_cast<Window*>(reference);
			self->fBlocked = true;
			std::lock_guard lock(self->fLock);
			if (BAEMidiSong::IsCallbackCancelled()) {
				++self->fGaveUp;
				return;
			}
			if (self->fReplaced)
				++self->fLateWork;
		},
		&window);
	std::unique_lock held(window.fLock);
	ASSERT_EQ(song.Start(), kBAENoError);
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!window.fBlocked && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(1ms);
	ASSERT_TRUE(window.fBlocked);

	const auto start = std::chrono::steady_clock::now();
	song.Stop();
	song.Unload();
	ASSERT_EQ(song.LoadSongPath(LyricSong().c_str()), kBAENoError);
	Recorder recorder;
	PreScan(song, recorder);
	song.Stop();
	const auto waited = std::chrono::steady_clock::now() - start;
	window.fReplaced = true;
	held.unlock();
	std::this_thread::sleep_for(50ms);
	EXPECT_LT(waited, 2 * SongPlayer::kCallbackDrainTimeout) << "waited more than once";
	EXPECT_EQ(window.fGaveUp.load(), 1);
	EXPECT_EQ(window.fLateWork.load(), 0);
	std::lock_guard lock(recorder.fMutex);
	EXPECT_EQ(recorder.fMeta, kLyricEvents);
}

TEST(SongCallbacks, OfflineMetaEventsGoOutAtTheirExactTimes)
{
	const std::vector<uint32_t> milliseconds { 0, 1, 7, 333, 1234, 2999 };
	std::vector<TimedEvent> events { Program(0, 0, 0), NoteOn(0, 0, 60), NoteOff(3000, 0, 60) };
	for (uint32_t ms : milliseconds)
		events.push_back(Meta(ms, 1, "at " + std::to_string(ms)));
	const std::string path = WriteSong("exact", events);
	for (const BAEQuality quality : { kBAEQuality44k, kBAEQuality22kTo44k, kBAEQuality22k }) {
		OfflineMixer offline(kSmallBank, quality);
		BAEMidiSong song(&offline.fMixer);
		ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
		struct Log {
			BAEMidiSong* fSong;
			std::vector<uint32_t> fMetaPositions;
			std::vector<uint32_t> fTimes;
		} log { &song, {}, {} };
		song.SetMetaEventCallback(
			[](void* l, BAEMetaType type, void*, int32_t) {
				auto* self = static_cast<Log*>(l);
				if (type == kBAEMetaText)
					self->fMetaPositions.push_back(self->fSong->GetMicrosecondPosition());
			},
			&log);
		song.SetTimeCallback([](void* l, uint32_t us, int32_t) { static_cast<Log*>(l)->fTimes.push_back(us); }, &log);
		ASSERT_EQ(song.Start(), kBAENoError);
		for (int guard = 0; song.IsPlaying() && guard < 1000; ++guard)
			offline.fMixer.AdvanceOffline(7000);
		std::vector<uint32_t> expected;
		for (uint32_t ms : milliseconds)
			expected.push_back(ms * 1000);
		EXPECT_EQ(log.fMetaPositions, expected) << "quality " << quality;
		// The time callback keeps its 10 ms period (to a synthesized frame: 45 µs at 22.05 kHz).
		ASSERT_GE(log.fTimes.size(), 299u) << "quality " << quality;
		for (size_t index = 0; index + 1 < 299; ++index)
			EXPECT_NEAR(log.fTimes[index], (index + 1) * 10000.0, 46.0) << "quality " << quality << " tick " << index;
	}
}
