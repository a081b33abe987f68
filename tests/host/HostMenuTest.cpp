// Menus on the headless back end: a window with a menu bar and a menu field, driven by the
// pointer and the keyboard as a user would, through the owner window and the menus' own
// pop-up windows.
// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostMessageFilter.h"
#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuField.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostPopUpMenu.h"
#include "host/interface/HostSeparatorItem.h"
#include "host/interface/HostScreen.h"
#include "host/kernel/HostKernel.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// A window that records the commands it receives and when its menus begin.
class MenuWindow : public HostWindow {
public:
	// Frame from (100, 100) to (399, 299), titled, with no flags.
	MenuWindow()
		:
		HostWindow(HostRect(100, 100, 399, 299), "menus", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}

	void MessageReceived(HostMessage* message) override
	{
		// Returning before the lock keeps these messages out of the log.
		if (message->what == 'nop_')
			return; // the tests' own settling
		std::lock_guard lock(fLock);
		// Each entry is the command's four characters, then a space and the label when the message
		// carries one, such as RRC_ first.mid.
		std::string entry = Code(message->what);
		if (const char* label = nullptr; message->FindString("label", &label) == HOST_OK)
			entry += std::string(" ") + label;
		fLog.push_back(entry);
	}

	void MenusBeginning() override
	{
		std::lock_guard lock(fLock);
		// Nothing may show yet when the hook runs.
		bool shown = fileMenu != nullptr && fileMenu->Window() != nullptr;
		fLog.push_back(shown ? "begin (menu already shown)" : "begin");
		// onBeginning runs with fLock held and can change the menus before they show.
		if (onBeginning)
			onBeginning();
	}

	void MenusEnded() override
	{
		std::lock_guard lock(fLock);
		fLog.push_back("ended");
	}

	std::vector<std::string> Log()
	{
		std::lock_guard lock(fLock);
		return fLog;
	}
	void ClearLog()
	{
		std::lock_guard lock(fLock);
		fLog.clear();
	}

	// Unpacks the 32-bit command high byte first, so a command written 'NEXT' yields the string
	// NEXT.
	static std::string Code(uint32 what)
	{
		return { char(what >> 24), char(what >> 16), char(what >> 8), char(what) };
	}

	HostMenu* fileMenu { nullptr };
	std::function<void()> onBeginning;

private:
	std::recursive_mutex fLock;
	std::vector<std::string> fLog;
};

// Builds a heap message for a menu item; the label field lets the log tell apart items that share
// a command.
HostMessage* Command(uint32 what, const char* label = nullptr)
{
	auto* message = new HostMessage(what);
	if (label != nullptr)
		message->AddString("label", label);
	return message;
}

class MenuTest : public testing::Test {
protected:
	void SetUp() override
	{
		// File's items by index: 0 Open…, which holds a submenu and its own 'OPEN' message, 1
		// Previous song, 2 Next song, 3 a separator, 4 Quit; the bar holds File at 0 and Edit at
		// 1, and Edit holds Copy.
		window = new MenuWindow();
		bar = new HostMenuBar(window->Bounds(), "menubar");
		window->AddChild(bar);
		file = new HostMenu("File");
		window->fileMenu = file;
		openMenu = new HostMenu("Open…");
		openMenu->AddItem(new HostMenuItem("first.mid", Command('RRC_', "first.mid")));
		file->AddItem(new HostMenuItem(openMenu, Command('OPEN')));
		// The shortcut is set through the submenu's superitem, the item added just before.
		openMenu->Superitem()->SetShortcut('O', 0);
		file->AddItem(new HostMenuItem("Previous song", Command('PREV'), HOST_UP_ARROW));
		file->AddItem(new HostMenuItem("Next song", Command('NEXT'), HOST_DOWN_ARROW));
		file->AddSeparatorItem();
		file->AddItem(new HostMenuItem("Quit", Command('QUIT'), 'Q'));
		bar->AddItem(file);
		edit = new HostMenu("Edit");
		edit->AddItem(new HostMenuItem("Copy", Command('COPY'), 'C'));
		bar->AddItem(edit);
		window->Show();
		Settle(window);
	}

	void TearDown() override { Close(window); }

