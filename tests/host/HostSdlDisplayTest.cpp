// The desktop back end shows exactly what the views drew: a real SDL2 window (under Xvfb when
// the suite runs headless) read back from the X server must equal the window's own frame.
// Skipped when there is no display to open.
// test-lock: display
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/interface/HostBox.h"
#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuItem.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostMessageFilter.h"
#include "host/display/HostSdlDisplay.h"
#include "host/display/HostSnapshot.h"
#include "host/interface/HostTextView.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Xlib through dlopen, so the test needs no link-time X11 dependency.
struct Xlib {
	// libX11 is loaded at run time. If the library or any symbol is missing, the pointer stays
	// null, Ready() is false and the test that needs it skips.
	Xlib()
	{
		library = dlopen("libX11.so.6", RTLD_NOW);
		if (library == nullptr)
			return;
		openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
		closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(library, "XCloseDisplay"));
		// This cast must match XGetImage's parameters exactly, because calling through a
		// mismatched pointer type is undefined.
		getImage = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
			dlsym(library, "XGetImage"));
		sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(library, "XSync"));
	}
	~Xlib()
	{
		if (library != nullptr)
			dlclose(library);
	}
	bool Ready() const { return openDisplay && closeDisplay && getImage && sync; }

	void* library { nullptr };
	Display* (*openDisplay)(const char*) { nullptr };
	int (*closeDisplay)(Display*) { nullptr };
	XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) { nullptr };
	int (*sync)(Display*, Bool) { nullptr };
};

// Every test needs a display SDL can open; without one it is skipped.
class SdlDisplayTest : public testing::Test {
protected:
	// Skips when DISPLAY is unset or when InstallIfAvailable returns null because SDL could not
	// open the display.
	void SetUp() override
	{
		if (getenv("DISPLAY") == nullptr)
			GTEST_SKIP() << "no X display";
		display = HostSdlDisplay::InstallIfAvailable();
		if (display == nullptr)
			GTEST_SKIP() << "SDL cannot open the display";
	}

	// The window's SDL window, once the display thread has made it (null if it never comes).
	SDL_Window* WaitForNative(HostWindow* window)
	{
		// Pumps the display up to 100 times, checking after each pump whether the native window
		// exists yet.
		SDL_Window* native = nullptr;
		for (int i = 0; i < 100 && native == nullptr; i++) {
			display->Pump(20);
			native = display->NativeWindow(window);
		}
		return native;
	}

	HostSdlDisplay* display { nullptr };
};

