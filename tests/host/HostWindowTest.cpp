// Windows on the headless back end: event routing, filters, shortcuts, resizing modes,
// coalesced redraws and drags, and views or windows that go away while others wait.
// test-label: concurrency
// test-label: input
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/kernel/HostKernel.h"
#include "host/app/HostMessageFilter.h"
#include "host/interface/HostScreen.h"
#include "host/display/HostSnapshot.h"
#include "support/TwoProbeFixture.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Records the code of every message it handles, then passes it on to the base window; read
// received only under the window lock.
class RecordingWindow : public HostWindow {
public:
	RecordingWindow()
		:
		HostWindow(HostRect(0, 0, 99, 59), "rec", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void MessageReceived(HostMessage* message) override
	{
		received.push_back(message->what);
		HostWindow::MessageReceived(message);
	}
	std::vector<uint32> received;
};

class KeySkipper : public HostMessageFilter {
public:
	explicit KeySkipper(int32 key) : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE), fKey(key) {}
	// Counts every message it sees and skips key downs and ups whose raw_char is the given key;
	// all other messages are dispatched.
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		seen++;
		if ((message->what == HOST_KEY_DOWN || message->what == HOST_KEY_UP)
			&& message->GetInt32("raw_char", 0) == fKey)
			return HOST_SKIP_MESSAGE;
		return HOST_DISPATCH_MESSAGE;
	}
	int32 seen { 0 };

private:
	int32 fKey;
};

struct Fixture : TwoProbeFixture {};

TEST_F(Fixture, PressedViewKeepsThePointerUntilRelease)
{
	// On the press, left captures the pointer. Later moves and the release reach left even over
	// right, and right hears nothing.
	left->onMouseDown = [](ProbeView* v, HostPoint) { v->SetMouseEventMask(HOST_POINTER_EVENTS, HOST_LOCK_WINDOW_FOCUS); };
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 45, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_UP, 50, 6, 0));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->events, (std::vector<std::string> { "down 5,5", "exited 45,5", "up 50,6" }));
	EXPECT_TRUE(right->events.empty());
	window->Unlock();
	// After the release the pointer belongs to whatever lies under it again.
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 46, 7, 0));
	ASSERT_TRUE(window->Lock());
	// Right's left edge is at window x 40, so the move to 46,7 reaches right as 6,7.
	EXPECT_EQ(right->events, (std::vector<std::string> { "entered 6,7" }));
	window->Unlock();
}

TEST_F(Fixture, MovesReportEnteringAndLeavingViews)
{
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 2, 2, 0));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 3, 2, 0));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 30, 2, 0));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->events, (std::vector<std::string> { "entered 2,2", "inside 3,2", "exited 30,2" }));
	window->Unlock();
}

TEST_F(Fixture, KeysPassCommonFiltersThenShortcutsThenTheFocusView)
{
	auto* skipper = new KeySkipper(' ');
	ASSERT_TRUE(window->Lock());
	window->AddCommonFilter(skipper);
	left->MakeFocus();
	window->Unlock();
	// The common filter drops the space before shortcuts or the focus view see it. Both 'x'
	// presses reach left, the second because command-x has no shortcut.
	window->PostAndWait(Key(HOST_KEY_DOWN, ' ', 0));
	window->PostAndWait(Key(HOST_KEY_DOWN, 'x', 0));
	window->PostAndWait(Key(HOST_KEY_DOWN, 'x', HOST_COMMAND_KEY)); // no shortcut: to the view
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->events, (std::vector<std::string> { "key x", "key x" }));
	// At least 3, because the filter also sees the window's other messages.
	EXPECT_GE(skipper->seen, 3);
	window->Unlock();
}