	// Where an item of an open menu lies on the screen, and in the owner's coordinates.
	HostPoint ItemOnScreen(HostMenu* menu, int32 index)
	{
		window->Lock();
		HostWindow* shown = menu->Window();
		HostRect frame = menu->ItemAt(index)->Frame();
		// Aims 20 pixels right of the item's left edge at its vertical middle and converts that to
		// the screen, or gives (-1, -1) when the menu has no window; the owner's lock is held
		// while the menu is read.
		HostPoint where = shown != nullptr ? menu->ConvertToScreen(HostPoint(frame.left + 20, (frame.top + frame.bottom) / 2)) : HostPoint(-1, -1);
		window->Unlock();
		return where;
	}
	// A screen point less the owner's left-top gives owner coordinates.
	HostPoint InOwner(HostPoint screen) { return screen - window->Frame().LeftTop(); }
	// A point 5 pixels inside the left-top of a bar item's frame.
	HostPoint TitleOf(int32 index)
	{
		window->Lock();
		HostRect frame = bar->ItemAt(index)->Frame();
		window->Unlock();
		return HostPoint(frame.left + 5, frame.top + 5);
	}
	// The pop-up window that shows the menu, or null.
	HostWindow* Shown(HostMenu* menu)
	{
		window->Lock();
		HostWindow* shown = menu->Window();
		window->Unlock();
		return shown;
	}
	// Posts a move, a press and a release at one point; when the target is a pop-up window the
	// owner is settled too, as the pop-up relays the input to it.
	void Click(HostWindow* target, HostPoint where)
	{
		target->PostInput(Mouse(HOST_MOUSE_MOVED, where.x, where.y, 0));
		target->PostInput(Mouse(HOST_MOUSE_DOWN, where.x, where.y, HOST_PRIMARY_MOUSE_BUTTON));
		target->PostInput(Mouse(HOST_MOUSE_UP, where.x, where.y, 0));
		Settle(target);
		if (target != window)
			Settle(window);
	}
	// A click at a screen point, through the pop-up window under it (as the desktop sends it).
	void ClickOnScreen(HostMenu* menu, HostPoint screen)
	{
		HostWindow* shown = Shown(menu);
		ASSERT_NE(shown, nullptr);
		// The screen point is turned into the pop-up window's coordinates before clicking.
		Click(shown, screen - shown->Frame().LeftTop());
	}
	// A key down and its key up with the same modifiers.
	void Press(HostWindow* target, int32 key, uint32 modifiers = 0)
	{
		target->PostInput(Key(HOST_KEY_DOWN, key, modifiers));
		target->PostInput(Key(HOST_KEY_UP, key, modifiers));
		Settle(target);
	}

	MenuWindow* window { nullptr };
	HostMenuBar* bar { nullptr };
	HostMenu* file { nullptr };
	HostMenu* edit { nullptr };
	HostMenu* openMenu { nullptr };
};

TEST_F(MenuTest, ClickOpensTheMenuAfterMenusBeginningAndAClickChoosesAnItem)
{
	// Two rounds show the menu opens again after an item was chosen.
	for (int round = 0; round < 2; round++) {
		window->ClearLog();
		Click(window, TitleOf(0));
		ASSERT_NE(Shown(file), nullptr) << "round " << round;
		EXPECT_FALSE(Shown(file)->IsHidden());
		// Only begin is logged while the menu is open; ended comes before the chosen command.
		EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin" }));
		ClickOnScreen(file, ItemOnScreen(file, 2));
		EXPECT_EQ(Shown(file), nullptr);
		EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "NEXT" }));
	}
}

TEST_F(MenuTest, DraggingFromTheTitleAndReleasingOnAnItemChoosesIt)
{
	HostPoint title = TitleOf(0);
	// A press on the title without a release, so the menu opens in a drag.
	window->PostInput(Mouse(HOST_MOUSE_DOWN, title.x, title.y, HOST_PRIMARY_MOUSE_BUTTON));
	Settle(window);
	// The item's screen point is turned into owner coordinates, as the whole drag is posted to the
	// owner window.
	HostPoint item = InOwner(ItemOnScreen(file, 1));
	window->PostInput(Mouse(HOST_MOUSE_MOVED, item.x, item.y, HOST_PRIMARY_MOUSE_BUTTON));
	window->PostInput(Mouse(HOST_MOUSE_UP, item.x, item.y, 0));
	Settle(window);
	EXPECT_EQ(Shown(file), nullptr);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "PREV" }));
}

