// A window's input rules that controls lean on: the pointer is captured only by a view that
// asks and only while a button is held; the options of SetMouseEventMask; the window's own
// messages never reach common filters; a full queue never loses the release of a press; and a
// view deleted while attached hears that it is detached.
// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "host/app/HostMessageFilter.h"
#include "host/kernel/HostKernel.h"
#include "support/TwoProbeFixture.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

// GCC does not pair a class's allocation with its destroying delete and warns where it sees both.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

struct InputFixture : TwoProbeFixture {
	void AskOnMouseDown(uint32 mask, uint32 options)
	{
		left->onMouseDown = [mask, options](ProbeView* view, HostPoint) {
			EXPECT_EQ(view->SetMouseEventMask(mask, options), HOST_OK);
		};
	}
	std::vector<std::string> EventsOf(ProbeView* view)
	{
		EXPECT_TRUE(window->Lock());
		auto events = view->events;
		window->Unlock();
		return events;
	}
};

using Events = std::vector<std::string>;

TEST_F(InputFixture, APressedViewThatDoesNotAskGetsOnlyItsRelease)
{
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 45, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 50, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_UP, 50, 6, 0));
	EXPECT_EQ(EventsOf(left), (Events { "down 5,5", "exited 45,5", "up 50,6" }));
	EXPECT_EQ(EventsOf(right), (Events { "entered 5,5", "inside 10,5" }));
}

TEST_F(InputFixture, ACaptureEndsWhenAMoveShowsTheButtonsReleased)
{
	// The release itself was lost: the view still hears it, at the move's position, and the
	// pointer belongs to the view under it again.
	AskOnMouseDown(HOST_POINTER_EVENTS, 0);
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 45, 5, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 46, 5, 0));
	EXPECT_EQ(EventsOf(left), (Events { "down 5,5", "exited 45,5", "up 46,5" }));
	EXPECT_EQ(EventsOf(right), (Events { "entered 6,5" }));
}

TEST_F(InputFixture, TheMaskIsRefusedWhenNoButtonIsHeld)
{
	ASSERT_TRUE(window->Lock());
	EXPECT_NE(left->SetMouseEventMask(HOST_POINTER_EVENTS), HOST_OK);
	window->Unlock();
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, 45, 5, 0));
	EXPECT_TRUE(EventsOf(left).empty());
	EXPECT_EQ(EventsOf(right), (Events { "entered 5,5" }));
}

class ActivationView : public ProbeView {
public:
	using ProbeView::ProbeView;
	void WindowActivated(bool active) override { events.push_back(active ? "active" : "inactive"); }
};

TEST_F(InputFixture, LockingTheWindowFocusDefersDeactivationToTheRelease)
{
	for (uint32 options : { 0u, uint32(HOST_LOCK_WINDOW_FOCUS) }) {
		SCOPED_TRACE(options);
		ASSERT_TRUE(window->Lock());
		auto* watcher = new ActivationView(HostRect(70, 30, 79, 39), "watcher");
		window->AddChild(watcher);
		window->Unlock();
		HostMessage activated(HOST_WINDOW_ACTIVATED);
		activated.AddBool("active", true);
		window->PostAndWait(activated);
		AskOnMouseDown(HOST_POINTER_EVENTS, options);
		window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
		HostMessage deactivated(HOST_WINDOW_ACTIVATED);
		deactivated.AddBool("active", false);
		window->PostAndWait(deactivated);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(window->IsActive(), options != 0);
		Events expected = options != 0 ? Events { "active" } : Events { "active", "inactive" };
		EXPECT_EQ(watcher->events, expected);
		window->Unlock();
		window->PostAndWait(Mouse(HOST_MOUSE_UP, 5, 5, 0));
		ASSERT_TRUE(window->Lock());
		EXPECT_FALSE(window->IsActive());
		EXPECT_EQ(watcher->events, (Events { "active", "inactive" }));
		delete watcher;
		window->Unlock();
	}
}

