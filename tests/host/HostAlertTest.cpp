// Alerts on the headless back end: the button a user presses (by mouse or key) is what Go
// returns or sends, from a plain thread and from a window's own thread, and the alert is gone
// afterwards.
// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/app/HostInvoker.h"
#include "host/interface/HostAlert.h"
#include "host/interface/HostAlertButton.h"
#include "host/interface/HostTextView.h"
#include "host/kernel/HostKernel.h"
#include "support/ThreadTestSupport.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Waits until the alert shows, then posts the input to it (as the user would act on it).
std::thread ActOn(HostAlert* alert, std::function<std::vector<HostMessage>(HostAlert*)> input)
{
	return std::thread([alert, input] {
		HostMessenger messenger(alert);
		for (int i = 0; i < 5000; i++) {
			if (messenger.LockTarget()) {
				bool shown = !alert->IsHidden();
				std::vector<HostMessage> events = shown ? input(alert) : std::vector<HostMessage>();
				alert->Unlock();
				if (shown) {
					// Each event under the lock: a key down may press a button and quit the
					// alert, which must not be gone while the next event is posted to it.
					for (const HostMessage& event : events) {
						if (!messenger.LockTarget())
							return;
						alert->PostInput(event);
						alert->Unlock();
					}
					return;
				}
			}
			snooze(1000);
		}
	});
}

std::vector<HostMessage> KeyPress(int32 key)
{
	return { Key(HOST_KEY_DOWN, key, 0), Key(HOST_KEY_UP, key, 0) };
}

std::vector<HostMessage> ClickOn(HostAlert* alert, int32 index)
{
	HostRect frame = alert->ButtonAt(index)->Frame();
	float x = (frame.left + frame.right) / 2, y = (frame.top + frame.bottom) / 2;
	return { Mouse(HOST_MOUSE_DOWN, x, y, HOST_PRIMARY_MOUSE_BUTTON), Mouse(HOST_MOUSE_UP, x, y, 0) };
}

bool GoneSoon(const HostMessenger& messenger)
{
	return thread_test::Eventually([&] { return !messenger.IsValid(); });
}

TEST(AlertTest, GoReturnsThePressedButtonAndTheAlertGoesAway)
{
	struct Case {
		const char* what;
		std::function<std::vector<HostMessage>(HostAlert*)> input;
		int32 expected;
	};
	const Case cases[] = {
		{ "Enter presses the last button", [](HostAlert*) { return KeyPress(HOST_ENTER); }, 2 },
		{ "Escape presses the first", [](HostAlert*) { return KeyPress(HOST_ESCAPE); }, 0 },
		{ "a click on the middle one", [](HostAlert* a) { return ClickOn(a, 1); }, 1 },
		{ "a button's own key", [](HostAlert*) { return KeyPress('d'); }, 1 },
	};
	for (const Case& c : cases) {
		auto* alert = new HostAlert("Save", "Save changes to the song?", "Cancel", "Don't save", "Save");
		alert->SetShortcut(1, 'd');
		HostMessenger messenger(alert);
		std::thread user = ActOn(alert, c.input);
		EXPECT_EQ(alert->Go(), c.expected) << c.what;
		user.join();
		EXPECT_TRUE(GoneSoon(messenger)) << c.what;
	}
}

TEST(AlertTest, APressThatEndsOutsideTheButtonPressesNothing)
{
	auto* alert = new HostAlert("About", "Tunewell", "OK");
	std::thread user = ActOn(alert, [](HostAlert* a) {
		HostRect frame = a->ButtonAt(0)->Frame();
		std::vector<HostMessage> events { Mouse(HOST_MOUSE_DOWN, frame.left + 3, frame.top + 3, HOST_PRIMARY_MOUSE_BUTTON),
			Mouse(HOST_MOUSE_MOVED, 2, 2, HOST_PRIMARY_MOUSE_BUTTON), Mouse(HOST_MOUSE_UP, 2, 2, 0) };
		for (HostMessage& key : KeyPress(HOST_ENTER))
			events.push_back(key);
		return events;
	});
	HostMessenger messenger(alert);
	// Only the Enter after the cancelled click ends it.
	EXPECT_EQ(alert->Go(), 0);
	user.join();
	EXPECT_TRUE(GoneSoon(messenger));
}