TEST_F(MenuTest, ReleasingOffTheMenusAfterADragClosesThemAndSendsNothing)
{
	HostPoint title = TitleOf(0);
	window->PostInput(Mouse(HOST_MOUSE_DOWN, title.x, title.y, HOST_PRIMARY_MOUSE_BUTTON));
	// The release lands at owner point (250, 150), on no item, so nothing is chosen.
	window->PostInput(Mouse(HOST_MOUSE_MOVED, 250, 150, HOST_PRIMARY_MOUSE_BUTTON));
	window->PostInput(Mouse(HOST_MOUSE_UP, 250, 150, 0));
	Settle(window);
	EXPECT_EQ(Shown(file), nullptr);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended" }));
}

TEST_F(MenuTest, AClickOutsideClosesTheMenusAndReachesNoView)
{
	// The probe covers owner points 10..200 by 100..180, so (50, 150) falls on it.
	auto* probe = new ProbeView(HostRect(10, 100, 200, 180));
	window->Lock();
	window->AddChild(probe);
	window->Unlock();
	Click(window, TitleOf(0));
	ASSERT_NE(Shown(file), nullptr);
	// The click that closes the menus must not also reach the probe as a down or up.
	Click(window, HostPoint(50, 150));
	EXPECT_EQ(Shown(file), nullptr);
	window->Lock();
	std::vector<std::string> events = probe->events;
	window->Unlock();
	// rfind with position 0 is a starts-with test, so no event may begin with down or up.
	for (const std::string& event : events)
		EXPECT_TRUE(event.rfind("down", 0) != 0 && event.rfind("up", 0) != 0) << event;
	// The next click is the view's again.
	Click(window, HostPoint(50, 150));
	window->Lock();
	// The probe gets the press at (50 - 10, 150 - 100), that is 40,50 in its own coordinates.
	EXPECT_NE(std::find(probe->events.begin(), probe->events.end(), "down 40,50"), probe->events.end());
	window->Unlock();
}

TEST_F(MenuTest, KeysMoveThroughItemsSkippingSeparatorsAndDisabledOnes)
{
	window->Lock();
	// Item 2 is disabled here and item 3 is the separator.
	file->ItemAt(2)->SetEnabled(false); // "Next song"
	window->Unlock();
	Click(window, TitleOf(0));
	// Down from nothing: "Open…"; then "Previous song"; then past the disabled item and the
	// separator to "Quit"; then round to the top again.
	Press(window, HOST_DOWN_ARROW);
	Press(window, HOST_DOWN_ARROW);
	Press(window, HOST_DOWN_ARROW);
	window->Lock();
	EXPECT_EQ(file->SelectedIndex(), 4);
	window->Unlock();
	// From Quit, Down wraps to the first item; Up then wraps back to Quit and Enter chooses it.
	Press(window, HOST_DOWN_ARROW);
	window->Lock();
	EXPECT_EQ(file->SelectedIndex(), 0);
	window->Unlock();
	Press(window, HOST_UP_ARROW);
	Press(window, HOST_ENTER);
	EXPECT_EQ(Shown(file), nullptr);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "QUIT" }));
}

TEST_F(MenuTest, EscapeClosesAndRightAndLeftMoveAlongTheBarAndIntoSubmenus)
{
	Click(window, TitleOf(0));
	Press(window, HOST_DOWN_ARROW); // "Open…", which holds a submenu
	// Right on an item holding a submenu opens that submenu.
	Press(window, HOST_RIGHT_ARROW);
	ASSERT_NE(Shown(openMenu), nullptr);
	// Left closes only the submenu; File stays open.
	Press(window, HOST_LEFT_ARROW);
	EXPECT_EQ(Shown(openMenu), nullptr);
	ASSERT_NE(Shown(file), nullptr);
	Press(window, HOST_DOWN_ARROW); // "Previous song": no submenu, so Right goes to "Edit"
	Press(window, HOST_RIGHT_ARROW);
	EXPECT_EQ(Shown(file), nullptr);
	ASSERT_NE(Shown(edit), nullptr);
	// Escape closes everything, and no command was sent along the way.
	Press(window, HOST_ESCAPE);
	EXPECT_EQ(Shown(edit), nullptr);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended" }));
}