TEST_F(SdlDisplayTest, ScreenshotEqualsTheHeadlessFrame)
{
	Xlib xlib;
	if (!xlib.Ready())
		GTEST_SKIP() << "no libX11";

	// Spans 40..199 by 50..129, that is 160 by 80 pixels, which is the size read from X below and
	// the snapshot's (0,0,159,79).
	auto* window = new HostWindow(HostRect(40, 50, 199, 129), "sdl", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	ASSERT_TRUE(window->Lock());
	auto* box = new HostBox(HostRect(-1, -1, 200, 80), nullptr, HOST_FOLLOW_ALL_SIDES);
	window->AddChild(box);
	auto* shapes = new ProbeView(HostRect(10, 10, 70, 70));
	shapes->SetViewColor(240, 240, 200);
	// A triangle and a mixed-colour fill give many distinct colours, so the comparison below
	// cannot pass on a blank window.
	shapes->onDraw = [](ProbeView* v, HostRect) {
		v->SetHighColor(200, 30, 30);
		v->FillTriangle(HostPoint(2, 2), HostPoint(50, 10), HostPoint(10, 55));
		v->SetHighColor(20, 20, 160);
		v->SetLowColor(250, 250, 250);
		v->FillRect(HostRect(30, 30, 58, 58), HOST_MIXED_COLORS);
	};
	box->AddChild(shapes);
	auto* text = new HostTextView(HostRect(80, 10, 190, 70), "text", HostRect(0, 0, 110, 60), HOST_FOLLOW_ALL_SIDES,
		HOST_WILL_DRAW);
	text->SetAlignment(HOST_ALIGN_CENTER);
	text->SetText("Gr\xfc\xdf" "e\nSong");
	box->AddChild(text);
	text->Highlight(0, 3);
	window->Unlock();
	window->Show();

	// Let the window map and receive its frame.
	SDL_Window* native = WaitForNative(window);
	ASSERT_NE(native, nullptr);
	// Settles and pumps twice, so the frame drawn after the window maps has also reached the
	// native window before it is read back.
	Settle(window);
	for (int i = 0; i < 20; i++)
		display->Pump(10);
	Settle(window);
	for (int i = 0; i < 5; i++)
		display->Pump(10);

	SDL_SysWMinfo info;
	// SDL_GetWindowWMInfo needs info.version filled in by SDL_VERSION first, otherwise it fails.
	SDL_VERSION(&info.version);
	ASSERT_TRUE(SDL_GetWindowWMInfo(native, &info));
	// On a non-X11 video driver the window cannot be read back through Xlib, so the test skips.
	if (info.subsystem != SDL_SYSWM_X11)
		GTEST_SKIP() << "not an X11 window";
	Display* x = xlib.openDisplay(nullptr);
	ASSERT_NE(x, nullptr);
	// XSync makes the X server process all pending requests before the image is grabbed.
	xlib.sync(x, False);
	XImage* image = xlib.getImage(x, info.info.x11.window, 0, 0, 160, 80, AllPlanes, ZPixmap);
	ASSERT_NE(image, nullptr);

	// The headless snapshot of the same window, as a test would write it.
	const std::string snapshotPath = testing::TempDir() + "/sdl-window.png";
	ASSERT_EQ(window->WriteSnapshot(snapshotPath.c_str()), HOST_OK);
	std::unique_ptr<HostBitmap> frame(host_read_png(snapshotPath.c_str()));
	ASSERT_NE(frame, nullptr);
	ASSERT_EQ(frame->Bounds(), HostRect(0, 0, 159, 79));
	int32 mismatches = 0;
	std::set<unsigned long> colours;
	for (int y = 0; y < 80; y++) {
		for (int xx = 0; xx < 160; xx++) {
			// XGetPixel works through the image's own function table, so it needs no symbol from
			// the dlopen'ed library.
			unsigned long pixel = XGetPixel(image, xx, y);
			colours.insert(pixel & 0xffffff);
			const uint8* p = static_cast<const uint8*>(frame->Bits()) + y * frame->BytesPerRow() + xx * 4;
			// The snapshot stores each pixel as bytes 0, 1 and 2 in blue, green, red order.
			// Packing them as 0xRRGGBB matches the low 24 bits of the X pixel.
			uint32 expected = (uint32(p[2]) << 16) | (uint32(p[1]) << 8) | p[0];
			// Every mismatch is counted, but only the first five are reported.
			if ((pixel & 0xffffff) != expected && mismatches++ < 5)
				ADD_FAILURE() << "pixel " << xx << "," << y << ": screen " << std::hex << (pixel & 0xffffff)
							  << " frame " << expected;
		}
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_GT(colours.size(), 6u); // the views' drawing, not an empty window
	XDestroyImage(image);
	xlib.closeDisplay(x);

	window->Quit();
	for (int i = 0; i < 5; i++)
		display->Pump(10);
	// Once the window has quit and the display has been pumped, it no longer has a native window.
	EXPECT_EQ(display->NativeWindow(window), nullptr);
}

TEST_F(SdlDisplayTest, WindowStateReachesTheNativeWindow)
{
	// The frame 30..313 by 40..279 is 284 by 240 pixels, because both edges are inclusive.
	auto* window = new HostWindow(HostRect(30, 40, 313, 279), "Tunewell", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	// The minimum limits 283 and 239 are inclusive-edge widths, so the native minimum becomes 284
	// by 240.
	window->SetSizeLimits(283, 10000, 239, 10000);
	window->Show();
	SDL_Window* native = WaitForNative(window);
	ASSERT_NE(native, nullptr);
	int width = 0, height = 0;
	SDL_GetWindowSize(native, &width, &height);
	EXPECT_EQ(width, 284);
	EXPECT_EQ(height, 240);
	SDL_GetWindowMinimumSize(native, &width, &height);
	EXPECT_EQ(width, 284);
	EXPECT_EQ(height, 240);
	EXPECT_STREQ(SDL_GetWindowTitle(native), "Tunewell");

	ASSERT_TRUE(window->Lock());
	window->SetTitle("song.kar");
	// ResizeTo(343, 259) becomes a native size of 344 by 260, one more in each direction.
	window->ResizeTo(343, 259);
	window->Unlock();
	for (int i = 0; i < 10; i++)
		display->Pump(10);
	SDL_GetWindowSize(native, &width, &height);
	EXPECT_EQ(width, 344);
	EXPECT_EQ(height, 260);
	EXPECT_STREQ(SDL_GetWindowTitle(native), "song.kar");

	// A size the desktop reports back (a user's resize) reaches the window's views.
	SDL_Event event {};
	event.type = SDL_WINDOWEVENT;
	event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
	event.window.windowID = SDL_GetWindowID(native);
	// A reported size of 400 by 300 must become the bounds (0,0,399,299).
	event.window.data1 = 400;
	event.window.data2 = 300;
	SDL_PushEvent(&event);
	for (int i = 0; i < 5; i++)
		display->Pump(10);
	Settle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Bounds(), HostRect(0, 0, 399, 299));
	window->Hide();
	window->Unlock();
	for (int i = 0; i < 5; i++)
		display->Pump(10);
	// Hide must clear the native window's shown flag.
	EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN);
	window->Quit();
	for (int i = 0; i < 3; i++)
		display->Pump(10);
}

// Records every message the window dispatches.
class Recorder : public HostMessageFilter {
public:
	// Copies every message the window dispatches and lets each one through unchanged.
	Recorder() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE) {}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		seen.push_back(*message);
		return HOST_DISPATCH_MESSAGE;
	}
	// Returns the first recorded message with this code, as a pointer into seen. The test reads it
	// while holding the window's lock.
	const HostMessage* Find(uint32 what) const
	{
		for (const HostMessage& m : seen) {
			if (m.what == what)
				return &m;
		}
		return nullptr;
	}
	std::vector<HostMessage> seen;
};

