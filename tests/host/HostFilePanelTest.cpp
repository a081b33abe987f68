// test-label: concurrency
// test-label: input
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostLooper.h"
#include "host/interface/HostTextView.h"
#include "host/storage/HostFileListView.h"
#include "host/storage/HostFilePanel.h"
#include "host/storage/HostFilePanelWindow.h"
#include "support/RefsReceiver.h"
#include "support/ThreadTestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Each test gets a fresh temporary folder to list and a running RefsReceiver looper. The looper's
// messenger, fTarget, is the target the panels send their chosen entries to.
class HostFilePanelTest : public testing::Test {
protected:
	void SetUp() override
	{
		// SetChooser is process-wide state, so it is set before any panel is built and restored in
		// TearDown. Without that, later tests would inherit kOwnPanel.
		HostFilePanel::SetChooser(HostFilePanel::Chooser::kOwnPanel);
		// mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
		// string literal.
		char pattern[] = "/tmp/tunewell-panel-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fReceiver = new thread_test::RefsReceiver();
		fReceiver->Run();
		fTarget = HostMessenger(fReceiver);
	}
	void TearDown() override
	{
		fReceiver->Lock();
		fReceiver->Quit();
		HostFilePanel::SetChooser(HostFilePanel::Chooser::kAutomatic);
		// The single quotes hold the path's spaces together; mkdtemp names never contain a quote.
		EXPECT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	}

	// The temporary stream is closed at the end of the statement, so the file exists on disk
	// before the next step. A name may include a subfolder that already exists.
	void File(const std::string& name) { std::ofstream(fFolder + "/" + name) << "MThd"; }
	// ASSERT inside a void helper only returns from the helper; the test goes on after a failure.
	void Folder(const std::string& name) { ASSERT_EQ(mkdir((fFolder + "/" + name).c_str(), 0755), 0); }
	// Down and up are each posted and waited for, so the key has been handled when Press returns.
	void Press(HostWindow* window, int32 key, uint32 modifiers = 0)
	{
		window->PostAndWait(ui_test::Key(HOST_KEY_DOWN, key, modifiers));
		window->PostAndWait(ui_test::Key(HOST_KEY_UP, key, modifiers));
	}
	// The list belongs to the window's thread, so its entries are read only while the window is
	// locked.
	std::vector<std::string> Shown(HostFilePanelWindow* window)
	{
		std::vector<std::string> names;
		window->Lock();
		for (int32 i = 0; i < window->List()->CountEntries(); i++)
			names.push_back(window->List()->EntryAt(i)->shown);
		window->Unlock();
		return names;
	}
	bool Hidden(HostWindow* window)
	{
		window->Lock();
		bool hidden = window->IsHidden();
		window->Unlock();
		return hidden;
	}

	std::string fFolder;
	thread_test::RefsReceiver* fReceiver { nullptr };
	HostMessenger fTarget;
};

} // namespace

TEST(HostFileListView, NamesShowAsUtf8WithInvalidBytesReplacedVisibly)
{
	struct Case {
		std::string bytes;
		std::string shown;
	};
	// These are the UTF-8 bytes of U+FFFD, the replacement character.
	const std::string r = "\xEF\xBF\xBD";
	// A sequence cut off at the end gives one mark for both of its bytes. An overlong form or a
	// surrogate gives one mark per byte.
	const Case cases[] = {
		{ "plain.mid", "plain.mid" },
		{ "caf\xC3\xA9.kar", "caf\xC3\xA9.kar" },
		{ "caf\xE9.kar", "caf" + r + ".kar" },            // Latin-1 byte
		{ "\xF0\x9F\x8E\xB5 song", "\xF0\x9F\x8E\xB5 song" }, // four bytes
		{ "cut\xE2\x82", "cut" + r },                     // truncated at the end
		{ "\xC0\xAF", r + r },                            // overlong
		{ "\xED\xA0\x80x", r + r + r + "x" },             // surrogate
		{ "\xFF\xFE", r + r },
	};
	for (const Case& test : cases)
		EXPECT_EQ(HostFileListView::DisplayName(test.bytes), test.shown) << test.bytes;
}

