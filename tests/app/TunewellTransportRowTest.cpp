// test-label: concurrency
// The player window's own transport row, as the window builds it, driven through the window's
// real event path on the engine's offline clock: space plays, pauses and resumes, "." stops,
// clicks on stop and play, and the right arrow held on a fake clock skips forward while held.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/TunewellWindow.h"
#include "host/interface/HostInterfaceDefs.h"
#include "support/FakeTiming.h"
#include "support/KarFixture.h"
#include "support/OfflineWindowTest.h"
#include "support/TransportRow.h"
#include "support/TunewellWindowTestAccess.h"

namespace {

class TunewellTransportRowTest : public OfflineWindowTest {
protected:
	void SetUp() override
	{
		OfflineWindowTest::SetUp();
		HostMessage activated(HOST_WINDOW_ACTIVATED);
		activated.AddBool("active", true);
		Post(activated);
		ASSERT_EQ(fWindow->Loadsong(fFile.Path()), 0);
	}

	void TearDown() override
	{
		OfflineWindowTest::TearDown();
		fWindow = nullptr;
		EXPECT_TRUE(NoRepeatThreadRuns());
	}

	void Post(const HostMessage& message) { ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK); }
	void Press(int32 key)
	{
		Post(KeyOf(HOST_KEY_DOWN, key));
		Post(KeyOf(HOST_KEY_UP, key));
	}
	void Click(HostView* button)
	{
		ASSERT_TRUE(fWindow->Lock());
		HostRect frame = button->ConvertToWindow(button->Bounds());
		fWindow->Unlock();
		HostPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
		Post(MouseAt(HOST_MOUSE_DOWN, centre, HOST_PRIMARY_MOUSE_BUTTON));
		Post(MouseAt(HOST_MOUSE_UP, centre, 0));
	}

	bool Playing() { return fWindow->Song()->IsPlaying() && !fWindow->Song()->IsPaused(); }
	bool Paused() { return fWindow->Song()->IsPlaying() && fWindow->Song()->IsPaused(); }
	uint32 ShownState()
	{
		if (!fWindow->Lock())
			return ~0u;
		uint32 state = fAccess->PlayButton()->State();
		fWindow->Unlock();
		return state;
	}

	// A 2-second song; the window skips half a second at a time.
	karfixture::TempFile fFile { karfixture::MakeSong({ { 100, "la" } }, 2000) };
};

TEST_F(TunewellTransportRowTest, TheButtonsAreBuiltWithTheirKeysMessagesAndPeriods)
{
	struct Case {
		const char* name;
		TransportButton* button;
		uint32 key;
		uint32 own;       // 0: none
		uint32 pressing;  // 0: none
		bigtime_t period;
	};
	const Case cases[] = {
		{ "back", fAccess->BackButton(), HOST_LEFT_ARROW, 0, 'back', 100000 },
		{ "stop", fAccess->StopButton(), '.', 'stop', 0, 0 },
		{ "play", fAccess->PlayButton(), HOST_SPACE, 'play', 0, 0 },
		{ "forward", fAccess->ForwardButton(), HOST_RIGHT_ARROW, 0, 'frwd', 100000 },
	};
	ASSERT_TRUE(fWindow->Lock());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.button->ShortcutKey(), c.key);
		EXPECT_EQ(c.button->ShortcutModifiers(), 0u);
		EXPECT_EQ(c.button->PressingPeriod(), c.period);
		EXPECT_EQ(c.button->Message() != nullptr ? c.button->Message()->what : 0u, c.own);
		EXPECT_EQ(c.button->PressingMessage() != nullptr ? c.button->PressingMessage()->what : 0u,
			c.pressing);
		EXPECT_EQ(c.button->StartPressingMessage(), nullptr);
		EXPECT_EQ(c.button->DonePressingMessage(), nullptr);
		EXPECT_TRUE(c.button->IsEnabled());  // the song is loaded
	}
	fWindow->Unlock();
}

TEST_F(TunewellTransportRowTest, KeysAndClicksPlayPauseStopAndSkip)
{
	// Space: play, pause, resume; the button's face follows.
	Press(HOST_SPACE);
	EXPECT_TRUE(Playing());
	EXPECT_EQ(ShownState(), PlayPauseButton::kPlaying);
	Press(HOST_SPACE);
	EXPECT_TRUE(Paused());
	EXPECT_EQ(ShownState(), PlayPauseButton::kPausedOn);
	Press(HOST_SPACE);
	EXPECT_TRUE(Playing());
	EXPECT_EQ(ShownState(), PlayPauseButton::kPlaying);
	// ".": stopped.
	Press('.');
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	EXPECT_EQ(ShownState(), PlayPauseButton::kStopped);

	// The mouse, the second time through: play, then stop.
	Click(fAccess->PlayButton());
	EXPECT_TRUE(Playing());
	EXPECT_EQ(ShownState(), PlayPauseButton::kPlaying);
	Click(fAccess->StopButton());
	EXPECT_FALSE(fWindow->Song()->IsPlaying());
	EXPECT_EQ(ShownState(), PlayPauseButton::kStopped);

	// The right arrow held on a fake clock: a skip half a second in, another every tenth.
	auto timing = std::make_shared<FakeTiming>();
	ASSERT_TRUE(fWindow->Lock());
	fAccess->ForwardButton()->SetTiming(timing);
	fWindow->Unlock();
	Press(HOST_SPACE);
	ASSERT_TRUE(Playing());
	const uint32 start = fWindow->Song()->GetMicrosecondPosition();
	ASSERT_LT(start, 20000u);
	Post(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW));
	ASSERT_TRUE(timing->WaitForSleeps(1));
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), start);  // nothing before half a second
	timing->Advance(500000);
	ASSERT_TRUE(timing->WaitForSleeps(2));
	Post(HostMessage('nop_'));  // behind the skip the repeat sent
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), start + 500000);
	timing->Advance(100000);
	ASSERT_TRUE(timing->WaitForSleeps(3));
	Post(HostMessage('nop_'));
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), start + 1000000);
	EXPECT_EQ(fAccess->Position(), start + 1000000);
	Post(KeyOf(HOST_KEY_UP, HOST_RIGHT_ARROW));
	EXPECT_TRUE(NoRepeatThreadRuns());
	timing->Advance(1000000);
	Post(HostMessage('nop_'));
	EXPECT_EQ(fWindow->Song()->GetMicrosecondPosition(), start + 1000000);
	EXPECT_TRUE(Playing());
}

}  // namespace
