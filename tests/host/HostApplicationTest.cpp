// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostApplication.h"
#include "host/kernel/HostKernel.h"

namespace {

// Every RecordingApp registers under this signature; the refused second application uses another
// one.
constexpr const char* kSignature = "application/x-vnd.test.host";

// Logs each application hook under a mutex, so tests can check which hooks ran and in what order
// while the application runs on another thread.
class RecordingApp : public HostApplication {
public:
	RecordingApp() : HostApplication(kSignature) {}

	void ReadyToRun() override { Record("ready"); }
	void RefsReceived(HostMessage* message) override
	{
		HostEntryRef ref;
		message->FindRef("refs", &ref);
		Record("refs:" + std::string(ref.Name()));
	}
	void AboutRequested() override { Record("about"); }
	bool QuitRequested() override
	{
		Record("quit?");
		// fAgreeToQuit is atomic because a test thread may set it while the application thread
		// reads it here.
		return fAgreeToQuit;
	}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'ping')
			Record("ping");
		// 'ping' is logged and then still passed to the base, like every other message, so system
		// messages keep the base handling.
		HostApplication::MessageReceived(message);
	}

	// Returns a copy made under the lock, so callers can compare it while Record may still run.
	std::vector<std::string> Log()
	{
		std::lock_guard lock(fLock);
		return fLog;
	}
	void Record(std::string entry)
	{
		std::lock_guard lock(fLock);
		fLog.push_back(std::move(entry));
	}

	std::atomic<bool> fAgreeToQuit { true };

private:
	std::mutex fLock;
	std::vector<std::string> fLog;
};

// Stands in for a window: refuses to quit until told otherwise.
class FakeWindow : public HostLooper {
public:
	// Registers with host_app on construction and unregisters in the destructor, which also raises
	// the caller's deleted flag.
	FakeWindow(std::atomic<bool>* deleted, std::atomic<int>* asked)
		: HostLooper("window"), fDeleted(deleted), fAsked(asked)
	{
		host_app->AddWindow(this);
	}
	~FakeWindow() override
	{
		host_app->RemoveWindow(this);
		fDeleted->store(true);
	}
	// Counts each time it is asked; it refuses until fAgree is set, which starts false.
	bool QuitRequested() override
	{
		(*fAsked)++;
		return fAgree.load();
	}
	std::atomic<bool> fAgree { false };

private:
	std::atomic<bool>* fDeleted;
	std::atomic<int>* fAsked;
};

// Stands in for the display loop: it records the thread it runs on and returns once the
// application reports itself gone.
class FakeDisplay : public HostDisplayLoop {
public:
	void RunUntilQuit(std::function<bool()> applicationGone) override
	{
		fThread = find_thread(nullptr);
		std::unique_lock lock(fLock);
		// Waits in 100 ms slices as well as on Wake, so a missed notify delays the return by at
		// most 100 ms.
		while (!applicationGone())
			fWoken.wait_for(lock, std::chrono::milliseconds(100));
		fReturned = true;
	}
	void Wake() override
	{
		std::lock_guard lock(fLock);
		fWoken.notify_all();
	}
	thread_id fThread { -1 };
	bool fReturned { false };

private:
	std::mutex fLock;
	std::condition_variable fWoken;
};

} // namespace

TEST(HostApplication, HooksRunInOrderAndRunReturnsOnQuit)
{
	RecordingApp app;
	ASSERT_EQ(app.InitCheck(), HOST_OK);
	// The first application to initialise becomes host_app; a second one gets HOST_NOT_ALLOWED and
	// does not replace it.
	ASSERT_EQ(host_app, &app);
	HostApplication second("application/x-vnd.test.other");
	EXPECT_EQ(second.InitCheck(), HOST_NOT_ALLOWED);
	EXPECT_EQ(host_app, &app);

	// Documents handed over before the loop starts arrive before ReadyToRun.
	HostMessage refs(HOST_REFS_RECEIVED);
	HostEntryRef ref(1, 2, "song.kar");
	refs.AddRef("refs", &ref);
	// Posted before Run, so the refs are handled ahead of ReadyToRun, as the expected log below
	// shows.
	app.PostMessage(&refs);

	std::thread poster([&] {
		HostMessenger messenger(&app);
		// Waiting until launching has finished makes the about, ping and quit messages arrive
		// after ReadyToRun.
		while (!messenger.IsValid() || app.IsLaunching())
			snooze(1000);
		messenger.SendMessage(HOST_ABOUT_REQUESTED);
		messenger.SendMessage('ping');
		messenger.SendMessage(HOST_QUIT_REQUESTED);
	});
	FakeDisplay display;
	// The fake display is set only around Run and cleared afterwards, so no pointer to this stack
	// object remains.
	HostApplication::SetDisplayLoop(&display);
	thread_id thread = app.Run();
	HostApplication::SetDisplayLoop(nullptr);
	poster.join();

	EXPECT_GT(thread, 0);
	EXPECT_EQ(display.fThread, find_thread(nullptr)); // the display loop ran on Run's caller
	EXPECT_TRUE(display.fReturned);
	const std::vector<std::string> expected = { "refs:song.kar", "ready", "about", "ping", "quit?" };
	EXPECT_EQ(app.Log(), expected);
	EXPECT_FALSE(app.Lock()); // quit: locks fail from now on
}

