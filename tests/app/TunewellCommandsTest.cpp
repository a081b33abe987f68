// test-label: concurrency
// The window's commands as its controls and menus send them, through the window's own loop, on
// the engine's offline clock: skips at the in-point and out-point, scrubbing while playing,
// paused and stopped, the in-point, play/pause, bank changes, and that nothing transport-related
// answers before a song is loaded.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/TunewellWindow.h"
#include "host/app/HostMessageFilter.h"
#include "host/interface/HostInterfaceDefs.h"
#include "support/KarFixture.h"
#include "support/OfflineWindowTest.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::MakeSong;
using karfixture::TempFile;

namespace {

// 2 s long, so one thousandth of the slider is 2000 µs.
constexpr uint32 kLength = 2000000;
// 2000 µs per slider unit, so a time of 300000 µs shows as the value 150.
constexpr uint32 kThousandth = kLength / 1000;

// Load asserts that this song is exactly kLength long, and all the slider arithmetic below rests
// on that.
std::vector<uint8_t> TwoSecondSong()
{
	return MakeSong({ { 100, "\\la " }, { 400, "/one " }, { 600, "/two" }, { 800, "/three" },
						{ 900, "/four" } },
		2000);
}

// The paused face blinks between two states.
bool ShowsPaused(const PlayPauseButton* button)
{
	return button->State() == PlayPauseButton::kPausedOn
		|| button->State() == PlayPauseButton::kPausedOff;
}

// Records the commands that reach the window, before the window sees them.
class CommandRecorder : public HostMessageFilter {
public:
	CommandRecorder() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE) {}
	// Records each message's code and lets it through unchanged. It runs on the window's thread
	// while Saw runs on the test's thread, hence the mutex.
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		std::lock_guard lock(fLock);
		fCommands.push_back(message->what);
		return HOST_DISPATCH_MESSAGE;
	}
	bool Saw(uint32 what)
	{
		std::lock_guard lock(fLock);
		for (uint32 command : fCommands) {
			if (command == what)
				return true;
		}
		return false;
	}

private:
	std::mutex fLock;
	std::vector<uint32> fCommands;
};

class TunewellCommandsTest : public OfflineWindowTest {
protected:


	// An ASSERT inside a helper only leaves the helper, so the test's later lines still run after
	// a failed load.
	void Load()
	{
		ASSERT_EQ(fWindow->Loadsong(fSong.Path()), 0);
		ASSERT_EQ(fWindow->Song()->GetMicrosecondLength(), kLength);
	}

	void Send(uint32 what) { Send(HostMessage(what)); }
	// A quality or bank change reloads a bank, which takes long under the sanitizers.
	void Send(const HostMessage& message)
	{
		// The window handles the message before this returns, so each check after a Send sees the
		// command's effect.
		ASSERT_EQ(fWindow->PostAndWait(message, 120000000), HOST_OK);
	}
	void SendValue(uint32 what, int32 value)
	{
		HostMessage message(what);
		message.AddInt32("host:value", value);
		Send(message);
	}
	// Phase 0 presses, 2 drags and 1 releases, as the tests below use them; the value is in slider
	// units.
	void Scrub(int32 phase, int32 value)
	{
		HostMessage message('srub');
		message.AddInt32("parameter", phase);
		message.AddInt32("host:value", value);
		Send(message);
	}
	void ChangeBank(const char* file)
	{
		HostMessage message('sbnk');
		message.AddString("parameter", file);
		Send(message);
	}

	// Song time passes only in these explicit steps of the offline clock, which makes exact
	// expectations like 500000 and 1500000 possible.
	void Advance(uint32 microseconds)
	{
		ASSERT_EQ(fWindow->Mixer()->AdvanceOffline(microseconds), kBAENoError);
	}
	void PlayToTheEnd()
	{
		// At most 1000 steps of 10000 µs, ten seconds of song time or five times the song's
		// length, before the assertion fails.
		for (int step = 0; fWindow->Song()->IsPlaying() && step < 1000; step++)
			Advance(10000);
		ASSERT_FALSE(fWindow->Song()->IsPlaying());
	}

