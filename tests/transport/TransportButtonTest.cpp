// The transport buttons pressed through the real window's event path: mouse, shortcut key or
// both, the repeat thread on a fake clock (exact times, no sleeps), and presses that end by
// deactivation, disabling, the button going away or the window closing.
// test-label: concurrency
#include <gtest/gtest.h>

#include "host/interface/HostInterfaceDefs.h"
#include "support/FakeTiming.h"
#include "support/TransportRow.h"

namespace {

using Codes = std::vector<uint32>;

class TransportButtonTest : public testing::Test {
protected:
	void SetUp() override
	{
		fTiming = std::make_shared<FakeTiming>();
		fWindow = new TransportRowWindow(fTiming);
		fWindow->Show();
		HostMessage activated(HOST_WINDOW_ACTIVATED);
		activated.AddBool("active", true);
		Post(activated);
	}

	void TearDown() override
	{
		fWindow->Quit();
		EXPECT_TRUE(NoRepeatThreadRuns());
	}

	void Post(const HostMessage& message) { ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK); }
	void Settle() { Post(HostMessage('nop_')); }
	void Down(HostView* view) { Post(MouseAt(HOST_MOUSE_DOWN, CentreOf(view), HOST_PRIMARY_MOUSE_BUTTON)); }
	void Up(HostView* view) { Post(MouseAt(HOST_MOUSE_UP, CentreOf(view), 0)); }
	HostPoint Outside() { return HostPoint(178, 38); }

	// The repeat thread's next sleep has begun: what it sent before is handled by the window.
	void AwaitSleep()
	{
		ASSERT_TRUE(fTiming->WaitForSleeps(++fSleeps));
		Settle();
	}
	// Advances the clock to the repeat thread's next send and waits until it sleeps again.
	void StepTo(bigtime_t advance)
	{
		fTiming->Advance(advance);
		AwaitSleep();
	}

	int32 ValueOf(TransportButton* button)
	{
		fWindow->Lock();
		int32 value = button->Value();
		fWindow->Unlock();
		return value;
	}

	std::shared_ptr<FakeTiming> fTiming;
	TransportRowWindow* fWindow { nullptr };
	int fSleeps { 0 };
};

TEST_F(TransportButtonTest, AClickShorterThanHalfASecondOnASkipButtonSendsNothing)
{
	Down(fWindow->fBack);
	EXPECT_EQ(ValueOf(fWindow->fBack), 1);
	AwaitSleep();
	fTiming->Advance(499999);
	Up(fWindow->fBack);
	EXPECT_EQ(ValueOf(fWindow->fBack), 0);
	fTiming->Advance(1000000);
	Settle();
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());
	EXPECT_TRUE(NoRepeatThreadRuns());
}

TEST_F(TransportButtonTest, HoldingForwardSendsAtHalfASecondThenEveryTenthAndStopsAtTheRelease)
{
	// Twice: the second press repeats exactly as the first.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		fWindow->ClearReceived();
		const bigtime_t start = fTiming->Now() - FakeTiming::kStart;
		Post(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW));
		AwaitSleep();
		StepTo(500000);
		for (int i = 0; i < 5; i++)
			StepTo(100000);
		fTiming->Advance(50000);  // 1.05 s
		Post(KeyOf(HOST_KEY_UP, HOST_RIGHT_ARROW));
		fTiming->Advance(1000000);
		EXPECT_TRUE(NoRepeatThreadRuns());
		Settle();
		std::vector<bigtime_t> times;
		for (const ReceivedMessage& message : fWindow->Received()) {
			EXPECT_EQ(Code(message.what), "frwd");
			times.push_back(message.when - start);
		}
		EXPECT_EQ(times, (std::vector<bigtime_t> { 500000, 600000, 700000, 800000, 900000, 1000000 }));
	}
}

TEST_F(TransportButtonTest, DraggingOutCancelsAndComingBackStartsANewPress)
{
	Down(fWindow->fForward);
	AwaitSleep();
	fTiming->Advance(300000);
	Post(MouseAt(HOST_MOUSE_MOVED, Outside(), HOST_PRIMARY_MOUSE_BUTTON));
	EXPECT_EQ(ValueOf(fWindow->fForward), 0);
	Post(MouseAt(HOST_MOUSE_MOVED, CentreOf(fWindow->fForward), HOST_PRIMARY_MOUSE_BUTTON));
	EXPECT_EQ(ValueOf(fWindow->fForward), 1);
	AwaitSleep();
	fTiming->Advance(499999);  // a new half-second delay, counted from the return
	Settle();
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());
	StepTo(1);
	Up(fWindow->fForward);
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'frwd' });

	// The stop button has no done message: a drag out and release outside sends nothing.
	Down(fWindow->fStop);
	Post(MouseAt(HOST_MOUSE_MOVED, Outside(), HOST_PRIMARY_MOUSE_BUTTON));
	EXPECT_EQ(ValueOf(fWindow->fStop), 0);
	Post(MouseAt(HOST_MOUSE_UP, Outside(), 0));
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'frwd' });
}