TEST_F(SdlDisplayTest, DesktopEventsBecomeThePlatformsMessages)
{
	auto* window = new HostWindow(HostRect(10, 10, 109, 109), "events", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	auto* recorder = new Recorder;
	window->AddCommonFilter(recorder);
	window->Show();
	SDL_Window* native = WaitForNative(window);
	ASSERT_NE(native, nullptr);
	const Uint32 id = SDL_GetWindowID(native);

	SDL_Event event {};
	event.type = SDL_KEYDOWN;
	event.key.windowID = id;
	// An up arrow with left Ctrl must arrive as HOST_UP_ARROW with the command-key modifier.
	event.key.keysym.sym = SDLK_UP;
	event.key.keysym.mod = KMOD_LCTRL;
	SDL_PushEvent(&event);
	event = {};
	event.type = SDL_KEYUP;
	event.key.windowID = id;
	// Key up on 'a' with Shift must carry raw_char 'a' and the shifted byte 'A'.
	event.key.keysym.sym = SDLK_a;
	event.key.keysym.mod = KMOD_LSHIFT;
	SDL_PushEvent(&event);
	event = {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.windowID = id;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.clicks = 2;
	event.button.x = 12;
	event.button.y = 34;
	SDL_PushEvent(&event);
	// The button-down event is reused with only its type changed. The resulting up message must
	// report no buttons pressed.
	event.type = SDL_MOUSEBUTTONUP; // the buttons come from the events, not from SDL's state now
	event.button.button = SDL_BUTTON_LEFT;
	SDL_PushEvent(&event);
	// The dropped file must exist for its ref to resolve. Its name contains a space.
	const std::string file = testing::TempDir() + "/dropped song.mid";
	FILE* f = fopen(file.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fclose(f);
	event = {};
	// A begin, two files and a complete must arrive as a single HOST_SIMPLE_DATA message carrying
	// both refs.
	event.type = SDL_DROPBEGIN;
	event.drop.windowID = id;
	SDL_PushEvent(&event);
	for (int i = 0; i < 2; i++) {
		event = {};
		event.type = SDL_DROPFILE;
		event.drop.windowID = id;
		// Each drop event gets its own SDL_strdup copy, because the receiver of an SDL drop event
		// frees its file string with SDL_free.
		event.drop.file = SDL_strdup(file.c_str());
		SDL_PushEvent(&event);
	}
	event = {};
	event.type = SDL_DROPCOMPLETE;
	event.drop.windowID = id;
	SDL_PushEvent(&event);
	for (int i = 0; i < 10; i++)
		display->Pump(10);
	Settle(window);

	ASSERT_TRUE(window->Lock());
	const HostMessage* key = recorder->Find(HOST_KEY_DOWN);
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(key->GetInt32("raw_char", 0), HOST_UP_ARROW);
	EXPECT_TRUE(key->GetInt32("modifiers", 0) & HOST_COMMAND_KEY); // Ctrl is the command key
	const HostMessage* up = recorder->Find(HOST_KEY_UP);
	ASSERT_NE(up, nullptr);
	EXPECT_EQ(up->GetInt32("raw_char", 0), 'a');
	int8 byte = 0;
	EXPECT_EQ(up->FindInt8("byte", &byte), HOST_OK);
	EXPECT_EQ(byte, 'A');
	EXPECT_TRUE(up->GetInt32("modifiers", 0) & HOST_SHIFT_KEY);
	const HostMessage* down = recorder->Find(HOST_MOUSE_DOWN);
	ASSERT_NE(down, nullptr);
	HostPoint where;
	EXPECT_EQ(down->FindPoint("where", &where), HOST_OK);
	EXPECT_EQ(where, HostPoint(12, 34));
	EXPECT_EQ(down->GetInt32("clicks", 0), 2);
	EXPECT_EQ(down->GetInt32("buttons", 0), int32(HOST_PRIMARY_MOUSE_BUTTON));
	const HostMessage* release = recorder->Find(HOST_MOUSE_UP);
	ASSERT_NE(release, nullptr);
	EXPECT_EQ(release->GetInt32("buttons", -1), 0);
	const HostMessage* drop = recorder->Find(HOST_SIMPLE_DATA);
	ASSERT_NE(drop, nullptr);
	HostEntryRef ref;
	EXPECT_EQ(drop->FindRef("refs", 0, &ref), HOST_OK);
	EXPECT_STREQ(ref.Name(), "dropped song.mid");
	EXPECT_EQ(drop->FindRef("refs", 1, &ref), HOST_OK); // one message for the whole drop
	window->Quit();
	for (int i = 0; i < 3; i++)
		display->Pump(10);
}

TEST_F(SdlDisplayTest, AWakeThatCouldNotBeQueuedDoesNotSilenceLaterOnes)
{
	// Draining first means the peek below sees only the wake sent by this test.
	display->Pump(0); // takes any wake still queued
	SDL_EventFilter oldFilter = nullptr;
	void* oldData = nullptr;
	const bool hadFilter = SDL_GetEventFilter(&oldFilter, &oldData);
	// An event filter that returns 0 drops every pushed event, so the first Wake cannot be queued.
	SDL_SetEventFilter([](void*, SDL_Event*) { return 0; }, nullptr); // every push is refused
	display->Wake();
	// The previous filter is restored, or cleared if there was none, before the second Wake.
	SDL_SetEventFilter(hadFilter ? oldFilter : nullptr, oldData);
	display->Wake();
	SDL_Event event;
	// Exactly one user event must be queued, which proves the refused wake did not block later
	// ones. The final Pump consumes it.
	EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
	display->Pump(0);
}

} // namespace

namespace {

SDL_Event WindowEvent(SDL_Window* native, uint8 what)
{
	SDL_Event event {};
	event.type = SDL_WINDOWEVENT;
	event.window.event = what;
	event.window.windowID = SDL_GetWindowID(native);
	return event;
}

// A single left-button click. The position is truncated to whole pixels, as SDL events carry
// integers.
SDL_Event ButtonEvent(SDL_Window* native, bool down, HostPoint where)
{
	SDL_Event event {};
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.windowID = SDL_GetWindowID(native);
	event.button.button = SDL_BUTTON_LEFT;
	event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	event.button.clicks = 1;
	event.button.x = static_cast<int>(where.x);
	event.button.y = static_cast<int>(where.y);
	return event;
}

} // namespace

TEST_F(SdlDisplayTest, LooksFeelsAndTheCloseBoxReachTheNativeWindow)
{
	struct Case {
		host_window_look look;
		host_window_feel feel;
		uint32 flags;
		Uint32 expected; // SDL flags the native window must have
	};
	// Each case pairs a look, feel and flags with the SDL flags its native window must have. Two
	// of the four windows cannot be closed.
	const Case cases[] = {
		{ HOST_MODAL_WINDOW_LOOK, HOST_MODAL_APP_WINDOW_FEEL, HOST_NOT_CLOSABLE, SDL_WINDOW_ALWAYS_ON_TOP },
		{ HOST_FLOATING_WINDOW_LOOK, HOST_FLOATING_APP_WINDOW_FEEL, 0, SDL_WINDOW_ALWAYS_ON_TOP },
		{ HOST_NO_BORDER_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0, SDL_WINDOW_BORDERLESS },
		{ HOST_NO_BORDER_WINDOW_LOOK, HOST_MENU_WINDOW_FEEL, HOST_NOT_CLOSABLE, SDL_WINDOW_POPUP_MENU },
	};
	for (const Case& c : cases) {
		auto* window = new HostWindow(HostRect(60, 60, 159, 119), "feel", c.look, c.feel, c.flags);
		// The messenger outlives the window, so its validity shows whether the close event made
		// the window quit.
		HostMessenger messenger(window);
		window->Show();
		SDL_Window* native = WaitForNative(window);
		ASSERT_NE(native, nullptr);
		EXPECT_EQ(SDL_GetWindowFlags(native) & c.expected, c.expected) << c.feel;
		// The close box quits only a window that may be closed.
		SDL_Event close = WindowEvent(native, SDL_WINDOWEVENT_CLOSE);
		SDL_PushEvent(&close);
		// Stops pumping as soon as the window is gone.
		for (int i = 0; i < 50 && messenger.IsValid(); i++)
			display->Pump(10);
		// Only windows without HOST_NOT_CLOSABLE quit on the close box. The others are quit by the
		// test.
		EXPECT_EQ(messenger.IsValid(), (c.flags & HOST_NOT_CLOSABLE) != 0) << c.feel;
		if (messenger.IsValid())
			window->Quit();
		display->Pump(10);
	}
}

namespace {

// Asks for the display's lock from another thread while SDL is inside one of its calls on the
// display thread (the event watch runs there, inside SDL_ShowWindow).
struct LockProbe {
	// asked ensures that only the first SHOWN event starts the asker thread. answered is set by
	// that thread once it gets the lock. answeredInTime records whether this happened within the
	// wait.
	HostSdlDisplay* display { nullptr };
	HostWindow* window { nullptr };
	std::atomic<bool> asked { false };
	std::atomic<bool> answered { false };
	bool answeredInTime { false };
	std::thread asker;
};

int ProbeTheLock(void* data, SDL_Event* event)
{
	auto* probe = static_cast<LockProbe*>(data);
	// Only the first SHOWN window event is probed. exchange returns true for every later call.
	if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SHOWN || probe->asked.exchange(true))
		return 1;
	// NativeWindow takes the display's lock. If the display thread held it across SDL_ShowWindow,
	// this thread would block until the watch returned, and answered would still be false when the
	// wait below ends.
	probe->asker = std::thread([probe] {
		probe->display->NativeWindow(probe->window); // takes the display's lock
		probe->answered = true;
	});
	// Waits at most 500 snoozes of 1000 each, inside SDL's call on the display thread.
	for (int i = 0; i < 500 && !probe->answered; i++)
		snooze(1000);
	probe->answeredInTime = probe->answered;
	return 1;
}

} // namespace

TEST_F(SdlDisplayTest, WindowsDoNotWaitForTheDisplayThreadsSdlCalls)
{
	auto* window = new HostWindow(HostRect(70, 70, 169, 129), "probe", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	LockProbe probe;
	probe.display = display;
	probe.window = window;
	SDL_AddEventWatch(ProbeTheLock, &probe);
	window->Show();
	WaitForNative(window);
	// The watch is removed before probe goes out of scope, because SDL still holds a pointer to
	// it.
	SDL_DelEventWatch(ProbeTheLock, &probe);
	ASSERT_TRUE(probe.asked.load()) << "SDL showed the window without telling";
	// The asker must be joined before probe is destroyed, whether or not it answered in time.
	probe.asker.join();
	EXPECT_TRUE(probe.answeredInTime) << "the display thread held its lock while SDL showed the window";
	window->Quit();
	display->Pump(10);
}

namespace {

// A window with a menu bar whose File menu has two items. The counters are atomic because the
// window thread updates them while the test thread reads them.
class MenuOwner : public HostWindow {
public:
	MenuOwner()
		:
		HostWindow(HostRect(80, 80, 319, 239), "Tunewell", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
		auto* bar = new HostMenuBar(Bounds(), "menubar");
		file = new HostMenu("File");
		file->AddItem(new HostMenuItem("Previous song", new HostMessage('PREV')));
		file->AddItem(new HostMenuItem("Next song", new HostMessage('NEXT')));
		bar->AddItem(file);
		AddChild(bar);
	}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'NEXT')
			chosen++;
		HostWindow::MessageReceived(message);
	}
	void MenusBeginning() override { beginnings++; }
	void MenusEnded() override { endings++; }
	HostMenu* file { nullptr };
	std::atomic<int> chosen { 0 };
	std::atomic<int> beginnings { 0 };
	std::atomic<int> endings { 0 };
};

SDL_Event FocusEvent(SDL_Window* native, bool gained)
{
	SDL_Event event {};
	event.type = SDL_WINDOWEVENT;
	event.window.windowID = SDL_GetWindowID(native);
	event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
	return event;
}

} // namespace