	// Position thumb: value and read-out, as the window last set them.
	void ExpectThumb(uint32 time)
	{
		// The slider belongs to the window and is read under its lock; using EXPECT rather than
		// ASSERT between Lock and Unlock means a failure cannot skip the unlock.
		ASSERT_TRUE(fWindow->Lock());
		// Thumb 0 is the position; its value is the time divided by 2000 and truncated, so 1500000
		// µs gives 750.
		EXPECT_EQ(fAccess->PositionSlider()->ValueFor(0), static_cast<int32>(time / kThousandth));
		EXPECT_EQ(fAccess->PositionSlider()->TimeFor(0), time);
		fWindow->Unlock();
	}

	TempFile fSong { TwoSecondSong() };
};

// Each case sets the in-point and out-point, drops the position with a release, then sends the
// same skip twice.
struct SkipCase {
	const char* name;
	int32 inPoint;   // slider values
	int32 outPoint;
	int32 position;
	uint32 command;
	uint32 first;    // positions after one and after a second skip, µs
	uint32 second;
};

TEST_F(TunewellCommandsTest, SkipsWhileStoppedNeverPassTheInPointOrOutPoint)
{
	// The cases show a skip of 500000 µs (250 units) that stops at the in-point or out-point: from
	// 800000 µs, back goes to 300000, then only as far as the in-point at 200000.
	const std::vector<SkipCase> cases {
		{ "back from within a step of the start", 0, 1000, 150, 'back', 0, 0 },
		{ "back from exactly a step after the start", 0, 1000, 250, 'back', 0, 0 },
		{ "back one step, then onto the in-point", 100, 1000, 400, 'back', 300000, 200000 },
		{ "back from exactly a step after the in-point", 100, 1000, 350, 'back', 200000, 200000 },
		{ "forward onto the end", 0, 1000, 900, 'frwd', kLength, kLength },
		{ "forward one step, then onto the out-point", 0, 500, 200, 'frwd', 900000, 1000000 },
		{ "forward from exactly a step before the out-point", 0, 500, 250, 'frwd', 1000000,
			1000000 },
	};
	Load();
	for (const SkipCase& skip : cases) {
		SCOPED_TRACE(skip.name);
		SendValue('ptin', skip.inPoint);
		SendValue('pout', skip.outPoint);
		Scrub(1, skip.position);  // released while stopped: only the window's position moves
		// The release alone sets the position: 150 units come to 300000 µs.
		ASSERT_EQ(fAccess->Position(), skip.position * kThousandth);

		Send(skip.command);
		EXPECT_EQ(fAccess->Position(), skip.first);
		ExpectThumb(skip.first);
		Send(skip.command);
		EXPECT_EQ(fAccess->Position(), skip.second);
		ExpectThumb(skip.second);
		EXPECT_FALSE(fWindow->Song()->IsPlaying());
	}
}

TEST_F(TunewellCommandsTest, SkipsWhilePlayingMoveTheSong)
{
	Load();
	SendValue('ptin', 250);   // 0.5 s
	SendValue('pout', 750);   // 1.5 s
	Send('play');
	ASSERT_TRUE(fWindow->Song()->IsPlaying());
	Advance(900000);

	// These asserts place the song less than one skip past the in-point at 500000, so the next
	// back lands on it.
	uint32 before = fWindow->Song()->GetMicrosecondPosition();
	ASSERT_GT(before, 500000u);
	ASSERT_LT(before, 1000000u);
	Send('back');  // less than a step after the in-point
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 500000u);
	EXPECT_EQ(fAccess->Position(), 500000u);
	ExpectThumb(500000);

	Send('frwd');
	// One skip of 500000 µs on from the in-point.
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 1000000u);
	Send('frwd');  // exactly a step before the out-point: onto it
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 1500000u);
	EXPECT_EQ(fAccess->Position(), 1500000u);
	ExpectThumb(1500000);

	// At the out-point the song stops and waits at the in-point.
	PlayToTheEnd();
	EXPECT_EQ(fAccess->Position(), 500000u);
	ExpectThumb(500000);
}