TEST(HostApplication, QuitAsksEachWindowFirst)
{
	RecordingApp app;
	ASSERT_EQ(app.InitCheck(), HOST_OK);
	std::atomic<bool> windowDeleted { false };
	std::atomic<int> asked { 0 };
	auto* window = new FakeWindow(&windowDeleted, &asked);
	window->Run();
	EXPECT_EQ(app.CountWindows(), 1);
	EXPECT_EQ(app.WindowAt(0), window);

	std::thread driver([&] {
		HostMessenger messenger(&app);
		while (app.IsLaunching())
			snooze(1000);
		// The window refuses: the application stays.
		messenger.SendMessage(HOST_QUIT_REQUESTED);
		// Waits for the first refusal, then 20 ms more, so a quit that wrongly went ahead would
		// have time to show before the checks.
		while (asked.load() < 1)
			snooze(1000);
		snooze(20000);
		EXPECT_TRUE(messenger.IsValid());
		EXPECT_FALSE(windowDeleted.load());
		// fAgree is changed under the window's lock, while the window's loop is running.
		window->Lock();
		window->fAgree = true;
		window->Unlock();
		messenger.SendMessage(HOST_QUIT_REQUESTED);
	});
	app.Run();
	driver.join();
	// One question per quit request: the first is refused, the second accepted.
	EXPECT_EQ(asked.load(), 2);
	EXPECT_TRUE(windowDeleted.load()); // gone before Run returned
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(HostApplication, WindowsStillOpenAreClosedWhenTheApplicationQuits)
{
	RecordingApp app;
	std::atomic<bool> windowDeleted { false };
	std::atomic<int> asked { 0 };
	auto* window = new FakeWindow(&windowDeleted, &asked); // never run, refuses to quit
	(void)window;
	std::thread quitter([&] {
		while (app.IsLaunching())
			snooze(1000);
		app.Quit(); // a direct Quit does not ask
	});
	app.Run();
	quitter.join();
	EXPECT_EQ(asked.load(), 0);
	EXPECT_TRUE(windowDeleted.load());
}

TEST(HostApplication, BadSignatureDoesNotRun)
{
	HostApplication app("not-a-signature");
	EXPECT_EQ(app.InitCheck(), HOST_BAD_VALUE);
	// When InitCheck has failed, Run returns a negative thread id instead of running the loop.
	EXPECT_LT(app.Run(), 0);
}

namespace {

// A window whose handler talks to the application while the application may be quitting it:
// on 'sync' it asks the application to quit and then asks it something synchronously; on
// 'quit' it calls the application's Quit() directly.
class ChattyWindow : public HostLooper {
public:
	explicit ChattyWindow(std::atomic<bool>* deleted) : HostLooper("chatty"), fDeleted(deleted)
	{
		host_app->AddWindow(this);
	}
	~ChattyWindow() override
	{
		host_app->RemoveWindow(this);
		fDeleted->store(true);
	}
	void MessageReceived(HostMessage* message) override
	{
		HostMessenger application(host_app);
		if (message->what == 'sync') {
			// The quit request goes out before the synchronous ping, so the application must
			// answer while it may already be quitting its windows.
			application.SendMessage(HOST_QUIT_REQUESTED);
			HostMessage reply;
			fAnswer = application.SendMessage('ping', &reply);
			fReplyCode = reply.what;
		} else if (message->what == 'quit') {
			// Quit is called from the window's own thread, a window that the quitting application
			// must itself close.
			host_app->Quit();
			fQuitReturned = true;
		} else {
			HostLooper::MessageReceived(message);
		}
	}
	std::atomic<status_t> fAnswer { HOST_ERROR };
	std::atomic<uint32> fReplyCode { 0 };
	std::atomic<bool> fQuitReturned { false };

private:
	std::atomic<bool>* fDeleted;
};

class AnsweringApp : public RecordingApp {
public:
	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'ping') {
			Record("ping");
			// 'ping' is answered with 'pong' and not passed on to RecordingApp, so it is logged
			// only once.
			message->SendReply('pong');
			return;
		}
		RecordingApp::MessageReceived(message);
	}
};

// Runs `app` with a ChattyWindow that is sent `command` once the application has launched;
// the window must be gone when the application's loop ends.
void RunWithChattyWindow(HostApplication& app, uint32 command)
{
	std::atomic<bool> deleted { false };
	auto* window = new ChattyWindow(&deleted);
	window->Run();
	std::thread starter([&] {
		while (app.IsLaunching())
			snooze(1000);
		// The command is sent from this extra thread once launching is over, while Run occupies
		// the test thread.
		HostMessenger(window).SendMessage(command);
	});
	app.Run();
	starter.join();
	// Checked after Run has returned: ending the application deleted the window.
	EXPECT_TRUE(deleted.load());
}

} // namespace

TEST(HostApplication, AWindowAskingTheApplicationWhileItIsQuitWindowsDoesNotHang)
{
	AnsweringApp app;
	RunWithChattyWindow(app, 'sync');
	// The question was answered before the window was asked to quit.
	const std::vector<std::string> expected = { "ready", "quit?", "ping" };
	EXPECT_EQ(app.Log(), expected);
}

TEST(HostApplication, AWindowCallingTheApplicationsQuitDoesNotHang)
{
	RecordingApp app;
	RunWithChattyWindow(app, 'quit');
	// A Quit called from a window still ends the application, so locks fail afterwards.
	EXPECT_FALSE(app.Lock());
}