TEST(WindowShortcutTest, CommandKeysSendTheShortcutMessage)
{
	auto* window = new RecordingWindow;
	window->AddShortcut('a', 0, new HostMessage('abou'));
	window->AddShortcut(HOST_UP_ARROW, 0, new HostMessage('prev'));
	window->Show();
	// The shortcut matches the letter with command held, whatever its case and despite caps lock.
	// It fails with shift added or without command, so only 'abou' and 'prev' are sent.
	window->PostAndWait(Key(HOST_KEY_DOWN, 'A', HOST_COMMAND_KEY | HOST_CAPS_LOCK));
	window->PostAndWait(Key(HOST_KEY_DOWN, 'a', HOST_COMMAND_KEY | HOST_SHIFT_KEY)); // other modifiers
	window->PostAndWait(Key(HOST_KEY_DOWN, 'a', 0));                                  // no command key
	window->PostAndWait(Key(HOST_KEY_DOWN, HOST_UP_ARROW, HOST_COMMAND_KEY));
	Settle(window);
	ASSERT_TRUE(window->Lock());
	std::vector<uint32> shortcuts;
	for (uint32 what : window->received) {
		if (what == 'abou' || what == 'prev')
			shortcuts.push_back(what);
	}
	EXPECT_EQ(shortcuts, (std::vector<uint32> { 'abou', 'prev' }));
	// Quit is called with the lock held, which the test takes at 939.
	window->Quit();
}

TEST(WindowShortcutTest, AShortcutWhoseTargetIsGoneSendsNothing)
{
	struct Target : HostHandler {
		std::atomic<int>* got;
		void MessageReceived(HostMessage* message) override
		{
			if (message->what == 'tgt_')
				(*got)++;
		}
	};
	std::atomic<int> got { 0 };
	HostWindow* window = OpenWindow(50, 50);
	auto* target = new Target;
	target->got = &got;
	window->Lock();
	window->AddHandler(target);
	window->AddShortcut('k', 0, new HostMessage('tgt_'), target);
	window->Unlock();
	// The shortcut message goes to the handler named at 965, not to the window.
	window->PostInput(Key(HOST_KEY_DOWN, 'k', HOST_COMMAND_KEY));
	Settle(window);
	EXPECT_EQ(got.load(), 1);
	window->Lock();
	window->RemoveHandler(target);
	delete target;
	window->Unlock();
	window->PostInput(Key(HOST_KEY_DOWN, 'k', HOST_COMMAND_KEY));
	// The test relies on this message being handled after the key posted before it, so the count
	// is final when the call returns.
	EXPECT_EQ(window->PostAndWait(HostMessage('nop_')), HOST_OK);
	EXPECT_EQ(got.load(), 1);
	Close(window);
}

TEST(WindowDropTest, DroppedFilesReachTheWindowAsData)
{
	auto* window = new RecordingWindow;
	ASSERT_TRUE(window->Lock());
	window->AddChild(new ProbeView(HostRect(0, 0, 50, 50), "under"));
	window->Unlock();
	window->Show();
	HostMessage drop(HOST_SIMPLE_DATA);
	// The drop carries a point over the view and one empty entry ref; the message must still reach
	// the window's MessageReceived.
	drop.AddPoint("where", HostPoint(10, 10));
	HostEntryRef ref;
	drop.AddRef("refs", &ref);
	window->PostAndWait(drop);
	ASSERT_TRUE(window->Lock());
	EXPECT_NE(std::find(window->received.begin(), window->received.end(), HOST_SIMPLE_DATA), window->received.end());
	window->Quit();
}

TEST(WindowResizeTest, ViewsFollowTheSidesTheirModesName)
{
	HostWindow* window = OpenWindow(99, 99);
	ASSERT_TRUE(window->Lock());
	struct Case {
		uint32 mode;
		HostRect frame;
		HostRect expected; // after the window grows by 20 x 10
	} cases[] = {
		{ HOST_FOLLOW_LEFT_TOP, HostRect(10, 10, 20, 20), HostRect(10, 10, 20, 20) },
		{ HOST_FOLLOW_ALL_SIDES, HostRect(10, 10, 20, 20), HostRect(10, 10, 40, 30) },
		{ HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HostRect(10, 10, 20, 20), HostRect(10, 10, 40, 20) },
		{ HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_BOTTOM, HostRect(10, 80, 20, 90), HostRect(10, 90, 40, 100) },
		{ HOST_FOLLOW_RIGHT | HOST_FOLLOW_TOP_BOTTOM, HostRect(80, 10, 90, 20), HostRect(100, 10, 110, 30) },
		{ HOST_FOLLOW_H_CENTER_ONLY | HOST_FOLLOW_V_CENTER_ONLY, HostRect(40, 40, 50, 50), HostRect(50, 45, 60, 55) },
	};
	std::vector<ProbeView*> views;
	for (const Case& c : cases) {
		views.push_back(new ProbeView(c.frame, "v", c.mode));
		window->AddChild(views.back());
	}
	// The window grows from 100 x 100 by 20 x 10. Following a side moves it with that edge,
	// following both sides stretches the view, and the centre modes move by half: 40 becomes 50
	// across and 45 down.
	window->ResizeBy(20, 10);
	for (size_t i = 0; i < views.size(); i++) {
		HostRect f = views[i]->Frame();
		HostRect e = cases[i].expected;
		EXPECT_EQ(f, e) << "case " << i << ": " << f.left << "," << f.top << "," << f.right << "," << f.bottom;
	}
	// Views that changed size heard about it.
	EXPECT_EQ(views[1]->events.back(), "resized 30,20");
	// Size limits hold.
	window->SetSizeLimits(99, 500, 99, 500);
	// The minimum of 99 set by SetSizeLimits overrides the requested 10 x 10.
	window->ResizeTo(10, 10);
	EXPECT_EQ(window->Bounds(), HostRect(0, 0, 99, 99));
	window->Unlock();
	Close(window);
}

