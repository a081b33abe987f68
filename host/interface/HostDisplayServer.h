// The display back end, as the windows see it. A window reports its state (title, frame,
// limits, shown or hidden) and hands over each finished frame with the area that changed; the
// back end shows them. The headless back end, used when no other is installed, keeps nothing
// but counts; the desktop back end (HostSdlDisplay) shows SDL2 windows.
//
// Threads: every call comes from a window's thread with that window's lock held, so a back end
// must not wait for anything that may wait for a window lock. Each call is short: copy and
// return.
#pragma once

#include <string>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"

class HostWindow;

struct HostWindowState {
	std::string title;
	HostRect frame;         // content area in screen coordinates
	float minWidth { 0 };
	float maxWidth { 32767 };
	float minHeight { 0 };
	float maxHeight { 32767 };
	bool hidden { true };
	bool resizable { true };
	bool closable { true };
	// Modal and floating windows stay above the others; a menu window is a borderless pop-up
	// that takes no focus; a window without a border look has no frame.
	host_window_look look { HOST_TITLED_WINDOW_LOOK };
	host_window_feel feel { HOST_NORMAL_WINDOW_FEEL };
};

class HostDisplayServer {
public:
	virtual ~HostDisplayServer() = default;

	// The installed back end, or the headless one.
	static HostDisplayServer* Current();
	// Installs a back end (null returns to headless). Install before the first window.
	static void Install(HostDisplayServer* server);

	virtual void WindowCreated(HostWindow* window, const HostWindowState& state);
	virtual void WindowChanged(HostWindow* window, const HostWindowState& state);
	virtual void WindowDestroyed(HostWindow* window);
	// `frame` is the window's whole buffer; only `changed` differs from the last frame.
	virtual void FramePresented(HostWindow* window, const HostBitmap& frame, const HostRegion& changed);
};