// A window's common filter that swallows every key and click it sees (as a button's shortcut
// key filter swallows its key) and every message it does not know, counting what it swallows.
class SwallowingFilter : public HostMessageFilter {
public:
	SwallowingFilter() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE) {}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		switch (message->what) {
			case 'nop_':
			case 'NEXT':
				return HOST_DISPATCH_MESSAGE;
			default:
				seen++;
				return HOST_SKIP_MESSAGE;
		}
	}
	std::atomic<int> seen { 0 };
};

TEST_F(MenuTest, OpenMenusTakeTheirKeysAndClicksBeforeTheWindowsFilters)
{
	Click(window, TitleOf(0));
	ASSERT_NE(Shown(file), nullptr);
	auto* filter = new SwallowingFilter;
	window->Lock();
	// The filter is added only after the menu is open.
	window->AddCommonFilter(filter);
	window->Unlock();
	Press(window, HOST_DOWN_ARROW); // "Open…"
	Press(window, HOST_RIGHT_ARROW);
	ASSERT_NE(Shown(openMenu), nullptr);
	Press(window, HOST_LEFT_ARROW);
	EXPECT_EQ(Shown(openMenu), nullptr);
	// A click in the menu's own window reaches the owner relayed, past the filter too.
	ClickOnScreen(file, ItemOnScreen(file, 2));
	EXPECT_EQ(Shown(file), nullptr);
	// None of the arrow keys or the relayed click reached the filter, yet NEXT was still sent.
	EXPECT_EQ(filter->seen.load(), 0);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "NEXT" }));
	// With the menus closed the window's filters see its input again.
	Press(window, ' ');
	// The space key's down and up were both swallowed, hence 2.
	EXPECT_EQ(filter->seen.load(), 2);
	window->Lock();
	window->RemoveCommonFilter(filter);
	window->Unlock();
	// The filter is removed under the lock before it is deleted.
	delete filter;
}

// A shortcut key's filter, as a transport button installs one: it swallows its key's key-downs
// and key-ups, counting them.
class ShortcutFilter : public HostMessageFilter {
public:
	explicit ShortcutFilter(int32 key) : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE), fKey(key) {}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		// Anything but a key down or key up whose raw_char equals fKey passes through.
		if ((message->what != HOST_KEY_DOWN && message->what != HOST_KEY_UP) || message->GetInt32("raw_char", 0) != fKey)
			return HOST_DISPATCH_MESSAGE;
		(message->what == HOST_KEY_DOWN ? downs : ups)++;
		return HOST_SKIP_MESSAGE;
	}
	std::atomic<int> downs { 0 };
	std::atomic<int> ups { 0 };

private:
	int32 fKey;
};

TEST_F(MenuTest, AKeyHeldSinceBeforeTheMenusOpenedIsLetGoPastThem)
{
	auto* filter = new ShortcutFilter(HOST_LEFT_ARROW);
	window->Lock();
	window->AddCommonFilter(filter);
	window->Unlock();
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		// Counts are reset each round, as the filter lives across both.
		filter->downs = 0;
		filter->ups = 0;
		// Held before the menu opens: its repeats and its release stay the filter's.
		window->PostInput(Key(HOST_KEY_DOWN, HOST_LEFT_ARROW, 0));
		Click(window, TitleOf(0));
		ASSERT_NE(Shown(file), nullptr);
		window->PostInput(Key(HOST_KEY_DOWN, HOST_LEFT_ARROW, 0));	// auto-repeat
		window->PostInput(Key(HOST_KEY_UP, HOST_LEFT_ARROW, 0));
		Settle(window);
		// The down posted before the menu opened, its repeat and the release all went to the
		// filter, so the menus never acted on Left.
		EXPECT_EQ(filter->downs.load(), 2);
		EXPECT_EQ(filter->ups.load(), 1);
		EXPECT_NE(Shown(file), nullptr) << "the menus never saw the key";
		// Pressed while the menu is open, it is the menus': Left moves along the bar.
		Press(window, HOST_LEFT_ARROW);
		// A fresh press while the menus are open bypasses the filter: the counts stay at 2 and 1.
		EXPECT_EQ(filter->downs.load(), 2);
		EXPECT_EQ(filter->ups.load(), 1);
		EXPECT_EQ(Shown(file), nullptr);
		ASSERT_NE(Shown(edit), nullptr);
		// Escape closes Edit so the next round starts with no menu open.
		Press(window, HOST_ESCAPE);
		EXPECT_EQ(Shown(edit), nullptr);
	}
	window->Lock();
	window->RemoveCommonFilter(filter);
	window->Unlock();
	delete filter;
}