TEST_F(TransportButtonTest, KeyAndMouseTogetherMakeOnePressThatEndsWithTheLastHolder)
{
	struct Case {
		const char* name;
		bool releaseOutside;
	};
	for (Case c : { Case { "release inside", false }, Case { "release outside", true } }) {
		SCOPED_TRACE(c.name);
		fWindow->ClearReceived();
		Post(KeyOf(HOST_KEY_DOWN, '.'));
		Down(fWindow->fStop);
		if (c.releaseOutside) {
			Post(MouseAt(HOST_MOUSE_MOVED, Outside(), HOST_PRIMARY_MOUSE_BUTTON));
			EXPECT_EQ(ValueOf(fWindow->fStop), 1);  // the key still holds it
			Post(MouseAt(HOST_MOUSE_UP, Outside(), 0));
		} else {
			Up(fWindow->fStop);
		}
		EXPECT_EQ(ValueOf(fWindow->fStop), 1);
		EXPECT_TRUE(fWindow->ReceivedCodes().empty());
		Post(KeyOf(HOST_KEY_UP, '.'));
		EXPECT_EQ(ValueOf(fWindow->fStop), 0);
		EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'stop' });
	}
}

TEST_F(TransportButtonTest, AReleaseOutsideUnderTheKeyLeavesTheRepeatToTheKey)
{
	Post(KeyOf(HOST_KEY_DOWN, HOST_LEFT_ARROW));
	AwaitSleep();
	Down(fWindow->fBack);
	Post(MouseAt(HOST_MOUSE_UP, Outside(), 0));
	StepTo(500000);
	Post(KeyOf(HOST_KEY_UP, HOST_LEFT_ARROW));
	EXPECT_EQ(ValueOf(fWindow->fBack), 0);
	EXPECT_TRUE(NoRepeatThreadRuns());
	fTiming->Advance(1000000);
	Settle();
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'back' });
}

TEST_F(TransportButtonTest, DeactivationOrDisablingEndsAKeyPressAsCompleted)
{
	HostMessage deactivated(HOST_WINDOW_ACTIVATED);
	deactivated.AddBool("active", false);
	Post(KeyOf(HOST_KEY_DOWN, '.'));
	Post(deactivated);
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'stop' });
	Post(KeyOf(HOST_KEY_UP, '.'));  // the press is over already
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'stop' });

	fWindow->ClearReceived();
	Post(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW));
	AwaitSleep();
	StepTo(500000);
	fWindow->Lock();
	fWindow->fForward->SetEnabled(false);
	EXPECT_EQ(fWindow->fForward->Value(), 0);
	fWindow->Unlock();
	EXPECT_TRUE(NoRepeatThreadRuns());
	fTiming->Advance(1000000);
	Post(KeyOf(HOST_KEY_UP, HOST_RIGHT_ARROW));
	// Disabled: its key and a click do nothing.
	Post(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW));
	Down(fWindow->fForward);
	EXPECT_EQ(ValueOf(fWindow->fForward), 0);
	Up(fWindow->fForward);
	Post(KeyOf(HOST_KEY_UP, HOST_RIGHT_ARROW));
	EXPECT_EQ(fTiming->Starts(), 1);
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'frwd' });
}

// Records keys that get past the window's filters to the focus view.
class KeyProbe : public HostView {
public:
	KeyProbe() : HostView(HostRect(0, 30, 5, 35), "probe", HOST_FOLLOW_LEFT_TOP, 0) {}
	void KeyDown(const char* bytes, int32 length) override { keys.push_back(std::string(bytes, length)); }
	void KeyUp(const char* bytes, int32 length) override { ups.push_back(std::string(bytes, length)); }
	std::vector<std::string> keys;
	std::vector<std::string> ups;
};

// A key probe added to the window with the focus, where keys no shortcut takes arrive.
KeyProbe* AddFocusedKeyProbe(HostWindow* window)
{
	auto* probe = new KeyProbe;
	window->Lock();
	window->AddChild(probe);
	probe->MakeFocus();
	window->Unlock();
	return probe;
}

