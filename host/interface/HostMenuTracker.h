// The state of open menus of one window: which menu of which bar is open, the chain of open
// submenus with their pop-up windows, and what the pointer and the keys do to them. The window
// owns one and hands it every input event while menus are open (its own, and those its menus'
// pop-up windows relay), so the window's other views see none of them.
//
// Threads: the owner window's thread, or a thread holding the owner's lock.
#pragma once

#include <vector>

#include "host/app/HostMessenger.h"
#include "host/support/HostRect.h"

class HostMenu;
class HostMenuBar;
class HostMenuItem;
class HostMenuWindow;
class HostMessage;
class HostWindow;

class HostMenuTracker {
public:
	explicit HostMenuTracker(HostWindow* owner);
	~HostMenuTracker();

	HostMenuTracker(const HostMenuTracker&) = delete;
	HostMenuTracker& operator=(const HostMenuTracker&) = delete;

	// Opens the submenu of the bar's item; `pressed`: the mouse button is down on the item.
	void Open(HostMenuBar* bar, int32 index, bool pressed, bool selectFirst);
	bool IsTracking() const { return fBar != nullptr; }
	// Whether input must come here: menus are open, or the release of the click that closed
	// them is still to come (it belongs to that click, not to the view under it).
	bool TakesInput() const { return fBar != nullptr || fSwallowUp; }
	HostMenuBar* Bar() const { return fBar; }
	// Closes every open menu (calls the window's MenusEnded when menus were open).
	void CloseAll();
	// Forgets the bar (it is leaving the window): closes its menus.
	void BarGone(HostMenuBar* bar);

	// Takes the input events while menus are open: the owner's own (window coordinates) and
	// relayed ones. True when the event was used up here.
	bool Filter(HostMessage* message);

private:
	struct Level {
		HostMenu* menu;
		HostMenuWindow* window;
		HostMessenger messenger;
		HostRect frame; // the pop-up window's frame on the screen
	};
	// Where the pointer is: level -1 is the bar, 0... the open pop-ups; level -2 is nowhere.
	struct Hit {
		int32 level { -2 };
		int32 index { -1 };
	};

	void _OpenBarItem(int32 index, bool selectFirst);
	void _OpenLevel(HostMenu* menu, HostRect anchor, bool below, bool selectFirst, float minWidth);
	void _Close(bool notify);
	void _MouseOver(int32 level, int32 index);
	HostRect _BarScreenFrame() const;
	HostRect _ItemScreenFrame(int32 level, int32 index) const;
	void _CloseLevelsFrom(int32 level);
	void _Select(int32 level, int32 index);
	HostMenu* _MenuOf(int32 level) const;
	HostRect _ScreenFrameOf(int32 level) const;
	HostPoint _ToMenu(int32 level, HostPoint screen) const;
	Hit _HitTest(HostPoint screen) const;
	void _Choose(HostMenuItem* item);

	void _MouseDown(HostPoint screen);
	void _MouseMoved(HostPoint screen, uint32 buttons);
	void _MouseUp(HostPoint screen);
	void _Wheel(HostPoint screen, float delta);
	void _Key(int32 key);
	void _MoveSelection(int32 step);

	HostWindow* fOwner;
	HostMenuBar* fBar { nullptr };
	int32 fBarIndex { -1 };
	std::vector<Level> fLevels;
	bool fPressOpened { false }; // the press now held opened the menu
	bool fButtonDown { false };
	bool fSticky { false };      // a click left the menus open: a release outside keeps them
	bool fSwallowUp { false };   // the click that closed the menus is still down
};