TEST_F(MenuTest, HoveringAnItemOpensItsSubmenuWhoseItemSendsToItsTarget)
{
	HostLooper* target = new HostLooper("target");
	std::atomic<int> got { 0 };
	// Counts 'RRC_' messages on a separate looper, to show the submenu item's message goes to the
	// set target and not to the owner.
	struct Counter : HostHandler {
		std::atomic<int>* got;
		void MessageReceived(HostMessage* message) override
		{
			if (message->what == 'RRC_')
				(*got)++;
		}
	} counter;
	counter.got = &got;
	target->AddHandler(&counter);
	target->Run();
	window->Lock();
	// Aims the submenu's items at the counter through its looper.
	openMenu->SetTargetForItems(HostMessenger(&counter, target));
	window->Unlock();

	Click(window, TitleOf(0));
	HostPoint open = ItemOnScreen(file, 0);
	HostWindow* shown = Shown(file);
	// A move with no button over Open…, in the pop-up window's coordinates, is a hover.
	shown->PostInput(Mouse(HOST_MOUSE_MOVED, open.x - shown->Frame().left, open.y - shown->Frame().top, 0));
	Settle(shown);
	Settle(window);
	// Hovering alone opens the submenu.
	ASSERT_NE(Shown(openMenu), nullptr);
	ClickOnScreen(openMenu, ItemOnScreen(openMenu, 0));
	EXPECT_EQ(Shown(openMenu), nullptr);
	EXPECT_EQ(Shown(file), nullptr);
	// Delivery to the other looper is polled for up to 2000 sleeps of 1000.
	for (int i = 0; i < 2000 && got.load() == 0; i++)
		snooze(1000);
	// The handler is removed under the target's lock before Quit, since counter lives on this
	// stack.
	target->Lock();
	target->RemoveHandler(&counter);
	target->Quit();
	EXPECT_EQ(got.load(), 1);
}

TEST_F(MenuTest, AnItemWithASubmenuAndAMessageOfItsOwnIsChosenByAClick)
{
	Click(window, TitleOf(0));
	// Clicking Open… itself chooses it: the item holding the submenu sends its own OPEN message.
	ClickOnScreen(file, ItemOnScreen(file, 0));
	EXPECT_EQ(Shown(file), nullptr);
	EXPECT_EQ(Shown(openMenu), nullptr);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "OPEN" }));
}

TEST_F(MenuTest, MenusBeginningRebuildsASubmenuBeforeItShows)
{
	int generation = 0;
	// Each call rebuilds the submenu with as many items as there have been calls, so round n shows
	// n items, the first labelled song n.0.
	window->onBeginning = [&] {
		generation++;
		openMenu->RemoveItems(0, openMenu->CountItems(), true);
		for (int i = 0; i < generation; i++) {
			std::string label = "song " + std::to_string(generation) + "." + std::to_string(i);
			openMenu->AddItem(new HostMenuItem(label.c_str(), Command('RRC_', label.c_str())));
		}
	};
	for (int round = 1; round <= 2; round++) {
		Click(window, TitleOf(0));
		Press(window, HOST_DOWN_ARROW);
		Press(window, HOST_RIGHT_ARROW);
		window->Lock();
		// The rebuilt submenu opens with its first item selected; Enter chooses it, so round 2
		// sends song 2.0.
		ASSERT_EQ(openMenu->CountItems(), round);
		EXPECT_EQ(openMenu->SelectedIndex(), 0);
		window->Unlock();
		Press(window, HOST_ENTER);
	}
	std::vector<std::string> log = window->Log();
	EXPECT_NE(std::find(log.begin(), log.end(), "RRC_ song 2.0"), log.end());
}