class SdlMenuTest : public SdlDisplayTest {
protected:
	void SetUp() override
	{
		SdlDisplayTest::SetUp();
		// GTEST_SKIP in the base SetUp only returns from that function, so this check stops the
		// window from being opened on a skipped test.
		if (IsSkipped())
			return;
		window = new MenuOwner();
		window->Show();
		native = WaitForNative(window);
	}
	void TearDown() override
	{
		// TearDown runs even for skipped tests, where no window was made.
		if (window == nullptr)
			return;
		window->Quit();
		display->Pump(10);
	}

	// The menu's window, where the native window is, after a click on "File" as the desktop
	// reports it; null if it never shows.
	SDL_Window* ClickOnFile()
	{
		// The click lands at (10,5), near the left end of the menu bar, where File is the first
		// item.
		SDL_Event down = ButtonEvent(native, true, HostPoint(10, 5));
		SDL_Event up = ButtonEvent(native, false, HostPoint(10, 5));
		SDL_PushEvent(&down);
		SDL_PushEvent(&up);
		SDL_Window* shown = nullptr;
		for (int i = 0; i < 200 && shown == nullptr; i++) {
			display->Pump(10);
			// The menu's window is kept in popUp so a test can later check that its native window
			// is gone.
			popUp = MenuWindow();
			if (popUp != nullptr)
				shown = display->NativeWindow(popUp);
		}
		return shown;
	}
	// The menu's window is read under the owner's lock. Null comes back when the menu is closed or
	// the window can no longer be locked.
	HostWindow* MenuWindow()
	{
		if (!window->Lock())
			return nullptr;
		HostWindow* shown = window->file->Window();
		window->Unlock();
		return shown;
	}
	// Pumps until the given time has passed by system_time, however many pumps that takes.
	void PumpFor(bigtime_t duration)
	{
		const bigtime_t end = system_time() + duration;
		while (system_time() < end)
			display->Pump(10);
	}

