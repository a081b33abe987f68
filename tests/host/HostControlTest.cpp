// Controls: the value and enabled state redraw only on change, and Invoke sends a copy of the
// right message with "host:value" to the target, by default the control's window.
#include <gtest/gtest.h>

#include "host/interface/HostControl.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Counts its Draw calls, so a test can see how many redraws a change caused.
class CountingControl : public HostControl {
public:
	CountingControl(HostMessage* message)
		:
		HostControl(HostRect(0, 0, 9, 9), "control", "Label", message, HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW)
	{
	}
	void Draw(HostRect) override { draws++; }
	int32 draws { 0 };
};

class InboxWindow : public HostWindow {
public:
	InboxWindow()
		:
		HostWindow(HostRect(0, 0, 49, 49), "inbox", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void MessageReceived(HostMessage* message) override
	{
		// The window keeps copies of the two kinds of message the test sends; everything else gets
		// the window's normal handling.
		if (message->what == 'ctrl' || message->what == 'othr')
			inbox.push_back(*message);
		else
			HostWindow::MessageReceived(message);
	}
	std::vector<HostMessage> inbox;
};

TEST(ControlTest, InvokeSendsTheValueToTheWindowByDefault)
{
	auto* window = new InboxWindow;
	auto* control = new CountingControl(new HostMessage('ctrl'));
	window->AddChild(control);
	window->Show();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	control->SetValue(7);
	EXPECT_EQ(control->Invoke(), HOST_OK);
	HostMessage other('othr');
	EXPECT_EQ(control->Invoke(&other), HOST_OK);
	control->SetMessage(nullptr);
	EXPECT_EQ(control->Invoke(), HOST_BAD_VALUE); // no message: nothing sent
	window->Unlock();
	// Invoke only posts to the window, and the window handles messages only after the test
	// releases its lock, so the inbox is read after settling again.
	Settle(window);
	ASSERT_TRUE(window->Lock());
	ASSERT_EQ(window->inbox.size(), 2u);
	EXPECT_EQ(window->inbox[0].what, 'ctrl');
	EXPECT_EQ(window->inbox[0].GetInt32("host:value", -1), 7);
	EXPECT_EQ(window->inbox[1].what, 'othr');
	EXPECT_EQ(window->inbox[1].GetInt32("host:value", -1), 7);
	EXPECT_FALSE(other.HasField("host:value")); // the caller's message is left alone
	window->Quit();
}

TEST(ControlTest, SettersRedrawOnlyOnChange)
{
	HostWindow* window = OpenWindow(49, 49);
	auto* control = new CountingControl(nullptr);
	ASSERT_TRUE(window->Lock());
	window->AddChild(control);
	window->Unlock();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	// The count is taken once the first draw is done, so only the redraws caused below are
	// counted.
	int32 draws = control->draws;
	// Each of these three calls leaves the value and enabled state as drawn or skips the update,
	// so none of them may add a redraw.
	control->SetValue(0);
	control->SetEnabled(true);
	control->SetValueNoUpdate(3);
	window->Unlock();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(control->draws, draws);
	EXPECT_EQ(control->Value(), 3);
	control->SetEnabled(false);
	control->SetValue(4);
	window->Unlock();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(control->draws, draws + 1); // two changes, one coalesced redraw
	EXPECT_FALSE(control->IsEnabled());
	window->Unlock();
	Close(window);
}

} // namespace