TEST(WindowCentreTest, CentringUsesTheMainScreen)
{
	HostWindow* window = OpenWindow(284, 240);
	ASSERT_TRUE(window->Lock());
	window->CenterOnScreen();
	HostRect screen = HostScreen().Frame();
	// Centring puts equal margins on both sides: the screen's width minus the window's 284,
	// halved.
	EXPECT_EQ(window->Frame().left, (screen.Width() - 284) * 0.5f);
	EXPECT_EQ(window->Frame().top, (screen.Height() - 240) * 0.5f);
	window->Unlock();
	Close(window);
}

TEST_F(Fixture, DragQueuesAtMostOneMoveAndGetMouseSeesTheNewest)
{
	// With the window busy (locked here), a drag of 200 moves leaves one move queued.
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	ASSERT_TRUE(window->Lock());
	int32 before = window->CountQueuedMessages();
	for (int i = 0; i < 200; i++)
		window->PostInput(Mouse(HOST_MOUSE_MOVED, float(5 + i % 50), 6, 1));
	EXPECT_LE(window->CountQueuedMessages() - before, 1);
	HostPoint where;
	uint32 buttons = 0;
	left->GetMouse(&where, &buttons);
	EXPECT_EQ(where, HostPoint(54, 6));
	EXPECT_EQ(buttons, 1u);
	window->Unlock();
	window->PostAndWait(Mouse(HOST_MOUSE_UP, 54, 6, 0));
	ASSERT_TRUE(window->Lock());
	// Only one exit report arrives, at the newest position, because the 200 moves coalesced into
	// one.
	EXPECT_EQ(left->events, (std::vector<std::string> { "down 5,5", "exited 54,6", "up 54,6" }));
	window->Unlock();
}

TEST_F(Fixture, InvalidationsFromOtherThreadsCoalesceIntoOneRedraw)
{
	ASSERT_TRUE(window->Lock());
	int32 draws = left->draws;
	for (int i = 0; i < 100; i++)
		left->Invalidate(HostRect(i % 10, 0, i % 10, 0));
	EXPECT_EQ(window->PendingRedraws(), 1);
	window->Unlock();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->draws, draws + 1);
	// Right was drawn once when the window opened and is not drawn again, because the invalid area
	// lies inside left.
	EXPECT_EQ(right->draws, 1); // only the invalid area was redrawn
	window->Unlock();
}

TEST_F(Fixture, DrawingFromAnotherThreadReachesTheDisplayUnasked)
{
	ASSERT_TRUE(window->Lock());
	uint64 frames = window->PresentedFrames();
	left->SetHighColor(1, 2, 3);
	// Drawn immediately outside Draw: the window must present it without any invalidation.
	left->FillRect(HostRect(0, 0, 3, 3)); // drawn at once, nothing invalidated
	window->Unlock();
	uint64 now = frames;
	// Polls for up to 200 × 5 ms for the frame counter to advance, taking the lock for each read.
	for (int i = 0; i < 200 && now == frames; i++) {
		snooze(5000);
		ASSERT_TRUE(window->Lock());
		now = window->PresentedFrames();
		window->Unlock();
	}
	EXPECT_GT(now, frames);
	EXPECT_EQ(Rgb(window->PixelAt(3, 3)), "1,2,3");
	ASSERT_TRUE(window->Lock());
	// Only the filled 0..3 square is presented, not the whole window.
	EXPECT_EQ(window->LastPresentedArea(), HostRect(0, 0, 3, 3));
	window->Unlock();
}

