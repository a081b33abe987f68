// The desktop back end: one SDL2 window per shown HostWindow, on X11, Wayland or Xvfb.
//
// Threads: SDL's video and event calls run only on the thread that called Init (the process's
// main thread), inside RunUntilQuit or Pump. Windows call the HostDisplayServer side from their
// own threads: it copies frames and state into this object's buffers under its own mutex and
// wakes the display thread; it never waits for the display thread, and the display thread
// never takes a window's lock (input goes to windows as posted messages).
//
// Keys: keys without a character (arrows, Enter, function keys) and keys pressed with command
// or control become HOST_KEY_DOWN at once. A key that types goes through SDL's text input: its
// HOST_KEY_DOWN carries the UTF-8 text the user's layout gives ("bytes", first byte in "byte"),
// so AltGr and dead keys of non-US layouts type what they show; text without a key (an input
// method) arrives as a HOST_KEY_DOWN of its own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostApplication.h"
#include "host/interface/HostDisplayServer.h"
#include "host/app/HostMessage.h"
#include "host/app/HostMessenger.h"

struct SDL_Window;
union SDL_Event;

class HostSdlDisplay : public HostDisplayServer, public HostDisplayLoop {
public:
	HostSdlDisplay();
	~HostSdlDisplay() override;

	// Starts SDL video on the calling thread; HOST_ERROR when there is no display. A display
	// that the environment names but that refuses the connection is tried kDisplayAttempts
	// times, kDisplayRetryWait apart.
	status_t Init();
	static constexpr int32 kDisplayAttempts { 10 };
	static constexpr bigtime_t kDisplayRetryWait { 100000 };
	// Whether the environment names a desktop display (X11 or Wayland).
	static bool DisplayNamed();
	// Makes an initialised back end the one windows use and the application's display loop,
	// or returns null (and changes nothing) when no display can be opened. Call on the main
	// thread before the first window and before any sound output opens: starting SDL video is
	// not safe while another thread starts SDL audio. The back end lives until the process ends.
	static HostSdlDisplay* InstallIfAvailable();

	// HostDisplayLoop.
	void RunUntilQuit(std::function<bool()> applicationGone) override;
	void Wake() override;
	// One round of the display loop: shows what windows handed over, then waits up to
	// `timeoutMs` for input and delivers it. For tests and tools that run no application.
	void Pump(int32 timeoutMs);
	static constexpr int32 kIdleWaitMs { 2000 };
	// How long none of the application's windows must have had the focus before its open
	// menus close, as after a click into another application.
	static constexpr uint64 kFocusSettleMs { 250 };

	// The SDL window that shows a HostWindow (display thread only), or null.
	SDL_Window* NativeWindow(HostWindow* window);

	// HostDisplayServer.
	void WindowCreated(HostWindow* window, const HostWindowState& state) override;
	void WindowChanged(HostWindow* window, const HostWindowState& state) override;
	void WindowDestroyed(HostWindow* window) override;
	void FramePresented(HostWindow* window, const HostBitmap& frame, const HostRegion& changed) override;

private:
	// Written by windows' threads and read by the display thread under fLock, except where
	// marked: what only the display thread touches.
	struct Record {
		HostWindow* window { nullptr };
		HostWindowState state;
		bool stateChanged { true };
		bool destroyed { false };
		std::vector<uint32> pixels; // the last frame, 0xAARRGGBB
		int32 width { 0 };
		int32 height { 0 };
		HostRegion damage;
		SDL_Window* native { nullptr }; // written by the display thread under fLock
		uint32 nativeId { 0 };
		std::vector<std::string> drops;
		// A key that gives text waits here for SDL's text event, which says what the user's
		// keyboard layout made of it; the text is kept for the key's release.
		std::unique_ptr<HostMessage> pendingKey;
		std::map<int32, std::string> keyText; // by scancode
		bool focused { false }; // the desktop's keyboard focus, as its events tell
		// Display thread only: the frame as copied out for the screen.
		std::vector<uint32> shown;
		int32 shownWidth { 0 };
		int32 shownHeight { 0 };
	};

	// Takes what the windows handed over under fLock, then talks to SDL without it: SDL and
	// the X server may take long (a window's first map waits for the server), and windows'
	// threads must not wait for that.
	void _Update();
	// SDL video on a desktop driver (X11 or Wayland, or the one named by SDL_VIDEODRIVER).
	bool _StartVideo();
	void _ApplyState(Record& record, const HostWindowState& state);
	void _Blit(Record& record, const HostRegion& damage);
	void _HandleEvent(const SDL_Event& event);
	Record* _RecordForId(uint32 windowId);
	void _HandleText(const SDL_Event& event);
	// Posts the keys still waiting for their text as they are (fLock held).
	void _FlushPendingKeys();
	// The wait of one round: shortened while a loss of the application's focus settles.
	int32 _WaitMs(int32 timeoutMs);
	// Tells every window when none of them has kept the focus (a click into another
	// application): the focus moving between two of our windows may arrive as a loss and a
	// gain apart, so a loss counts once it has lasted kFocusSettleMs.
	void _CheckApplicationFocus();

	std::mutex fLock; // guards everything below
	std::map<HostWindow*, std::shared_ptr<Record>> fRecords;
	std::vector<SDL_Window*> fRetired;
	bool fInitialised { false };
	uint32 fWakeEvent { 0 };
	bool fWakePending { false };
	// Mouse buttons held, as the events so far tell (not SDL's state at handling time, which
	// may already be past the event).
	uint32 fHeldButtons { 0 };
	// Display thread only: whether a window of ours had the focus, and since when (SDL ticks)
	// none has had it while that loss settles, 0 otherwise.
	bool fApplicationFocused { false };
	uint64 fFocusLostAt { 0 };
};
