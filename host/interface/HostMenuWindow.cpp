#include "host/interface/HostMenuWindow.h"

#include "host/interface/HostView.h"

HostMenuWindow::HostMenuWindow(HostRect frame, HostMessenger owner)
	:
	HostWindow(frame, "menu", HOST_NO_BORDER_WINDOW_LOOK, HOST_MENU_WINDOW_FEEL, HOST_NOT_MOVABLE
		| HOST_NOT_CLOSABLE | HOST_NOT_RESIZABLE | HOST_NOT_ZOOMABLE | HOST_NOT_MINIMIZABLE),
	fOwner(owner)
{
	// The frame's line: the window's edge pixels, around the menu placed one pixel inside.
	auto* edge = new HostView(Bounds(), "_menu_edge", HOST_FOLLOW_ALL_SIDES, 0);
	edge->SetViewColor(130, 130, 130);
	AddChild(edge);
	SetPulseRate(0);
}

HostMenuWindow::~HostMenuWindow()
{
	// The menu belongs to its item: it must not go down with the window.
	HostView* edge = ChildAt(0);
	while (edge != nullptr && edge->CountChildren() > 0)
		edge->RemoveChild(edge->ChildAt(0));
}

HostView* HostMenuWindow::Edge() const
{
	return ChildAt(0);
}

void HostMenuWindow::DispatchMessage(HostMessage* message, HostHandler* target)
{
	switch (message->what) {
		case HOST_MOUSE_DOWN:
		case HOST_MOUSE_UP:
		case HOST_MOUSE_MOVED:
		case HOST_MOUSE_WHEEL_CHANGED:
		case HOST_KEY_DOWN:
		case HOST_KEY_UP: {
			HostMessage relayed(*message);
			relayed.what = kRelayedInput;
			relayed.AddInt32("_relayed_what", static_cast<int32>(message->what));
			HostPoint where;
			if (message->FindPoint("where", &where) == HOST_OK)
				relayed.AddPoint("screen_where", where + Frame().LeftTop());
			// A full owner queue drops a move at once; a release waits a moment for room, since
			// the menus would go on tracking a button that is up. The wait is bounded: the
			// owner may itself be waiting for this window to close.
			const bool release = message->what == HOST_MOUSE_UP || message->what == HOST_KEY_UP;
			fOwner.SendMessage(&relayed, nullptr, release ? kReleaseRelayWait : 0);
			return;
		}
		case HOST_QUIT_REQUESTED:
			// Only its menu's tracker closes it.
			return;
		default:
			break;
	}
	HostWindow::DispatchMessage(message, target);
}