TEST_F(Fixture, ViewRemovedWhileAMessageForItIsQueued)
{
	ASSERT_TRUE(window->Lock());
	HostMessage message('ping');
	// A message addressed to left and a press over it are queued before left is deleted; the
	// window must drop both without touching it.
	window->PostMessage(&message, left);
	window->PostInput(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	left->RemoveSelf();
	delete left;
	left = nullptr;
	window->Unlock();
	window->PostAndWait(Mouse(HOST_MOUSE_UP, 5, 5, 0));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->FindView("left"), nullptr);
	window->Unlock();
}

TEST(WindowQuitTest, ThreadsWaitingForTheLockFailWhenTheWindowCloses)
{
	HostWindow* window = OpenWindow(50, 50);
	ASSERT_TRUE(window->Lock());
	std::atomic<int> failed { 0 };
	std::vector<std::thread> waiters;
	for (int i = 0; i < 3; i++)
		waiters.emplace_back([&] {
			if (!window->Lock())
				failed++;
			else
				window->Unlock();
		});
	// Gives the three threads time to block in Lock before Quit closes the window.
	snooze(50000);
	window->Quit();
	for (auto& t : waiters)
		t.join();
	EXPECT_EQ(failed.load(), 3);
}

// A window whose thread, given 'gate', waits in the handler until released and then quits.
class GateWindow : public HostWindow {
public:
	GateWindow()
		:
		HostWindow(HostRect(100, 100, 150, 150), "gate", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
		// With no pulse messages, the queue count only moves with messages the test posts.
		SetPulseRate(0);	// nothing but the test's own messages is queued
	}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what != 'gate') {
			HostWindow::MessageReceived(message);
			return;
		}
		// Tells WaitUntilEntered that the window's thread is now inside the handler, then holds
		// that thread there until Release.
		std::unique_lock lock(fGateLock);
		fEntered = true;
		fGateChanged.notify_all();
		fGateChanged.wait(lock, [&] { return fReleased; });
		// The gate mutex is released before Quit, so it is not held once the window starts
		// closing.
		lock.unlock();
		Quit();
	}
	// Returns false if the window's thread has not entered the handler within 10 seconds.
	bool WaitUntilEntered()
	{
		std::unique_lock lock(fGateLock);
		return fGateChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fEntered; });
	}
	void Release()
	{
		std::lock_guard lock(fGateLock);
		fReleased = true;
		fGateChanged.notify_all();
	}

private:
	std::mutex fGateLock;
	std::condition_variable fGateChanged;
	bool fEntered { false };
	bool fReleased { false };
};

TEST(WindowQuitTest, WaitersOfAClosingWindowWakeUp)
{
	for (int round = 0; round < 2; round++) {
		auto* window = new GateWindow;
		window->Show();
		// The window's thread waits in a handler: the waiter's message and its marker stay
		// queued, and the window cannot go before the waiter has posted them.
		window->PostMessage('gate');
		ASSERT_TRUE(window->WaitUntilEntered());
		const int32 queued = window->CountQueuedMessages();
		status_t status = HOST_OK;
		// PostAndWait adds two messages, the 'nop_' and its marker, hence the wait for queued + 2
		// with a 10-second deadline.
		std::thread waiter([&] { status = window->PostAndWait(HostMessage('nop_'), 5000000); });
		const bigtime_t deadline = system_time() + 10000000;
		while (window->CountQueuedMessages() < queued + 2 && system_time() < deadline)
			snooze(1000);
		window->Release();	// the window quits with both still queued
		waiter.join();
		// Woken by the close, not by its time-out.
		EXPECT_EQ(status, HOST_BAD_HANDLER) << "round " << round;
	}
}

class PulseView : public HostView {
public:
	PulseView() : HostView(HostRect(0, 0, 5, 5), "pulse", HOST_FOLLOW_LEFT_TOP, HOST_PULSE_NEEDED) {}
	void Pulse() override { pulses++; }
	// Atomic, because the test thread reads the count without the window lock.
	std::atomic<int> pulses { 0 };
};

