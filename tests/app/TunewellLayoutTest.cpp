// The player window as its constructor builds it, on the headless display: its place and size
// limits, the view tree with its frames and resizing, the File menu, the three pop-up menus,
// and the menus' preparation each time they open (recent documents from a real recently-used
// file, the neighbour steps).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Tunewell.h"
#include "app/TunewellWindow.h"
#include "host/app/HostAppDefs.h"
#include "host/app/HostLooper.h"
#include "host/app/HostRoster.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuField.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostScreen.h"
#include "host/storage/HostEntry.h"
#include "host/kernel/HostKernel.h"
#include "lyrics/LyricView.h"
#include "support/KarFixture.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::TempFolder;

namespace {

// Prints the four edges as one string so that a failed EXPECT_EQ on two rects shows every edge at
// once; for example, left 4, top 30, right 43 and bottom 51 print as "(4, 30, 43, 51)", because %g
// drops trailing zeros.
std::string Describe(HostRect rect)
{
	// snprintf cuts the text at 80 bytes rather than writing past the buffer.
	char text[80];
	std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", rect.left, rect.top, rect.right,
		rect.bottom);
	return text;
}

// Each test gets a freshly built window that is already shown and locked, so its body can read and
// change views directly.
class TunewellLayoutTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new TunewellWindow();
		// The mixer is switched to offline mode before the window is shown.
		fWindow->Mixer()->SetOfflineMode(true);
		fWindow->Show();
		// The lock is held for the whole test body, and TearDown releases it before Quit; a test
		// that has to let the window's thread run must unlock and lock again itself.
		ASSERT_TRUE(fWindow->Lock());
	}

	void TearDown() override
	{
		fWindow->Unlock();
		fWindow->Quit();
	}

	// A name that finds no view records a failure that names it, and null is still returned to the
	// caller.
	HostView* View(const char* name)
	{
		HostView* view = fWindow->FindView(name);
		EXPECT_NE(view, nullptr) << name;
		return view;
	}
	// The File menu is the bar's first submenu, and its first item carries the Open submenu;
	// TheFileMenu checks the same link from the item's side.
	HostMenu* FileMenu() { return fWindow->KeyMenuBar()->SubmenuAt(0); }
	HostMenu* OpenMenu() { return FileMenu()->SubmenuAt(0); }
	// Looks the view up by name, treats it as a menu field and returns the pop-up menu the field
	// carries.
	HostMenu* FieldMenu(const char* name)
	{
		return dynamic_cast<HostMenuField*>(View(name))->Menu();
	}

	TunewellWindow* fWindow { nullptr };
};

// On a 1024 by 768 screen the expected origin is ((1024 - 284) * 0.5, (768 - 240) * 0.5) = (370,
// 264).
TEST_F(TunewellLayoutTest, OpensCentredAtItsSizeAndNeverSmaller)
{
	HostRect screen = HostScreen(HOST_MAIN_SCREEN_ID).Frame();
	HostRect frame = fWindow->Frame();
	EXPECT_EQ(frame.Width(), 284);
	EXPECT_EQ(frame.Height(), 240);
	EXPECT_EQ(frame.left, (screen.Width() - 284) * 0.5f);
	EXPECT_EQ(frame.top, (screen.Height() - 240) * 0.5f);
	EXPECT_STREQ(fWindow->Title(), "Tunewell");

	// Asking for 100 by 60 leaves the bounds at 284 by 240, so the opening size is also the
	// smallest size; growing to 400 by 300 is allowed.
	fWindow->ResizeTo(100, 60);
	EXPECT_EQ(fWindow->Bounds().Width(), 284);
	EXPECT_EQ(fWindow->Bounds().Height(), 240);
	fWindow->ResizeTo(400, 300);
	EXPECT_EQ(fWindow->Bounds().Width(), 400);
	EXPECT_EQ(fWindow->Bounds().Height(), 300);
}