	MenuOwner* window { nullptr };
	SDL_Window* native { nullptr };
	HostWindow* popUp { nullptr };
};

TEST_F(SdlMenuTest, TheFileMenuOfARealWindowOpensAndAnItemIsPicked)
{
	ASSERT_NE(native, nullptr);
	SDL_Window* popUpNative = ClickOnFile();
	ASSERT_NE(popUpNative, nullptr) << "the menu's own window never showed";
	EXPECT_EQ(window->beginnings.load(), 1);
	EXPECT_TRUE(SDL_GetWindowFlags(popUpNative) & SDL_WINDOW_SHOWN);

	// A click on the second item, in the pop-up window.
	ASSERT_TRUE(window->Lock());
	// Item 1 is "Next song". Its frame is in the menu's coordinates and is converted to the pop-up
	// window's coordinates for the click.
	HostRect item = window->file->ItemAt(1)->Frame();
	HostPoint where = window->file->ConvertToWindow(HostPoint(item.left + 20, (item.top + item.bottom) / 2));
	window->Unlock();
	SDL_Event pick = ButtonEvent(popUpNative, true, where);
	SDL_Event release = ButtonEvent(popUpNative, false, where);
	SDL_PushEvent(&pick);
	SDL_PushEvent(&release);
	for (int i = 0; i < 200 && window->chosen.load() == 0; i++)
		display->Pump(10);
	EXPECT_EQ(window->chosen.load(), 1);
	// Picking an item must close the menu, and after more pumping its native window must be gone
	// too.
	EXPECT_EQ(MenuWindow(), nullptr) << "the menu closed";
	for (int i = 0; i < 10; i++)
		display->Pump(10);
	EXPECT_EQ(display->NativeWindow(popUp), nullptr) << "its window is gone";
}