TEST_F(TunewellCommandsTest, ScrubbingWhilePlayingPausedAndStopped)
{
	Load();
	Send('play');
	Advance(200000);

	// Playing: the song follows the drag.
	Scrub(0, 100);
	// The drag to 500 units moves the playing song to 500 × 2000 = 1000000 µs.
	Scrub(2, 500);
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 1000000u);
	EXPECT_EQ(fAccess->Position(), 1000000u);
	Scrub(1, 500);

	// Paused: only the read-out follows the drag; the release moves the song.
	Send('play');
	ASSERT_TRUE(fWindow->Song()->IsPaused());
	Scrub(0, 500);
	Scrub(2, 700);
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 1000000u);
	ASSERT_TRUE(fWindow->Lock());
	// 700 units come to 1400000 µs, while the song stays at 1000000 until the release.
	EXPECT_EQ(fAccess->PositionSlider()->TimeFor(0), 1400000);
	fWindow->Unlock();
	Scrub(1, 700);
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), 1400000u);
	EXPECT_EQ(fAccess->Position(), 1400000u);
	EXPECT_TRUE(fWindow->Song()->IsPaused());

	// Resumed from there.
	Send('play');
	EXPECT_FALSE(fWindow->Song()->IsPaused());
	Advance(100000);
	EXPECT_GE(fWindow->Song()->GetMicrosecondPosition(), 1400000u);

	// Stopped: the release is where the next start begins.
	Send('stop');
	ASSERT_FALSE(fWindow->Song()->IsPlaying());
	EXPECT_EQ(fAccess->Position(), 0u);  // the done callback went to the in-point
	Scrub(0, 0);
	Scrub(2, 300);
	Scrub(1, 300);
	// The release at 300 units gives 600000 µs, and the next start begins there.
	EXPECT_EQ(fAccess->Position(), 600000u);
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	Send('play');
	ASSERT_TRUE(fWindow->Song()->IsPlaying());
	uint32 startedAt = fWindow->Song()->GetMicrosecondPosition();
	EXPECT_GE(startedAt, 600000u);
	// The start may be up to 20000 µs past the released point.
	EXPECT_LT(startedAt, 620000u);
}

TEST_F(TunewellCommandsTest, MovingTheInPointLeavesThePositionAndIsWhereTheSongWaits)
{
	Load();
	Send('play');
	Advance(300000);
	uint32 before = fWindow->Song()->GetMicrosecondPosition();
	// 400 units is 800000 µs; moving the in-point while playing leaves the song where it is.
	SendValue('ptin', 400);
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), before);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->InPoint(), 800000u);
	EXPECT_EQ(fAccess->PositionSlider()->TimeFor(1), 800000);
	fWindow->Unlock();

	PlayToTheEnd();
	EXPECT_EQ(fAccess->Position(), 800000u);
	ExpectThumb(800000);
	// The second time through starts there.
	Send('play');
	uint32 startedAt = fWindow->Song()->GetMicrosecondPosition();
	EXPECT_GE(startedAt, 800000u);
	EXPECT_LT(startedAt, 820000u);
}

TEST_F(TunewellCommandsTest, VolumeReverbAndQualityReachTheEngine)
{
	Load();
	SendValue('vchg', 30000);
	EXPECT_EQ(fWindow->Song()->SongVolume(), 30000);
	HostMessage reverb('rvrb');
	reverb.AddInt32("parameter", 9);
	Send(reverb);
	EXPECT_EQ(fWindow->Mixer()->GetReverbType(), kBAEReverbBasement);
	HostMessage quality('qual');
	quality.AddInt32("parameter", 3);
	Send(quality);
	EXPECT_EQ(fWindow->Mixer()->Quality(), kBAEQuality22k);
	EXPECT_EQ(fWindow->Mixer()->OutputSampleRate(), 22050u);
}