TEST_F(TunewellLayoutTest, TheViewTreeAndItsFrames)
{
	TunewellWindowTestAccess access(fWindow);
	HostView* bar = View("menubar");
	// The bar's height comes from the bar itself, so every vertical position below it is checked
	// relative to h.
	const float h = bar->Frame().Height();
	EXPECT_GT(h, 10);
	EXPECT_EQ(Describe(bar->Frame()), Describe(HostRect(0, 0, 284, h)));
	EXPECT_EQ(bar->ResizingMode(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP);

	HostView* slider = View("slider");
	HostView* panel = slider->Parent();
	HostView* box = panel->Parent();
	// The box starts under the bar and reaches one pixel past the window's left, right and bottom
	// edges: the window's bounds are 284 by 240, so the box spans -1 to 285 across and ends at
	// 241.
	EXPECT_EQ(Describe(box->Frame()), Describe(HostRect(-1, h, 285, 241)));
	EXPECT_EQ(box->ResizingMode(), HOST_FOLLOW_ALL_SIDES);
	EXPECT_EQ(panel->ResizingMode(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_BOTTOM);
	// The panel sits 2 inside the box on the left, right and bottom, and it follows the bottom, so
	// it stays down there when the window grows.
	EXPECT_EQ(panel->Frame().left, 2);
	EXPECT_EQ(panel->Frame().right, box->Bounds().right - 2);
	EXPECT_EQ(panel->Frame().bottom, box->Bounds().bottom - 2);

	EXPECT_EQ(slider->Frame().left, 4);
	EXPECT_EQ(slider->Frame().top, 10);
	EXPECT_EQ(slider->Frame().right, panel->Bounds().right - 4);
	EXPECT_EQ(slider->ResizingMode(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP);

	// The row of buttons and the volume slider start 6 below the position slider.
	const float y0 = slider->Frame().bottom + 6;
	struct Placed {
		const char* name;
		HostRect frame;
	};
	// All four buttons are 21 tall with 3 between them (43 to 46, 77 to 80, 127 to 130), giving
	// widths of 39, 31, 47 and 39.
	for (const Placed& placed : { Placed { "bt:backward", HostRect(4, y0, 43, y0 + 21) },
			 Placed { "bt:stop", HostRect(46, y0, 77, y0 + 21) },
			 Placed { "bt:play", HostRect(80, y0, 127, y0 + 21) },
			 Placed { "bt:forward", HostRect(130, y0, 169, y0 + 21) } }) {
		SCOPED_TRACE(placed.name);
		HostView* button = View(placed.name);
		EXPECT_EQ(button->Parent(), panel);
		EXPECT_EQ(Describe(button->Frame()), Describe(placed.frame));
		EXPECT_EQ(button->ResizingMode(), HOST_FOLLOW_LEFT_TOP);
	}
	HostView* volume = access.VolumeSlider();
	EXPECT_EQ(volume->Parent(), panel);
	// The volume slider sits 4 lower than the buttons and is 15 tall; it follows left and right,
	// so it widens with the window while its left edge stays put.
	EXPECT_EQ(Describe(volume->Frame()), Describe(HostRect(195, y0 + 4, 280, y0 + 19)));
	EXPECT_EQ(volume->ResizingMode(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP);

	HostView* reverb = View("mf:reverb");
	HostView* bank = View("mf:soundbak");
	HostView* quality = View("mf:quality");
	// The three fields are stacked with 4 between them, so each one starts a field's height plus 4
	// below the one above it.
	const float step = reverb->Frame().Height() + 4;
	EXPECT_EQ(reverb->Frame().left, 4);
	EXPECT_EQ(reverb->Frame().top, y0 + 28);
	EXPECT_EQ(bank->Frame().top, y0 + 28 + step);
	EXPECT_EQ(quality->Frame().top, y0 + 28 + 2 * step);
	for (HostView* field : { reverb, bank, quality }) {
		EXPECT_EQ(field->Parent(), panel);
		EXPECT_EQ(field->ResizingMode(), HOST_FOLLOW_LEFT_TOP);
		EXPECT_EQ(dynamic_cast<HostMenuField*>(field)->Divider(), 44);
	}
	// The panel ends 6 below where the quality field was placed.
	EXPECT_EQ(panel->Frame().Height(), quality->Frame().top + step - 4 + 6 - 2);

	HostView* scroller = View("sv:playlist");
	EXPECT_EQ(scroller->Parent(), box);
	EXPECT_EQ(scroller->ResizingMode(), HOST_FOLLOW_ALL_SIDES);
	// The lyrics frame is in its parent's coordinates, so it is converted through the parent into
	// window coordinates before it is compared with the box.
	HostRect lyrics = fWindow->Lyrics()->Frame();
	HostRect inBox = fWindow->Lyrics()->Parent()->ConvertToWindow(lyrics);
	HostRect boxInWindow = box->ConvertToWindow(box->Bounds());
	// The lyrics start 8 in from the box's top-left corner and end 6 above the panel's top.
	EXPECT_EQ(inBox.left - boxInWindow.left, 8);
	EXPECT_EQ(inBox.top - boxInWindow.top, 8);
	EXPECT_EQ(inBox.bottom - boxInWindow.top, panel->Frame().top - 6);
}

// Growing the window by 200 by 100 leaves the panel's height as it was and keeps it 2 above the
// box's bottom; the sliders, the playlist and the bar take the extra width, while the buttons and
// fields keep their frames.
TEST_F(TunewellLayoutTest, ResizingKeepsThePanelAtTheBottomAndStretchesTheSliders)
{
	TunewellWindowTestAccess access(fWindow);
	HostView* slider = View("slider");
	HostView* panel = slider->Parent();
	HostView* box = panel->Parent();
	const HostRect panelBefore = panel->Frame();
	const HostRect sliderBefore = slider->Frame();
	const HostRect volumeBefore = access.VolumeSlider()->Frame();
	const HostRect playBefore = View("bt:play")->Frame();
	const HostRect qualityBefore = View("mf:quality")->Frame();
	const HostRect lyricsBefore = View("sv:playlist")->Frame();

	fWindow->ResizeTo(484, 340);
	EXPECT_EQ(panel->Frame().bottom, box->Bounds().bottom - 2);
	EXPECT_EQ(panel->Frame().Height(), panelBefore.Height());
	EXPECT_EQ(panel->Frame().Width(), panelBefore.Width() + 200);
	EXPECT_EQ(slider->Frame().Width(), sliderBefore.Width() + 200);
	EXPECT_EQ(access.VolumeSlider()->Frame().Width(), volumeBefore.Width() + 200);
	EXPECT_EQ(access.VolumeSlider()->Frame().left, volumeBefore.left);
	EXPECT_EQ(Describe(View("bt:play")->Frame()), Describe(playBefore));
	EXPECT_EQ(Describe(View("mf:quality")->Frame()), Describe(qualityBefore));
	EXPECT_EQ(View("sv:playlist")->Frame().Width(), lyricsBefore.Width() + 200);
	EXPECT_EQ(View("sv:playlist")->Frame().Height(), lyricsBefore.Height() + 100);
	EXPECT_EQ(View("menubar")->Frame().Width(), 484);
}

// A null label in the table marks a separator; the commands are multi-character constants compared
// with each item's message.
TEST_F(TunewellLayoutTest, TheFileMenu)
{
	struct Expected {
		const char* label;
		uint32 command;
		char shortcut;
	};
	const std::vector<Expected> expected {
		{ "Open…", 'OPEN', 'O' },
		{ "Previous song", 'PREV', static_cast<char>(HOST_UP_ARROW) },
		{ "Next song", 'NEXT', static_cast<char>(HOST_DOWN_ARROW) },
		{ nullptr, 0, 0 },
		{ "About Tunewell…", HOST_ABOUT_REQUESTED, 'A' },
		{ nullptr, 0, 0 },
		{ "Quit", HOST_QUIT_REQUESTED, 'Q' },
	};
	HostMenu* file = FileMenu();
	ASSERT_NE(file, nullptr);
	EXPECT_STREQ(fWindow->KeyMenuBar()->ItemAt(0)->Label(), "File");
	ASSERT_EQ(file->CountItems(), static_cast<int32>(expected.size()));
	for (int32 index = 0; index < file->CountItems(); index++) {
		HostMenuItem* item = file->ItemAt(index);
		SCOPED_TRACE(index);
		if (expected[index].label == nullptr) {
			EXPECT_TRUE(item->IsSeparator());
			continue;
		}
		EXPECT_STREQ(item->Label(), expected[index].label);
		ASSERT_NE(item->Message(), nullptr);
		EXPECT_EQ(item->Message()->what, expected[index].command);
		// The value starts at 1, so reading 0 afterwards shows that Shortcut wrote it.
		uint32 modifiers = 1;
		EXPECT_EQ(item->Shortcut(&modifiers), expected[index].shortcut);
		EXPECT_EQ(modifiers, 0u);
	}
	EXPECT_EQ(file->ItemAt(0)->Submenu(), OpenMenu());
	// The About shortcut is also registered on the window itself.
	EXPECT_TRUE(fWindow->HasShortcut('A', 0));
}

// Reverb items carry parameters 1 to 11, one above their index, and the mark on index 3 selects
// "Igor's Acoustic Lab".
TEST_F(TunewellLayoutTest, TheReverbBankAndQualityMenus)
{
	const std::vector<std::string> reverbs { "None", "Igor's Closet", "Igor's Garage",
		"Igor's Acoustic Lab", "Igor's Cavern", "Igor's Dungeon", "Small reflections",
		"Early reflections", "Basement", "Banquet", "Catacombs" };
	HostMenu* reverb = FieldMenu("mf:reverb");
	EXPECT_STREQ(reverb->Name(), "m:reverb");
	ASSERT_EQ(reverb->CountItems(), 11);
	for (int32 index = 0; index < 11; index++) {
		EXPECT_EQ(reverb->ItemAt(index)->Label(), reverbs[index]);
		EXPECT_EQ(reverb->ItemAt(index)->Message()->what, static_cast<uint32>('rvrb'));
		EXPECT_EQ(reverb->ItemAt(index)->Message()->GetInt32("parameter", 0), index + 1);
	}
	EXPECT_EQ(reverb->FindMarkedIndex(), 3);
	EXPECT_TRUE(reverb->IsRadioMode());

	HostMenu* bank = FieldMenu("mf:soundbak");
	EXPECT_STREQ(bank->Name(), "m:soundbank");
	ASSERT_EQ(bank->CountItems(), 3);
	const char* files[] = { "Patches.hsb", "Patches111.hsb", "Patches300.hsb" };
	for (int32 index = 0; index < 3; index++) {
		char name[256] = {};
		// Bank labels are read from each bank file through the mixer rather than written into the
		// test, so the test follows whatever name the file holds; the mark on index 2 selects
		// Patches300.hsb.
		ASSERT_EQ(fWindow->Mixer()->GetNameFromAudioFile(
			(std::string(TunewellWindow::kBankFolder) + files[index]).c_str(), name, sizeof(name)),
			kBAENoError);
		EXPECT_STREQ(bank->ItemAt(index)->Label(), name);
		EXPECT_EQ(bank->ItemAt(index)->Message()->what, static_cast<uint32>('sbnk'));
		EXPECT_STREQ(bank->ItemAt(index)->Message()->GetString("parameter", ""), files[index]);
	}
	EXPECT_EQ(bank->FindMarkedIndex(), 2);

	HostMenu* quality = FieldMenu("mf:quality");
	EXPECT_STREQ(quality->Name(), "m:quality");
	ASSERT_EQ(quality->CountItems(), 3);
	const char* labels[] = { "22 KHz", "22 KHz to 44.1 KHz", "44.1 KHz" };
	// Quality parameters are not consecutive (3, 4, 6), and the mark on index 2 selects 44.1 KHz.
	const int32 parameters[] = { 3, 4, 6 };
	for (int32 index = 0; index < 3; index++) {
		EXPECT_STREQ(quality->ItemAt(index)->Label(), labels[index]);
		EXPECT_EQ(quality->ItemAt(index)->Message()->GetInt32("parameter", 0), parameters[index]);
	}
	EXPECT_EQ(quality->FindMarkedIndex(), 2);
}

// Of the 25 songs added, song 24 is deleted and other.mid belongs to another signature, so the 20
// newest left, newest first, are song 23 down to song 04.
TEST_F(TunewellLayoutTest, OpeningTheMenusListsTheTwentyLatestDocumentsAnew)
{
	TempFolder data;
	// Pointing XDG_DATA_HOME at the temporary folder makes the roster write a recently-used.xbel
	// there.
	setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
	data.Track("recently-used.xbel");
	std::vector<std::string> paths;
	for (int32 index = 0; index < 25; index++) {
		char name[32];
		std::snprintf(name, sizeof(name), "song %02d.kar", static_cast<int>(index));
		paths.push_back(data.Add(name));
		HostEntryRef ref;
		ASSERT_EQ(HostEntry(paths.back().c_str()).GetRef(&ref), HOST_OK);
		ASSERT_EQ(host_roster->AddToRecentDocuments(&ref, Tunewell::kSignature), HOST_OK);
		// The 2 ms sleep gives each song a distinct time, so the order of the list is fixed.
		snooze(2000);  // distinct times, so the order is certain
	}
	// Another application's document is not ours, and a deleted one is not listed.
	HostEntryRef other;
	HostEntry(data.Add("other.mid").c_str()).GetRef(&other);
	host_roster->AddToRecentDocuments(&other, "application/x-vnd.other.player");
	unlink(paths[24].c_str());

	fWindow->MenusBeginning();
	HostMenu* open = OpenMenu();
	ASSERT_EQ(open->CountItems(), 20);
	for (int32 index = 0; index < 20; index++) {
		char name[32];
		std::snprintf(name, sizeof(name), "song %02d.kar", static_cast<int>(23 - index));
		EXPECT_STREQ(open->ItemAt(index)->Label(), name);
		HostEntryRef ref;
		ASSERT_EQ(open->ItemAt(index)->Message()->what, static_cast<uint32>(HOST_REFS_RECEIVED));
		ASSERT_EQ(open->ItemAt(index)->Message()->FindRef("refs", &ref), HOST_OK);
		EXPECT_STREQ(ref.Name(), name);
	}
	// The second time through the list is built again, not added to.
	unlink(paths[23].c_str());
	fWindow->MenusBeginning();
	ASSERT_EQ(OpenMenu()->CountItems(), 20);
	EXPECT_STREQ(OpenMenu()->ItemAt(0)->Label(), "song 22.kar");
	unsetenv("XDG_DATA_HOME");
}

// Previous and Next are enabled only while a shelver messenger reaches a running looper, and this
// is checked again each time the menus open, so after the looper quits the two items turn off.
TEST_F(TunewellLayoutTest, TheNeighbourStepsNeedAFileManagerWindow)
{
	fWindow->MenusBeginning();
	EXPECT_FALSE(FileMenu()->ItemAt(1)->IsEnabled());
	EXPECT_FALSE(FileMenu()->ItemAt(2)->IsEnabled());

	auto* shelver = new HostLooper("shelver");
	shelver->Run();
	fWindow->SetShelverMessenger(HostMessenger(shelver));
	fWindow->MenusBeginning();
	EXPECT_TRUE(FileMenu()->ItemAt(1)->IsEnabled());
	EXPECT_TRUE(FileMenu()->ItemAt(2)->IsEnabled());

	shelver->Quit();  // the file manager's window closes
	fWindow->MenusBeginning();
	EXPECT_FALSE(FileMenu()->ItemAt(1)->IsEnabled());
	EXPECT_FALSE(FileMenu()->ItemAt(2)->IsEnabled());
}

}  // namespace

namespace {

// Builds a mouse message with the fields where, buttons, modifiers, when and clicks, with no
// modifiers and a single click.
HostMessage MouseAt(uint32 what, HostPoint where, uint32 buttons)
{
	HostMessage mouse(what);
	mouse.AddPoint("where", where);
	mouse.AddInt32("buttons", static_cast<int32>(buttons));
	mouse.AddInt32("modifiers", 0);
	mouse.AddInt64("when", system_time());
	mouse.AddInt32("clicks", 1);
	return mouse;
}

// The lock is released so that the window's own thread can handle the posted input.
TEST_F(TunewellLayoutTest, AClickOnFileOpensTheMenu)
{
	HostMenuBar* bar = fWindow->KeyMenuBar();
	// Where "File" is drawn, at the bar's left end.
	HostPoint where(12, bar->Frame().Height() / 2);
	fWindow->Unlock();
	ASSERT_EQ(fWindow->PostInput(MouseAt(HOST_MOUSE_MOVED, where, 0)), HOST_OK);
	ASSERT_EQ(fWindow->PostInput(MouseAt(HOST_MOUSE_DOWN, where, HOST_PRIMARY_MOUSE_BUTTON)), HOST_OK);
	ASSERT_EQ(fWindow->PostInput(MouseAt(HOST_MOUSE_UP, where, 0)), HOST_OK);
	// The 'sync' message is posted after the three mouse messages and waited on before the lock is
	// taken again and the bar's state is read.
	ASSERT_EQ(fWindow->PostAndWait(HostMessage('sync')), HOST_OK);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_TRUE(bar->IsTracking());
	EXPECT_TRUE(FileMenu()->IsOpen());
}

}  // namespace