TEST_F(MenuTest, ShortcutsOfClosedMenusChooseEnabledItemsOnly)
{
	struct Case {
		int32 key;
		uint32 modifiers;
		const char* expected; // null: nothing is sent
	};
	// Shortcuts act with every menu closed; a miss leaves the log empty, with no begin or ended
	// either.
	const Case cases[] = {
		{ 'o', HOST_COMMAND_KEY, "OPEN" },                  // an item that also holds a submenu
		{ 'O', HOST_COMMAND_KEY, "OPEN" },                  // either case
		{ HOST_DOWN_ARROW, HOST_COMMAND_KEY, "NEXT" },
		{ 'q', HOST_COMMAND_KEY | HOST_SHIFT_KEY, nullptr }, // a modifier the item lacks
		{ 'q', 0, nullptr },                                 // no command key
		{ 'c', HOST_COMMAND_KEY, "COPY" },                   // another menu of the bar
	};
	for (const Case& c : cases) {
		window->ClearLog();
		Press(window, c.key, c.modifiers);
		std::vector<std::string> log = window->Log();
		bool sent = c.expected != nullptr && std::find(log.begin(), log.end(), c.expected) != log.end();
		EXPECT_EQ(sent, c.expected != nullptr) << c.key;
		if (c.expected == nullptr) {
			EXPECT_EQ(log.size(), 0u);
		}
	}
	// A disabled item's key sends nothing, unless MenusBeginning enables it first.
	window->Lock();
	file->ItemAt(1)->SetEnabled(false);
	window->Unlock();
	window->ClearLog();
	// With the item disabled, the shortcut still brings MenusBeginning and MenusEnded but sends no
	// PREV.
	Press(window, HOST_UP_ARROW, HOST_COMMAND_KEY);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended" }));
	// Enabling the item from the hook is enough for the same shortcut to send PREV.
	window->onBeginning = [&] { file->ItemAt(1)->SetEnabled(true); };
	window->ClearLog();
	Press(window, HOST_UP_ARROW, HOST_COMMAND_KEY);
	EXPECT_EQ(window->Log(), std::vector<std::string>({ "begin", "ended", "PREV" }));
}

TEST_F(MenuTest, AMenuOfFiveHundredItemsFitsTheScreenAndScrollsToTheChosenItem)
{
	window->Lock();
	// Edit now holds Copy at 0 and item 0 to item 499 at indexes 1 to 500.
	for (int i = 0; i < 500; i++) {
		std::string label = "item " + std::to_string(i);
		edit->AddItem(new HostMenuItem(label.c_str(), Command('ITEM', label.c_str())));
	}
	window->Unlock();
	Click(window, TitleOf(1));
	HostWindow* shown = Shown(edit);
	ASSERT_NE(shown, nullptr);
	// The pop-up window is no taller than the screen, so the menu has to scroll.
	EXPECT_LE(shown->Frame().Height(), HostScreen().Frame().Height());
	Press(window, HOST_UP_ARROW); // from nothing up: the last item
	window->Lock();
	// Up with no selection selects the last item, index 500.
	EXPECT_EQ(edit->SelectedIndex(), 500);
	HostRect last = edit->ItemAt(500)->Frame();
	EXPECT_TRUE(edit->Bounds().Contains(last)) << "the last item is scrolled into view";
	window->Unlock();
	// Its pixels are drawn: the selected row's colour shows at the window's bottom.
	Settle(shown);
	// The sample point is 5 pixels in and 4 above the window's bottom edge.
	HostColor bottom = shown->PixelAt(5, static_cast<int32>(shown->Frame().Height()) - 4);
	EXPECT_EQ(Rgb(bottom), "60,100,170");
	Press(window, HOST_ENTER);
	// Index 500 holds item 499, as Copy sits at index 0.
	EXPECT_EQ(window->Log().back(), "ITEM item 499");
}

// A menu field on a radio pop-up menu, as the player's reverb choice.
class MenuFieldTest : public MenuTest {
protected:
	void SetUp() override
	{
		MenuTest::SetUp();
		popUp = new HostPopUpMenu("m:reverb");
		const char* names[] = { "None", "Closet", "Garage", "Lab" };
		for (int i = 0; i < 4; i++) {
			// Each item sends 'rvrb' with parameter 1 to 4, for None to Lab.
			auto* message = Command('rvrb');
			message->AddInt32("parameter", i + 1);
			popUp->AddItem(new HostMenuItem(names[i], message));
		}
		field = new HostMenuField(HostRect(10, 60, 200, 80), "mf:reverb", "Reverb", popUp);
		window->Lock();
		// Lab, index 3, starts marked, so the field first shows Lab.
		popUp->ItemAt(3)->SetMarked(true);
		window->AddChild(field);
		field->ResizeToPreferred();
		field->SetDivider(44);
		window->Unlock();
		Settle(window);
	}
	std::string FieldLabel()
	{
		window->Lock();
		std::string label = field->MenuItem()->Label();
		window->Unlock();
		return label;
	}