TEST(WindowPulseTest, ViewsThatAskForPulsesGetThem)
{
	HostWindow* window = OpenWindow(20, 20);
	ASSERT_TRUE(window->Lock());
	auto* view = new PulseView;
	window->AddChild(view);
	window->SetPulseRate(10000);
	window->Unlock();
	// Waits up to 200 × 10 ms for three pulses at the 10 ms rate.
	for (int i = 0; i < 200 && view->pulses < 3; i++)
		snooze(10000);
	EXPECT_GE(view->pulses.load(), 3);
	Close(window);
}

// A view whose pulse or activation hook deletes another view that the window was about to
// call the same hook on.
class DeletingView : public HostView {
public:
	DeletingView() : HostView(HostRect(0, 0, 5, 5), "deleter", HOST_FOLLOW_LEFT_TOP, HOST_PULSE_NEEDED) {}
	void Pulse() override { DeleteVictim(); }
	void WindowActivated(bool) override { DeleteVictim(); }
	// Deletes the victim from inside a hook and clears the pointer, so the test can check the hook
	// ran.
	void DeleteVictim()
	{
		delete victim;
		victim = nullptr;
	}
	HostView* victim { nullptr };
};

TEST(WindowHookTest, AHookMayDeleteViewsTheWindowHasYetToCall)
{
	struct Case {
		const char* name;
		HostMessage message;
		bool asChild; // the victim is the deleter's child, else its later sibling
	};
	HostMessage activate(HOST_WINDOW_ACTIVATED);
	activate.AddBool("active", true);
	const Case cases[] = {
		{ "pulse, sibling", HostMessage(HOST_PULSE), false },
		{ "pulse, child", HostMessage(HOST_PULSE), true },
		{ "activation, sibling", activate, false },
		{ "activation, child", activate, true },
	};
	// The hook deletes a view that the window is about to visit next, as a later sibling or as a
	// child; the message must still complete and the victim must be gone.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		HostWindow* window = OpenWindow(20, 20);
		ASSERT_TRUE(window->Lock());
		auto* deleter = new DeletingView;
		auto* victim = new PulseView;
		deleter->victim = victim;
		window->AddChild(deleter);
		if (c.asChild)
			deleter->AddChild(victim);
		else
			window->AddChild(victim);
		window->Unlock();
		EXPECT_EQ(window->PostAndWait(c.message), HOST_OK);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(deleter->victim, nullptr);
		EXPECT_EQ(window->FindView("pulse"), nullptr);
		window->Unlock();
		Close(window);
	}
}

TEST(WindowBadInputTest, AnImpossibleFrameMakesTheSmallestWindow)
{
	// An inverted frame, a width of 1e9 and a NaN edge all give a one-pixel window at 0,0.
	for (HostRect frame : { HostRect(10, 10, 5, 5), HostRect(0, 0, 1e9f, 20), HostRect(NAN, 0, 10, 10) }) {
		auto* window = new HostWindow(frame, "bad", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0);
		window->Show();
		Settle(window);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(window->Bounds(), HostRect(0, 0, 0, 0));
		// A NaN size is refused and the bounds stay as they were.
		window->ResizeTo(NAN, 5);
		EXPECT_EQ(window->Bounds(), HostRect(0, 0, 0, 0));
		window->Unlock();
		window->Quit();
	}
}

TEST(WindowSnapshotTest, SnapshotIsTheWindowsPixels)
{
	HostWindow* window = OpenWindow(19, 9);
	ASSERT_TRUE(window->Lock());
	auto* view = new ProbeView(HostRect(0, 0, 19, 9));
	view->SetViewColor(10, 20, 30);
	window->AddChild(view);
	window->Unlock();
	Settle(window);
	std::string path = testing::TempDir() + "/snapshot.png";
	ASSERT_EQ(window->WriteSnapshot(path.c_str()), HOST_OK);
	std::unique_ptr<HostBitmap> read(host_read_png(path.c_str()));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->Bounds(), HostRect(0, 0, 19, 9));
	const uint8* p = static_cast<const uint8*>(read->Bits());
	// The PNG's first pixel is read with its bytes in blue, green, red order.
	EXPECT_EQ(Rgb(HostColor { p[2], p[1], p[0], 255 }), "10,20,30");
	Close(window);
}

} // namespace
