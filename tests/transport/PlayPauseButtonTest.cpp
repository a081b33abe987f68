// The play button as the window drives it and as the user presses it, in the transport row's
// headless window, which records each message with the button's state at that moment. Time
// is the fake clock's, so the blink's 0.6 s rule is checked to the microsecond.

#include <gtest/gtest.h>

#include "host/interface/HostInterfaceDefs.h"
#include "support/FakeTiming.h"
#include "support/TransportRow.h"

namespace {

using State = uint32;  // a PlayPauseButton state

class PlayPauseButtonTest : public testing::Test {
protected:
	void SetUp() override
	{
		fTiming = std::make_shared<FakeTiming>();
		fWindow = new TransportRowWindow(fTiming);
		fButton = fWindow->fPlay;
		fWindow->Show();
	}

	void TearDown() override { fWindow->Quit(); }

	void Post(const HostMessage& message) { ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK); }
	void Down() { Post(MouseAt(HOST_MOUSE_DOWN, CentreOf(fButton), HOST_PRIMARY_MOUSE_BUTTON)); }
	void Up() { Post(MouseAt(HOST_MOUSE_UP, CentreOf(fButton), 0)); }
	void DragOutAndRelease()
	{
		Post(MouseAt(HOST_MOUSE_MOVED, HostPoint(178, 38), HOST_PRIMARY_MOUSE_BUTTON));
		Post(MouseAt(HOST_MOUSE_UP, HostPoint(178, 38), 0));
	}

	// Runs a window call on the button with the window locked.
	template<typename Call>
	void Locked(Call call)
	{
		fWindow->Lock();
		call(fButton);
		fWindow->Unlock();
	}
	uint32 StateNow()
	{
		uint32 state = 0;
		Locked([&](PlayPauseButton* button) { state = button->State(); });
		return state;
	}
	uint32 MaskNow()
	{
		uint32 mask = 0;
		Locked([&](PlayPauseButton* button) { mask = button->ModeMask(); });
		return mask;
	}

	std::shared_ptr<FakeTiming> fTiming;
	TransportRowWindow* fWindow { nullptr };
	PlayPauseButton* fButton { nullptr };
};

TEST_F(PlayPauseButtonTest, SpaceShowsWhatTheReleaseWillDoAndSendsOnePlayAtTheRelease)
{
	struct Case {
		const char* name;
		void (PlayPauseButton::*before)();
		uint32 pressedMask;
		State afterRelease;
	};
	const Case cases[] = {
		{ "stopped", &PlayPauseButton::SetStopped, 0x2 | 0x4, PlayPauseButton::kPlaying },
		{ "playing", &PlayPauseButton::SetPlaying, 0x2 | 0x8, PlayPauseButton::kPausedOn },
		{ "paused", &PlayPauseButton::SetPaused, 0x2 | 0x4, PlayPauseButton::kPlaying },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fWindow->ClearReceived();
		Locked([&](PlayPauseButton* button) {
			button->SetStopped();
			(button->*c.before)();
		});
		Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
		EXPECT_EQ(MaskNow(), c.pressedMask);
		EXPECT_TRUE(fWindow->Received().empty());
		Post(KeyOf(HOST_KEY_UP, HOST_SPACE));
		auto received = fWindow->Received();
		ASSERT_EQ(received.size(), 1u);
		EXPECT_EQ(received[0].what, uint32('play'));
		EXPECT_EQ(received[0].playState, uint32(c.afterRelease));  // before the window hears it
		EXPECT_EQ(StateNow(), uint32(c.afterRelease));
	}
}

TEST_F(PlayPauseButtonTest, ACancelledPressReturnsToTheLookItBeganFrom)
{
	struct Case {
		const char* name;
		void (PlayPauseButton::*before)();
		State after;
	};
	const Case cases[] = {
		{ "stopped", &PlayPauseButton::SetStopped, PlayPauseButton::kStopped },
		{ "playing", &PlayPauseButton::SetPlaying, PlayPauseButton::kPlaying },
		{ "paused", &PlayPauseButton::SetPaused, PlayPauseButton::kPausedOn },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Locked([&](PlayPauseButton* button) {
			button->SetStopped();
			(button->*c.before)();
		});
		// Twice: a second cancelled press ends where the first did.
		for (int round = 0; round < 2; round++) {
			Down();
			DragOutAndRelease();
			EXPECT_EQ(StateNow(), uint32(c.after));
			EXPECT_EQ(MaskNow() & 0x2, 0u);
		}
		EXPECT_TRUE(fWindow->Received().empty());
	}
}