TEST_F(TunewellCommandsTest, BankChangeWhilePausedKeepsPlaceVolumeAndPause)
{
	Load();
	const std::string defaultBank = fWindow->BankName();
	SendValue('ptin', 100);
	SendValue('pout', 900);
	SendValue('vchg', 40000);
	Send('play');
	Advance(700000);
	Send('play');
	ASSERT_TRUE(fWindow->Song()->IsPaused());
	// The bank change below has to restore exactly this position.
	const uint32 position = fAccess->Position();
	ASSERT_GT(position, 600000u);

	ChangeBank("Patches.hsb");
	EXPECT_NE(fWindow->BankName(), defaultBank);
	EXPECT_TRUE(fWindow->Song()->IsPlaying());
	EXPECT_TRUE(fWindow->Song()->IsPaused());
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), position);
	EXPECT_EQ(fAccess->Position(), position);
	EXPECT_EQ(fWindow->Song()->SongVolume(), 40000);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->VolumeSlider()->Value(), 40000);
	EXPECT_TRUE(ShowsPaused(fAccess->PlayButton()));
	// The bank change resets the in-point and out-point to the whole song, values 0 and 1000, so
	// PlayToTheEnd below ends at 0 and not at the old in-point, 200000 µs.
	EXPECT_EQ(fAccess->InPoint(), 0u);
	EXPECT_EQ(fAccess->OutPoint(), kLength);
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(1), 0);
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(2), 1000);
	fWindow->Unlock();
	ExpectThumb(position);

	// It resumes from there, and the out-point no longer stops it early.
	Send('play');
	Advance(100000);
	EXPECT_GT(fWindow->Song()->GetMicrosecondPosition(), position);
	PlayToTheEnd();
	EXPECT_EQ(fAccess->Position(), 0u);
}

TEST_F(TunewellCommandsTest, BankChangeWhilePlayingGoesOnPlaying)
{
	Load();
	Send('play');
	Advance(500000);
	const uint32 position = fAccess->Position();
	ChangeBank("Patches111.hsb");
	EXPECT_TRUE(fWindow->Song()->IsPlaying());
	EXPECT_FALSE(fWindow->Song()->IsPaused());
	uint32 now = fWindow->Song()->GetMicrosecondPosition();
	EXPECT_GE(now, position);
	// Up to 20000 µs of song time may pass around the reload.
	EXPECT_LT(now, position + 20000);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->PlayButton()->State(), PlayPauseButton::kPlaying);
	fWindow->Unlock();
}

TEST_F(TunewellCommandsTest, BankChangeBeforeAnySongOnlyChangesTheBank)
{
	const std::string defaultBank = fWindow->BankName();
	ChangeBank("Patches.hsb");
	EXPECT_NE(fWindow->BankName(), defaultBank);
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	ASSERT_TRUE(fWindow->Lock());
	// The title stays the bare application name, as no song has been loaded.
	EXPECT_STREQ(fWindow->Title(), "Tunewell");
	EXPECT_FALSE(fAccess->PlayButton()->IsEnabled());
	EXPECT_FALSE(fAccess->PositionSlider()->IsEnabled());
	fWindow->Unlock();
	// A song loaded afterwards plays as usual.
	Load();
	Send('play');
	EXPECT_TRUE(fWindow->Song()->IsPlaying());
}

TEST_F(TunewellCommandsTest, ABankThatIsMissingKeepsTheBankAndTheSong)
{
	Load();
	const std::string bank = fWindow->BankName();
	Send('play');
	Advance(300000);
	ChangeBank("NoSuchBank.hsb");
	// Neither a file that does not exist nor a name that climbs up through parent directories
	// replaces the current bank.
	ChangeBank("../../../../etc/passwd");
	EXPECT_EQ(fWindow->BankName(), bank);
	EXPECT_TRUE(fWindow->Song()->IsPlaying());
	Advance(100000);
	EXPECT_GE(fWindow->Song()->GetMicrosecondPosition(), 300000u);
}