TEST_F(TransportButtonTest, ShortcutsNeedTheirExactModifiersAndSwallowTheirKeys)
{
	KeyProbe* probe = AddFocusedKeyProbe(fWindow);
	struct Case {
		const char* name;
		uint32 modifiers;
		bool presses;
	};
	const Case cases[] = {
		{ "plain", 0, true },
		{ "shift", HOST_SHIFT_KEY, false },
		{ "command", HOST_COMMAND_KEY, false },
		{ "control", HOST_CONTROL_KEY, false },
		{ "option", HOST_OPTION_KEY, false },
		{ "menu", HOST_MENU_KEY, false },
		{ "caps lock", HOST_CAPS_LOCK, true },
		{ "num and scroll lock", HOST_NUM_LOCK | HOST_SCROLL_LOCK, true },
		{ "left-shift bit alone", HOST_LEFT_SHIFT_KEY, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fWindow->ClearReceived();
		fWindow->Lock();
		probe->keys.clear();
		fWindow->Unlock();
		Post(KeyOf(HOST_KEY_DOWN, '.', c.modifiers));
		Post(KeyOf(HOST_KEY_UP, '.', c.modifiers));
		EXPECT_EQ(fWindow->ReceivedCodes(), c.presses ? Codes { 'stop' } : Codes {});
		fWindow->Lock();
		EXPECT_EQ(probe->keys.size(), c.presses ? 0u : 1u);
		fWindow->Unlock();
	}
	// A key message missing a field passes through untouched.
	fWindow->ClearReceived();
	HostMessage partial(HOST_KEY_DOWN);
	partial.AddInt32("modifiers", 0);
	partial.AddInt32("raw_char", '.');
	partial.AddInt8("byte", '.');
	Post(partial);
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());
	EXPECT_EQ(ValueOf(fWindow->fStop), 0);
}

// A modifier pressed while the key is held must not keep the press (and its repeat) alive: the
// key's release ends it whatever is held then, and is swallowed. A key-up for a key that holds
// no press still needs the exact modifiers.
TEST_F(TransportButtonTest, ReleasingTheKeyWithAnotherModifierHeldEndsThePress)
{
	KeyProbe* probe = AddFocusedKeyProbe(fWindow);
	struct Case {
		const char* name;
		uint32 downModifiers;
		uint32 upModifiers;
		bool presses;
		bool upReachesView;
	};
	const Case cases[] = {
		{ "shift pressed while held", 0, HOST_SHIFT_KEY, true, false },
		{ "command pressed while held", 0, HOST_COMMAND_KEY, true, false },
		{ "control and option pressed while held", 0, HOST_CONTROL_KEY | HOST_OPTION_KEY, true,
			false },
		{ "caps lock turned on while held", 0, HOST_CAPS_LOCK, true, false },
		{ "same modifiers", 0, 0, true, false },
		{ "shift held throughout", HOST_SHIFT_KEY, HOST_SHIFT_KEY, false, true },
		// The plain key's release, as after any key-down the filter did not take: swallowed.
		{ "shift let go before the key", HOST_SHIFT_KEY, 0, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fWindow->ClearReceived();
		fWindow->Lock();
		probe->keys.clear();
		probe->ups.clear();
		fWindow->Unlock();
		Post(KeyOf(HOST_KEY_DOWN, HOST_LEFT_ARROW, c.downModifiers));
		if (c.presses) {
			AwaitSleep();
			StepTo(500000);
		}
		Post(KeyOf(HOST_KEY_UP, HOST_LEFT_ARROW, c.upModifiers));
		EXPECT_EQ(ValueOf(fWindow->fBack), 0);
		EXPECT_TRUE(NoRepeatThreadRuns());
		fTiming->Advance(1000000);
		Settle();
		EXPECT_EQ(fWindow->ReceivedCodes(), c.presses ? Codes { 'back' } : Codes {});
		fWindow->Lock();
		EXPECT_EQ(probe->keys.size(), c.presses ? 0u : 1u);
		EXPECT_EQ(probe->ups.size(), c.upReachesView ? 1u : 0u);
		fWindow->Unlock();
	}
}

TEST_F(TransportButtonTest, EachKeyReachesItsOwnButtonAndAutoRepeatIsSwallowed)
{
	Post(KeyOf(HOST_KEY_UP, '.'));  // a key-up with no key-down
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
	fWindow->Lock();
	EXPECT_EQ(fWindow->fPlay->Value(), 1);
	EXPECT_EQ(fWindow->fStop->Value(), 0);
	EXPECT_EQ(fWindow->fBack->Value(), 0);
	EXPECT_EQ(fWindow->fForward->Value(), 0);
	fWindow->Unlock();
	// A flood of auto-repeats while the key is held sends nothing.
	for (int i = 0; i < 300; i++)
		fWindow->PostInput(KeyOf(HOST_KEY_DOWN, HOST_SPACE, 0, true));
	Settle();
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());
	Post(KeyOf(HOST_KEY_UP, HOST_SPACE));
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'play' });
}

