// The play button as the window drives it and as the user presses it, in a headless window
// that records each message it receives together with the button's state at that moment.

#include <gtest/gtest.h>

#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "transport/PlayPauseButton.h"

namespace {

struct Received {
	uint32 what;
	uint32 buttonState;
};

class RecordingWindow : public HostWindow {
public:
	RecordingWindow()
		:
		HostWindow(HostRect(0, 0, 99, 49), "buttons", HOST_TITLED_WINDOW_LOOK,
			HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}

	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'play' || message->what == 'stop')
			fReceived.push_back({ message->what, fButton != nullptr ? fButton->State() : 99u });
		else
			HostWindow::MessageReceived(message);
	}

	PlayPauseButton* fButton { nullptr };
	std::vector<Received> fReceived;  // window's thread; read with the window locked
};

class PlayPauseButtonTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow();
		fButton = new PlayPauseButton(HostRect(10, 10, 57, 31), "bt:play", nullptr, nullptr,
			nullptr, nullptr, nullptr, nullptr, nullptr, new HostMessage('play'), HOST_SPACE, 0,
			HOST_FOLLOW_LEFT_TOP);
		fWindow->fButton = fButton;
		fWindow->AddChild(fButton);
		fWindow->Show();
	}

	void TearDown() override { fWindow->Quit(); }

	void Mouse(uint32 what, float x, float y)
	{
		HostMessage message(what);
		message.AddPoint("where", HostPoint(x, y));
		message.AddInt32("buttons", what == HOST_MOUSE_UP ? 0 : static_cast<int32>(HOST_PRIMARY_MOUSE_BUTTON));
		message.AddInt32("modifiers", 0);
		message.AddInt64("when", 0);
		message.AddInt32("clicks", 1);
		ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK);
	}

	uint32 State()
	{
		fWindow->Lock();
		uint32 state = fButton->State();
		fWindow->Unlock();
		return state;
	}

	std::vector<Received> ReceivedMessages()
	{
		fWindow->Lock();
		auto received = fWindow->fReceived;
		fWindow->Unlock();
		return received;
	}

	RecordingWindow* fWindow { nullptr };
	PlayPauseButton* fButton { nullptr };
};

TEST_F(PlayPauseButtonTest, APressWhilePlayingShowsPausedBeforeTheWindowHearsOfIt)
{
	fWindow->Lock();
	fButton->SetPlaying();
	fWindow->Unlock();

	Mouse(HOST_MOUSE_DOWN, 30, 20);
	EXPECT_EQ(State(), PlayPauseButton::kAboutToPause);
	fWindow->Lock();
	EXPECT_EQ(fButton->Value(), 1);
	EXPECT_EQ(fButton->ModeMask(), 0x2u | 0x8u);  // pressed, paused look
	fWindow->Unlock();
	EXPECT_TRUE(ReceivedMessages().empty());

	Mouse(HOST_MOUSE_UP, 30, 20);
	auto received = ReceivedMessages();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].what, static_cast<uint32>('play'));
	EXPECT_EQ(received[0].buttonState, static_cast<uint32>(PlayPauseButton::kPausedOn));

	// And from stopped (or paused) a press means play.
	Mouse(HOST_MOUSE_DOWN, 30, 20);
	EXPECT_EQ(State(), PlayPauseButton::kAboutToPlay);
	Mouse(HOST_MOUSE_UP, 30, 20);
	received = ReceivedMessages();
	ASSERT_EQ(received.size(), 2u);
	EXPECT_EQ(received[1].buttonState, static_cast<uint32>(PlayPauseButton::kPlaying));
}

TEST_F(PlayPauseButtonTest, APressReleasedOutsideSendsNothingAndRestoresTheLook)
{
	fWindow->Lock();
	fButton->SetPlaying();
	fWindow->Unlock();
	Mouse(HOST_MOUSE_DOWN, 30, 20);
	Mouse(HOST_MOUSE_MOVED, 80, 40);
	EXPECT_EQ(State(), PlayPauseButton::kPlaying);
	Mouse(HOST_MOUSE_UP, 80, 40);
	EXPECT_EQ(State(), PlayPauseButton::kPlaying);
	EXPECT_TRUE(ReceivedMessages().empty());
}

TEST_F(PlayPauseButtonTest, ADisabledButtonIgnoresClicksAndItsKey)
{
	fWindow->Lock();
	fButton->SetEnabled(false);
	fButton->ShortcutKeyDown();
	fButton->ShortcutKeyUp();
	EXPECT_EQ(fButton->ModeMask(), 0x1u);
	fWindow->Unlock();
	Mouse(HOST_MOUSE_DOWN, 30, 20);
	Mouse(HOST_MOUSE_UP, 30, 20);
	EXPECT_EQ(State(), PlayPauseButton::kStopped);
	EXPECT_TRUE(ReceivedMessages().empty());
}

TEST_F(PlayPauseButtonTest, TheKeyPressesOnceAndDisablingEndsItsPress)
{
	fWindow->Lock();
	fButton->ShortcutKeyDown();
	fButton->ShortcutKeyDown();  // auto-repeat
	EXPECT_EQ(fButton->State(), PlayPauseButton::kAboutToPlay);
	fButton->SetEnabled(false);  // a completed press
	EXPECT_EQ(fButton->Value(), 0);
	fButton->ShortcutKeyUp();    // nothing more
	fWindow->Unlock();
	fWindow->PostAndWait(HostMessage('sync'));
	auto received = ReceivedMessages();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].buttonState, static_cast<uint32>(PlayPauseButton::kPlaying));
}

TEST_F(PlayPauseButtonTest, TheWindowsCallsFollowTheStateTable)
{
	fWindow->Lock();
	fButton->SetStopped();
	EXPECT_EQ(fButton->State(), PlayPauseButton::kStopped);
	fButton->SetPaused();
	EXPECT_EQ(fButton->State(), PlayPauseButton::kPausedOn);
	fButton->SetPaused();  // within 0.6 s: no blink
	EXPECT_EQ(fButton->State(), PlayPauseButton::kPausedOn);
	fButton->SetPlaying();
	EXPECT_EQ(fButton->State(), PlayPauseButton::kPlaying);
	fButton->SetStopped();
	EXPECT_EQ(fButton->State(), PlayPauseButton::kStopped);
	fWindow->Unlock();
}

}  // namespace