	HostPopUpMenu* popUp { nullptr };
	HostMenuField* field { nullptr };
};

TEST_F(MenuFieldTest, ChoosingAnItemMarksItAloneAndTheFieldShowsIt)
{
	EXPECT_EQ(FieldLabel(), "Lab");
	for (int32 choice : { 1, 2 }) {
		Click(window, HostPoint(60, 70));
		HostWindow* shown = Shown(popUp);
		ASSERT_NE(shown, nullptr);
		window->Lock();
		// It opens on the current choice, and does not call MenusBeginning.
		EXPECT_EQ(popUp->SelectedIndex(), popUp->FindMarkedIndex());
		window->Unlock();
		// Choices 1 then 2 move the mark from Lab to Closet, then to Garage.
		ClickOnScreen(popUp, ItemOnScreen(popUp, choice));
		window->Lock();
		EXPECT_EQ(popUp->FindMarkedIndex(), choice);
		int marked = 0;
		for (int32 i = 0; i < popUp->CountItems(); i++)
			marked += popUp->ItemAt(i)->IsMarked() ? 1 : 0;
		EXPECT_EQ(marked, 1);
		window->Unlock();
		EXPECT_EQ(FieldLabel(), popUp->ItemAt(choice)->Label());
	}
	std::vector<std::string> log = window->Log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "rvrb"), 2);
	// Two choices sent two rvrb commands and logged no begin.
	EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 0);
	// Marking from the program moves the mark and the label too.
	window->Lock();
	// Marking None from code clears the mark Garage got from the last click.
	popUp->ItemAt(0)->SetMarked(true);
	EXPECT_FALSE(popUp->ItemAt(2)->IsMarked());
	window->Unlock();
	EXPECT_EQ(FieldLabel(), "None");
}

TEST_F(MenuFieldTest, ADisabledFieldDoesNotOpen)
{
	window->Lock();
	field->SetEnabled(false);
	window->Unlock();
	// The point that opens the pop-up in the previous case opens nothing once the field is
	// disabled.
	Click(window, HostPoint(60, 70));
	EXPECT_EQ(Shown(popUp), nullptr);
}

TEST(MenuItemsTest, AddingAndRemovingKeepOwnershipAndIndexesStraight)
{
	HostMenu menu("m");
	auto* a = new HostMenuItem("a", nullptr);
	auto* b = new HostMenuItem("b", nullptr);
	// An item belongs to at most one menu, so a second add of a fails.
	EXPECT_TRUE(menu.AddItem(a));
	EXPECT_FALSE(menu.AddItem(a)) << "already in a menu";
	// With one item, index 5 is out of range; index 0 inserts b ahead of a, moving a to 1.
	EXPECT_FALSE(menu.AddItem(b, 5)) << "index out of range";
	EXPECT_TRUE(menu.AddItem(b, 0));
	EXPECT_EQ(menu.IndexOf(a), 1);
	auto* sub = new HostMenu("sub");
	// Adding a menu links it to the menu it was added to.
	EXPECT_TRUE(menu.AddItem(sub));
	EXPECT_EQ(sub->Supermenu(), &menu);
	EXPECT_FALSE(sub->AddItem(&menu)) << "a menu cannot hold the menu above it";
	// Removing detaches the item, which the caller then deletes.
	EXPECT_EQ(menu.RemoveItem(1), a);
	EXPECT_EQ(a->Menu(), nullptr);
	delete a;
	EXPECT_TRUE(menu.RemoveItem(sub));
	EXPECT_EQ(sub->Superitem(), nullptr);
	delete sub;
	EXPECT_EQ(menu.CountItems(), 1);
	// Start 2 lies past the one item left and fails, while a count of 100 from 0 is accepted and
	// clears the menu.
	EXPECT_FALSE(menu.RemoveItems(2, 1));
	EXPECT_TRUE(menu.RemoveItems(0, 100, true));
	EXPECT_EQ(menu.CountItems(), 0);
}

} // namespace