TEST_F(TransportButtonTest, APressSendsStartRepeatsOwnAndDoneInOrder)
{
	auto* button = new TransportButton(HostRect(4, 30, 43, 39), "bt:custom", nullptr, nullptr,
		nullptr, new HostMessage('own '), new HostMessage('strt'), new HostMessage('rpt '),
		new HostMessage('done'), 100000, 'c', 0, HOST_FOLLOW_LEFT_TOP);
	button->SetTiming(fTiming);
	fWindow->Lock();
	fWindow->AddChild(button);
	fWindow->Unlock();
	Down(button);
	AwaitSleep();
	StepTo(500000);
	Up(button);
	EXPECT_EQ(fWindow->ReceivedCodes(), (Codes { 'strt', 'rpt ', 'own ', 'done' }));

	// Cancelled: the start and done messages only.
	fWindow->ClearReceived();
	Down(button);
	Post(MouseAt(HOST_MOUSE_UP, Outside(), 0));
	EXPECT_EQ(fWindow->ReceivedCodes(), (Codes { 'strt', 'done' }));

	// A repeat thread that cannot start: the press goes on without repeats.
	fWindow->ClearReceived();
	fTiming->SetStartsFail(true);
	Post(KeyOf(HOST_KEY_DOWN, 'c'));
	fTiming->Advance(2000000);
	Post(KeyOf(HOST_KEY_UP, 'c'));
	EXPECT_EQ(fWindow->ReceivedCodes(), (Codes { 'strt', 'own ', 'done' }));
}

TEST_F(TransportButtonTest, AButtonDeletedOrDetachedDuringAPressStopsItsRepeat)
{
	// Deleted while its repeat thread sleeps.
	Post(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW));
	AwaitSleep();
	fWindow->Lock();
	delete fWindow->fForward;
	fWindow->fForward = nullptr;
	fWindow->Unlock();
	EXPECT_TRUE(NoRepeatThreadRuns());
	fTiming->Advance(2000000);
	Post(KeyOf(HOST_KEY_UP, HOST_RIGHT_ARROW));  // its filter went with it
	EXPECT_TRUE(fWindow->ReceivedCodes().empty());

	// Detached during a press, then attached again: a new filter serves its key.
	Post(KeyOf(HOST_KEY_DOWN, HOST_LEFT_ARROW));
	AwaitSleep();
	fWindow->Lock();
	fWindow->fPanel->RemoveChild(fWindow->fBack);
	EXPECT_EQ(fWindow->CountCommonFilters(), 2);
	fWindow->Unlock();
	EXPECT_TRUE(NoRepeatThreadRuns());
	Post(KeyOf(HOST_KEY_UP, HOST_LEFT_ARROW));
	fWindow->Lock();
	fWindow->fPanel->AddChild(fWindow->fBack);
	EXPECT_EQ(fWindow->CountCommonFilters(), 3);
	fWindow->Unlock();
	Post(KeyOf(HOST_KEY_DOWN, HOST_LEFT_ARROW));
	AwaitSleep();
	StepTo(500000);
	Post(KeyOf(HOST_KEY_UP, HOST_LEFT_ARROW));
	EXPECT_EQ(fWindow->ReceivedCodes(), Codes { 'back' });
}

TEST(TransportButtonWindowTest, AWindowClosingDuringAPressLeavesNoRepeatThread)
{
	for (bool realClock : { false, true }) {
		SCOPED_TRACE(realClock);
		auto timing = std::make_shared<FakeTiming>();
		auto* window = new TransportRowWindow(timing);
		if (realClock) {
			window->Lock();
			window->fForward->SetTiming(std::make_shared<ButtonTiming>());
			window->Unlock();
		}
		window->Show();
		ASSERT_EQ(window->PostAndWait(KeyOf(HOST_KEY_DOWN, HOST_RIGHT_ARROW)), HOST_OK);
		if (!realClock) {
			ASSERT_TRUE(timing->WaitForSleeps(1));
		}
		EXPECT_GE(find_thread("ButtonRepeatingThread"), 0);
		window->Quit();  // the thread sleeps in its first half second
		EXPECT_TRUE(NoRepeatThreadRuns());
	}
}

}  // namespace