// Folders come first, then files. Within each group the order ignores case and reads digits as
// numbers, so "Song 2.kar" precedes "song 10.mid". The dot-file is not listed, and the name with
// the byte 0xFF is listed with a replacement mark.
TEST_F(HostFilePanelTest, ListsFoldersFirstNavigatesAndSendsTheChosenFiles)
{
	Folder("B folder");
	Folder("a folder");
	File("song 10.mid");
	File("Song 2.kar");
	File(".hidden.mid");
	File("bad\xFF.mid");
	// 251 'x' plus ".mid" makes 255 bytes, the longest name common Linux filesystems accept.
	const std::string longName = std::string(251, 'x') + ".mid"; // 255 bytes
	File(longName);
	File("a folder/inner.mid");

	HostFilePanel panel(HOST_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.Show();
	HostFilePanelWindow* window = panel.Window();
	ui_test::Settle(window);
	EXPECT_TRUE(panel.IsShowing());
	EXPECT_EQ(Shown(window), (std::vector<std::string> { "a folder", "B folder",
		"bad\xEF\xBF\xBD.mid", "Song 2.kar", "song 10.mid", longName }));

	// Down to the first file, shift+down to extend, Enter: both arrive, in list order.
	Press(window, HOST_DOWN_ARROW);
	// The expected message shows where these keys land. After the plain presses the current row is
	// "Song 2.kar", and the shifted press extends the selection to "song 10.mid".
	Press(window, HOST_DOWN_ARROW);
	Press(window, HOST_DOWN_ARROW);
	Press(window, HOST_DOWN_ARROW, HOST_SHIFT_KEY);
	Press(window, HOST_ENTER);
	// The refs message reaches the receiver on its own thread, so the test polls instead of
	// reading at once.
	ASSERT_TRUE(thread_test::Eventually([&] { return fReceiver->Received().size() == 1; }));
	EXPECT_EQ(fReceiver->Received()[0], (std::vector<std::string> { "Song 2.kar", "song 10.mid" }));
	EXPECT_EQ(fReceiver->Codes()[0], HOST_REFS_RECEIVED);
	EXPECT_TRUE(Hidden(window));
	EXPECT_FALSE(panel.IsShowing());

	// Shown again: listed afresh. Into the first folder and out again by keys.
	File("new.mid");
	panel.Show();
	ui_test::Settle(window);
	EXPECT_EQ(Shown(window).size(), 7u);
	Press(window, HOST_HOME);
	// Enter on a folder opens it instead of sending anything; Backspace returns to the parent.
	Press(window, HOST_ENTER);
	EXPECT_EQ(Shown(window), (std::vector<std::string> { "inner.mid" }));
	Press(window, HOST_BACKSPACE);
	EXPECT_EQ(Shown(window).front(), "a folder");

	// The path field: type a file's path and press Enter; the byte-exact name arrives.
	Press(window, HOST_TAB);
	window->Lock();
	ASSERT_TRUE(window->PathField()->IsFocus());
	// The list shows a replacement mark for 0xFF, but the path field takes raw bytes, and the sent
	// name must keep 0xFF.
	window->PathField()->SetText((fFolder + "/bad\xFF.mid").c_str());
	window->Unlock();
	Press(window, HOST_ENTER);
	ASSERT_TRUE(thread_test::Eventually([&] { return fReceiver->Received().size() == 2; }));
	EXPECT_EQ(fReceiver->Received()[1], (std::vector<std::string> { "bad\xFF.mid" }));

	// Escape cancels: hidden, nothing sent.
	panel.Show();
	ui_test::Settle(window);
	Press(window, HOST_ESCAPE);
	EXPECT_TRUE(Hidden(window));
	EXPECT_EQ(fReceiver->Received().size(), 2u);
}

TEST_F(HostFilePanelTest, MouseClicksSelectAndTheOpenButtonSends)
{
	File("one.mid");
	File("two.mid");
	File("three.mid");
	HostFilePanel panel(HOST_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.Show();
	HostFilePanelWindow* window = panel.Window();
	ui_test::Settle(window);

	window->Lock();
	HostFileListView* list = window->List();
	const float rowHeight = list->RowHeight();
	// This is the middle of the first row, converted to window coordinates because the posted
	// mouse messages carry window positions.
	const HostPoint first = list->ConvertToWindow(HostPoint(20, rowHeight / 2));
	HostView* open = window->FindView("fp:open");
	const HostPoint button = open->ConvertToWindow(HostPoint(10, 10));
	window->Unlock();

	auto click = [&](HostPoint where, uint32 modifiers) {
		HostMessage down = ui_test::Mouse(HOST_MOUSE_DOWN, where.x, where.y, HOST_PRIMARY_MOUSE_BUTTON);
		// The modifiers are written into the down message so that a command-click adds to the
		// selection instead of replacing it.
		down.ReplaceInt32("modifiers", static_cast<int32>(modifiers));
		window->PostAndWait(down);
		window->PostAndWait(ui_test::Mouse(HOST_MOUSE_UP, where.x, where.y, 0));
	};
	click(first, 0);                                                // "one.mid"
	// The sorted list is one.mid, three.mid, two.mid, so two rows below the first is "two.mid".
	click(HostPoint(first.x, first.y + 2 * rowHeight), HOST_COMMAND_KEY); // + "two.mid"
	click(button, 0);
	ASSERT_TRUE(thread_test::Eventually([&] { return fReceiver->Received().size() == 1; }));
	EXPECT_EQ(fReceiver->Received()[0], (std::vector<std::string> { "one.mid", "two.mid" }));
}

TEST_F(HostFilePanelTest, AFolderThatVanishesWhileShownGivesWayToItsParent)
{
	Folder("album");
	File("album/track.mid");
	HostFilePanel panel(HOST_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory((fFolder + "/album").c_str());
	panel.Show();
	HostFilePanelWindow* window = panel.Window();
	ui_test::Settle(window);
	EXPECT_EQ(Shown(window), (std::vector<std::string> { "track.mid" }));

	// The shown folder is deleted while the panel still lists it. Enter then finds it gone, and
	// the panel falls back to the parent, sends nothing and stays visible.
	ASSERT_EQ(std::system(("rm -rf '" + fFolder + "/album'").c_str()), 0);
	Press(window, HOST_ENTER);
	EXPECT_TRUE(Shown(window).empty()); // the parent, now empty
	window->Lock();
	EXPECT_EQ(window->Folder(), fFolder);
	window->Unlock();
	EXPECT_TRUE(fReceiver->Received().empty());
	EXPECT_FALSE(Hidden(window));
}

TEST_F(HostFilePanelTest, TenThousandFilesListAndScrollToTheEnd)
{
	// The files are empty, because the streams are closed without writing.
	for (int i = 0; i < 10000; i++)
		std::ofstream(fFolder + "/song " + std::to_string(i) + ".mid");
	HostFilePanel panel(HOST_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.Show();
	HostFilePanelWindow* window = panel.Window();
	ui_test::Settle(window);
	std::vector<std::string> shown = Shown(window);
	ASSERT_EQ(shown.size(), 10000u);
	// Number runs compare numerically, so index 2 is "song 2.mid" and not "song 10.mid".
	EXPECT_EQ(shown[2], "song 2.mid");
	EXPECT_EQ(shown[9999], "song 9999.mid");
	Press(window, HOST_END);
	Press(window, HOST_PAGE_UP);
	Press(window, HOST_ENTER);
	ASSERT_TRUE(thread_test::Eventually([&] { return fReceiver->Received().size() == 1; }));
	window->Lock();
	const int32 current = window->List()->CurrentIndex();
	const float top = window->List()->Bounds().top;
	const float rowHeight = window->List()->RowHeight();
	window->Unlock();
	// End reaches index 9999, and Page Up must move back by more than 0 rows and fewer than 49.
	EXPECT_LT(current, 9999);
	EXPECT_GT(current, 9950);
	EXPECT_EQ(fReceiver->Received()[0], (std::vector<std::string> { shown[current] }));
	// The list's top bound is compared with the current row's top, current * rowHeight, to show
	// that the row was scrolled into view.
	EXPECT_LE(top, current * rowHeight); // the current row is in view
}