TEST_F(TunewellCommandsTest, ABankChangeAfterTheSongFileWentAwayClaimsNoPlayback)
{
	auto gone = std::make_unique<TempFile>(TwoSecondSong());
	ASSERT_EQ(fWindow->Loadsong(gone->Path()), 0);
	Send('play');
	Advance(300000);
	Send('play');  // paused
	// With the file deleted, the bank change has nothing to reload the song from.
	gone.reset();
	ChangeBank("Patches.hsb");
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_FALSE(fAccess->PlayButton()->IsEnabled());
	EXPECT_FALSE(ShowsPaused(fAccess->PlayButton()));
	fWindow->Unlock();
}

TEST_F(TunewellCommandsTest, BeforeASongNothingTransportRelatedResponds)
{
	// Added under the lock as a common filter, it sees each message the window's loop takes, so
	// any command a control sends would reach Saw.
	auto* recorder = new CommandRecorder();
	ASSERT_TRUE(fWindow->Lock());
	fWindow->AddCommonFilter(recorder);
	std::vector<HostPoint> centres;
	for (HostView* view : { static_cast<HostView*>(fAccess->BackButton()),
			 static_cast<HostView*>(fAccess->StopButton()),
			 static_cast<HostView*>(fAccess->PlayButton()),
			 static_cast<HostView*>(fAccess->ForwardButton()),
			 static_cast<HostView*>(fAccess->PositionSlider()) }) {
		HostRect frame = view->ConvertToWindow(view->Bounds());
		// Each control's centre in window coordinates, where the mouse messages below land.
		centres.push_back(HostPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	}
	fWindow->Unlock();

	for (HostPoint where : centres) {
		for (uint32 what : { HOST_MOUSE_DOWN, HOST_MOUSE_UP }) {
			HostMessage mouse(what);
			mouse.AddPoint("where", where);
			// Only the press carries a button; the release carries none.
			mouse.AddInt32("buttons", 
				what == HOST_MOUSE_DOWN ? static_cast<int32>(HOST_PRIMARY_MOUSE_BUTTON) : 0);
			mouse.AddInt32("modifiers", 0);
			mouse.AddInt64("when", 0);
			mouse.AddInt32("clicks", 1);
			ASSERT_EQ(fWindow->PostInput(mouse), HOST_OK);
		}
	}
	for (int32 key : { int32 { HOST_SPACE }, int32 { HOST_LEFT_ARROW }, int32 { HOST_RIGHT_ARROW },
			 int32 { '.' } }) {
		for (uint32 what : { HOST_KEY_DOWN, HOST_KEY_UP }) {
			HostMessage press(what);
			press.AddInt32("raw_char", key);
			press.AddInt8("byte", static_cast<int8>(key));
			press.AddInt32("modifiers", 0);
			press.AddInt32("key", 0);
			press.AddInt64("when", 0);
			ASSERT_EQ(fWindow->PostInput(press), HOST_OK);
		}
	}
	Send('none');  // behind everything posted above

	for (uint32 command : { 'play', 'stop', 'back', 'frwd', 'srub', 'ptin', 'pout' })
		EXPECT_FALSE(recorder->Saw(command)) << std::string(reinterpret_cast<char*>(&command), 4);
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fAccess->PlayButton()->State(), PlayPauseButton::kStopped);
	// All three thumbs stay where they started: the position and the in-point at 0, the out-point
	// at 1000.
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(0), 0);
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(1), 0);
	EXPECT_EQ(fAccess->PositionSlider()->ValueFor(2), 1000);
	fWindow->Unlock();
}

}  // namespace