TEST_F(SdlMenuTest, MenusCloseWhenTheUserGoesToAnotherApplication)
{
	ASSERT_NE(native, nullptr);
	// Two rounds, so a menu reopened after closing still closes. endings reaches 1 and then 2.
	for (int round = 0; round < 2; round++) {
		SDL_Event owns = FocusEvent(native, true);
		SDL_PushEvent(&owns);
		SDL_Window* popUpNative = ClickOnFile();
		ASSERT_NE(popUpNative, nullptr) << "round " << round;
		// The focus moving from the player's window to the menu's keeps the menu open.
		SDL_Event left = FocusEvent(native, false);
		SDL_Event gained = FocusEvent(popUpNative, true);
		SDL_PushEvent(&left);
		SDL_PushEvent(&gained);
		// Pumping for twice the focus settle time lets the main window's focus loss be judged.
		// Because the menu's window gained focus, the menu stays open.
		PumpFor(2 * HostSdlDisplay::kFocusSettleMs * 1000);
		EXPECT_NE(MenuWindow(), nullptr) << "round " << round;
		// Leaving the application closes it.
		SDL_Event lost = FocusEvent(popUpNative, false);
		// Focus leaves the pop-up with no other window of the application gaining it, so the menu
		// must close without anything being chosen.
		SDL_PushEvent(&lost);
		for (int i = 0; i < 200 && MenuWindow() != nullptr; i++)
			display->Pump(10);
		EXPECT_EQ(MenuWindow(), nullptr) << "round " << round;
		EXPECT_EQ(window->endings.load(), round + 1);
		EXPECT_EQ(window->chosen.load(), 0);
	}
}