TEST_F(InputFixture, KeysWhileTheMaskHoldsFollowItsKeyboardMaskAndFocusOption)
{
	struct Case {
		uint32 mask;
		uint32 options;
		bool focusGetsKey;
		bool maskViewGetsKey;
	};
	const Case cases[] = {
		{ HOST_POINTER_EVENTS, 0, true, false },
		{ HOST_POINTER_EVENTS, HOST_SUSPEND_VIEW_FOCUS, false, false },
		{ HOST_POINTER_EVENTS | HOST_KEYBOARD_EVENTS, 0, true, true },
		{ HOST_POINTER_EVENTS | HOST_KEYBOARD_EVENTS, HOST_SUSPEND_VIEW_FOCUS, false, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.mask << "/" << c.options);
		ASSERT_TRUE(window->Lock());
		right->MakeFocus();
		left->events.clear();
		right->events.clear();
		window->Unlock();
		AskOnMouseDown(c.mask, c.options);
		window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
		window->PostAndWait(Key(HOST_KEY_DOWN, 'x', 0));
		window->PostAndWait(Mouse(HOST_MOUSE_UP, 5, 5, 0));
		window->PostAndWait(Key(HOST_KEY_DOWN, 'y', 0)); // the mask has ended
		Events focus = c.focusGetsKey ? Events { "key x", "key y" } : Events { "key y" };
		Events masked = c.maskViewGetsKey ? Events { "down 5,5", "key x", "up 5,5" }
										  : Events { "down 5,5", "up 5,5" };
		EXPECT_EQ(EventsOf(right), focus);
		EXPECT_EQ(EventsOf(left), masked);
	}
}

TEST_F(InputFixture, WithoutPointerHistoryOnlyTheNewestMoveArrives)
{
	// Two moves kept apart by a key: with history both arrive, without it only the newer.
	struct Case {
		uint32 options;
		Events expected;
	};
	const Case cases[] = {
		{ 0, { "down 5,5", "exited 30,5", "outside 35,5" } },
		{ HOST_NO_POINTER_HISTORY, { "down 5,5", "exited 35,5" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.options);
		ASSERT_TRUE(window->Lock());
		left->events.clear();
		window->Unlock();
		AskOnMouseDown(HOST_POINTER_EVENTS, c.options);
		window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
		ASSERT_TRUE(window->Lock());
		window->PostInput(Mouse(HOST_MOUSE_MOVED, 30, 5, 1));
		window->PostInput(Key(HOST_KEY_DOWN, 'x', 0));
		window->PostInput(Mouse(HOST_MOUSE_MOVED, 35, 5, 1));
		window->Unlock();
		Settle(window);
		EXPECT_EQ(EventsOf(left), c.expected);
		window->PostAndWait(Mouse(HOST_MOUSE_UP, 35, 5, 0));
	}
}

// Skips every message it does not know, as a careless filter would.
class SkipUnknownFilter : public HostMessageFilter {
public:
	SkipUnknownFilter() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE) {}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		seen.push_back(message->what);
		return message->what == 'know' ? HOST_DISPATCH_MESSAGE : HOST_SKIP_MESSAGE;
	}
	std::vector<uint32> seen;
};

class PulseView : public HostView {
public:
	PulseView() : HostView(HostRect(0, 30, 5, 35), "pulse", HOST_FOLLOW_LEFT_TOP, HOST_PULSE_NEEDED | HOST_WILL_DRAW) {}
	void Pulse() override { pulses++; }
	void Draw(HostRect) override { draws++; }
	std::atomic<int> pulses { 0 };
	std::atomic<int> draws { 0 };
};

