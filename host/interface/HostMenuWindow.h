// The pop-up window that shows one open menu. It draws the menu and passes every pointer and
// key event it gets on to the owner window (the window of the menu's bar or field), with the
// pointer in screen coordinates, where the menu tracker decides what it means. It never locks
// the owner window. The application does not list it: it lives and dies with its menu.
//
// Threads: its own, like every window; the owner's thread adds and removes the menu with this
// window locked.
#pragma once

#include "host/app/HostMessenger.h"
#include "host/interface/HostWindow.h"

class HostMenuWindow : public HostWindow {
public:
	// Input relayed to the owner: a copy of the event with "screen_where" (HostPoint) added.
	static constexpr uint32 kRelayedInput = '_MRI';
	// How long a relayed release may wait for room in a full owner queue (microseconds).
	static constexpr bigtime_t kReleaseRelayWait = 250000;

	HostMenuWindow(HostRect frame, HostMessenger owner);
	~HostMenuWindow() override;

	void DispatchMessage(HostMessage* message, HostHandler* target) override;
	// The view that holds the menu, one pixel inside the window's edge.
	HostView* Edge() const;

private:
	HostMessenger fOwner;
};