// A window that runs an alert from its own thread, as a command handler would.
class AskingWindow : public HostWindow {
public:
	AskingWindow()
		:
		HostWindow(HostRect(0, 0, 99, 99), "asking", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'ask_') {
			alert.store(new HostAlert("Question", "Go on?", "No", "Yes"));
			answer.store(alert.load()->Go());
			return;
		}
		HostWindow::MessageReceived(message);
	}
	std::atomic<HostAlert*> alert { nullptr };
	std::atomic<int32> answer { -2 };
};

TEST(AlertTest, GoFromAWindowThreadWaitsThereWithoutDeadlock)
{
	auto* window = new AskingWindow();
	window->Show();
	window->PostMessage('ask_');
	ASSERT_TRUE(thread_test::Eventually([&] { return window->alert.load() != nullptr; }));
	HostMessenger alert(window->alert.load());
	// The asking window keeps its lock while it waits: others time out instead of hanging.
	EXPECT_EQ(window->LockWithTimeout(20000), HOST_TIMED_OUT);
	std::thread user = ActOn(window->alert.load(), [](HostAlert* a) { return ClickOn(a, 1); });
	user.join();
	// The window carries on with its next message.
	EXPECT_EQ(window->PostAndWait(HostMessage('nop_')), HOST_OK);
	EXPECT_EQ(window->answer.load(), 1);
	EXPECT_TRUE(GoneSoon(alert));
	Close(window);
}

TEST(AlertTest, AsynchronousGoSendsTheButtonIndexToTheInvokersTarget)
{
	auto* looper = new HostLooper("answers");
	struct Answers : HostHandler {
		std::atomic<int32> which { -2 };
		void MessageReceived(HostMessage* message) override
		{
			if (message->what == 'ansr')
				which.store(message->GetInt32("which", -3));
		}
	} answers;
	looper->AddHandler(&answers);
	looper->Run();
	auto* alert = new HostAlert("Question", "Go on?", "No", "Yes");
	HostMessenger messenger(alert);
	std::thread user = ActOn(alert, [](HostAlert*) { return KeyPress(HOST_ESCAPE); });
	EXPECT_EQ(alert->Go(new HostInvoker(new HostMessage('ansr'), &answers, looper)), HOST_OK);
	user.join();
	thread_test::Eventually([&] { return answers.which.load() != -2; });
	EXPECT_EQ(answers.which.load(), 0);
	EXPECT_TRUE(GoneSoon(messenger));
	looper->Lock();
	looper->RemoveHandler(&answers);
	looper->Quit();
}

TEST(AlertTest, TheTextViewTakesABoldRunForTheProgramsName)
{
	auto* alert = new HostAlert("About", "Tunewell\n\nA player of songs.", "OK");
	HostTextView* text = alert->TextView();
	ASSERT_NE(text, nullptr);
	text->SetStylable(true);
	text->Select(0, 8);
	text->SetFontAndColor(host_bold_font, HOST_FONT_ALL);
	HostFont font;
	text->GetFontAndColor(0, &font);
	EXPECT_EQ(font.Family(), HostFontFamily::kBold);
	text->GetFontAndColor(7, &font);
	EXPECT_EQ(font.Family(), HostFontFamily::kBold);
	text->GetFontAndColor(10, &font);
	EXPECT_EQ(font.Family(), HostFontFamily::kPlain);
	HostMessenger messenger(alert);
	std::thread user = ActOn(alert, [](HostAlert*) { return KeyPress(HOST_ENTER); });
	EXPECT_EQ(alert->Go(), 0);
	user.join();
	EXPECT_TRUE(GoneSoon(messenger));
}

} // namespace