TEST_F(InputFixture, CommonFiltersNeverSeeTheWindowsOwnMessages)
{
	auto* filter = new SkipUnknownFilter;
	auto* view = new PulseView;
	ASSERT_TRUE(window->Lock());
	window->AddChild(view);
	window->AddCommonFilter(filter);
	window->SetPulseRate(10000);
	window->Unlock();
	// The sync marker of PostAndWait is the window's own too.
	EXPECT_EQ(window->PostAndWait(HostMessage('know'), 2000000), HOST_OK);
	for (int i = 0; i < 200 && view->pulses < 3; i++)
		snooze(10000);
	EXPECT_GE(view->pulses.load(), 3);
	// A redraw asked for by another thread.
	int drawsBefore = view->draws;
	ASSERT_TRUE(window->Lock());
	view->Invalidate();
	window->Unlock();
	for (int i = 0; i < 200 && view->draws == drawsBefore; i++)
		snooze(10000);
	EXPECT_GT(view->draws.load(), drawsBefore);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(filter->seen, std::vector<uint32> { 'know' });
	window->Unlock();
}

// Counts key-ups that reach the window's dispatch.
class KeyUpCounter : public HostMessageFilter {
public:
	KeyUpCounter() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE, HOST_KEY_UP) {}
	filter_result Filter(HostMessage*, HostHandler**) override
	{
		keyUps++;
		return HOST_DISPATCH_MESSAGE;
	}
	std::atomic<int> keyUps { 0 };
};

TEST_F(InputFixture, AFullQueueNeverLosesTheReleaseOfAPress)
{
	auto* counter = new KeyUpCounter;
	ASSERT_TRUE(window->Lock());
	window->AddCommonFilter(counter);
	window->Unlock();
	AskOnMouseDown(HOST_POINTER_EVENTS, 0);
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, 5, 5, 1));
	window->PostAndWait(Key(HOST_KEY_DOWN, 'x', 0));

	ASSERT_TRUE(window->Lock()); // the window is busy while its queue fills
	int32 filled = 0;
	while (window->PostMessage('fill') == HOST_OK)
		filled++;
	EXPECT_GT(filled, 0);
	EXPECT_NE(window->PostInput(Mouse(HOST_MOUSE_MOVED, 45, 5, 1)), HOST_OK); // a move may go
	EXPECT_EQ(window->PostInput(Mouse(HOST_MOUSE_UP, 46, 5, 0)), HOST_OK);
	EXPECT_EQ(window->PostInput(Key(HOST_KEY_UP, 'x', 0)), HOST_OK);
	// Releases of nothing held get no such favour, so the queue cannot grow without bound.
	EXPECT_NE(window->PostInput(Mouse(HOST_MOUSE_UP, 46, 5, 0)), HOST_OK);
	EXPECT_NE(window->PostInput(Key(HOST_KEY_UP, 'x', 0)), HOST_OK);
	window->Unlock();

	for (int i = 0; i < 500 && window->CountQueuedMessages() > 0; i++)
		snooze(10000);
	Settle(window);
	EXPECT_EQ(EventsOf(left), (Events { "down 5,5", "up 46,5" }));
	EXPECT_EQ(counter->keyUps.load(), 1);
}

// Records its detach hooks where the test can read them after the view is gone.
class DetachRecorder : public HostView {
public:
	DetachRecorder(const char* name, std::shared_ptr<Events> log)
		:
		HostView(HostRect(0, 0, 9, 9), name, HOST_FOLLOW_LEFT_TOP, 0),
		fLog(std::move(log))
	{
	}
	void DetachedFromWindow() override { fLog->push_back(std::string(Name()) + " detached"); }
	void AllDetached() override { fLog->push_back(std::string(Name()) + " all detached"); }

private:
	std::shared_ptr<Events> fLog;
};

TEST_F(InputFixture, DeletingAnAttachedViewRunsItsDetachHooks)
{
	auto log = std::make_shared<Events>();
	ASSERT_TRUE(window->Lock());
	auto* parent = new DetachRecorder("parent", log);
	parent->AddChild(new DetachRecorder("child", log));
	window->AddChild(parent);
	HostView* asBase = parent;
	delete asBase;
	EXPECT_EQ(window->FindView("parent"), nullptr);
	window->Unlock();
	EXPECT_EQ(*log, (Events { "parent detached", "child detached", "child all detached",
		"parent all detached" }));
	// A view never attached is simply deleted.
	log->clear();
	delete new DetachRecorder("loose", log);
	EXPECT_TRUE(log->empty());
}

} // namespace