TEST_F(PlayPauseButtonTest, TheWindowsCallsDuringAPressOnlyChangeWhereACancelReturns)
{
	// A press begun while stopped: SetStopped changes nothing, the release still plays.
	Down();
	Locked([](PlayPauseButton* button) { button->SetStopped(); });
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kAboutToPlay));
	Up();
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPlaying));

	// A press begun while paused, the song stopped meanwhile: a cancel shows stopped.
	Locked([](PlayPauseButton* button) { button->SetPaused(); });
	Down();
	Locked([](PlayPauseButton* button) { button->SetStopped(); });
	DragOutAndRelease();
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kStopped));

	// A press begun while stopped, the song started or paused meanwhile (from elsewhere): a
	// cancel keeps what the window reported instead of showing stopped.
	Down();
	Locked([](PlayPauseButton* button) { button->SetPlaying(); });
	DragOutAndRelease();
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPlaying));
	Locked([](PlayPauseButton* button) { button->SetStopped(); });
	Down();
	Locked([](PlayPauseButton* button) { button->SetPaused(); });
	DragOutAndRelease();
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPausedOn));
	EXPECT_EQ(MaskNow(), 0x8u);
}

TEST_F(PlayPauseButtonTest, SetPausedBlinksAtMostOncePerSixTenthsOfASecond)
{
	struct Step {
		bigtime_t advance;
		State expected;
	};
	const Step steps[] = {
		{ 0, PlayPauseButton::kPausedOn },
		{ 300000, PlayPauseButton::kPausedOn },
		{ 299999, PlayPauseButton::kPausedOn },  // 599999 after the change: not yet
		{ 1, PlayPauseButton::kPausedOff },
		{ 599999, PlayPauseButton::kPausedOff },
		{ 1, PlayPauseButton::kPausedOn },
	};
	for (const Step& step : steps) {
		fTiming->Advance(step.advance);
		Locked([](PlayPauseButton* button) { button->SetPaused(); });
		EXPECT_EQ(StateNow(), uint32(step.expected)) << "after " << step.advance;
	}
	EXPECT_EQ(MaskNow(), 0x8u);
	Locked([](PlayPauseButton* button) { button->SetPlaying(); });
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPlaying));
	Locked([](PlayPauseButton* button) { button->SetPaused(); });  // from playing: at once
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPausedOn));
}

TEST_F(PlayPauseButtonTest, ThePausedLookBlinksWithTheWindowsPulseOnlyWhilePaused)
{
	HostMessage pulse(HOST_PULSE);
	Locked([](PlayPauseButton* button) { button->SetPlaying(); });
	fTiming->Advance(700000);
	Post(pulse);
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kPlaying));

	Locked([](PlayPauseButton* button) { button->SetPaused(); });
	const State expected[] = { PlayPauseButton::kPausedOff, PlayPauseButton::kPausedOn,
		PlayPauseButton::kPausedOff };
	for (State state : expected) {
		Post(pulse);  // within 0.6 s of the last change: nothing
		fTiming->Advance(600001);
		Post(pulse);
		EXPECT_EQ(StateNow(), uint32(state));
	}
	EXPECT_EQ(MaskNow(), 0u);  // the blink's dark phase shows the normal image
}

TEST_F(PlayPauseButtonTest, ADisabledButtonIgnoresClicksAndItsKey)
{
	Locked([](PlayPauseButton* button) { button->SetEnabled(false); });
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
	Post(KeyOf(HOST_KEY_UP, HOST_SPACE));
	Down();
	EXPECT_EQ(MaskNow(), 0x1u);
	Up();
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kStopped));
	EXPECT_TRUE(fWindow->Received().empty());
}

TEST_F(PlayPauseButtonTest, DisablingEndsAKeyPressAsCompleted)
{
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE, 0, true));  // auto-repeat
	EXPECT_EQ(StateNow(), uint32(PlayPauseButton::kAboutToPlay));
	Locked([](PlayPauseButton* button) { button->SetEnabled(false); });
	Post(KeyOf(HOST_KEY_UP, HOST_SPACE));  // nothing more
	auto received = fWindow->Received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].playState, uint32(PlayPauseButton::kPlaying));
}

}  // namespace
