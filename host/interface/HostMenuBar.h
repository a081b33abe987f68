// A menu whose items lie in a row along the top of a window; each item opens its submenu
// below it. The first menu bar added to a window becomes the window's key menu bar: the
// shortcuts of its items (and of their submenus' items) work while every menu is closed, and
// the window's MenusBeginning runs each time its menus open, before they show, and before a
// shortcut of one of its items is looked at (so the hook can enable or rebuild items first).
//
// Tracking: a press on an item opens its menu; releasing on the same item leaves the menu
// open (the next click chooses), dragging and releasing on an item chooses it. While menus are
// open, Left and Right move along the bar, Up and Down through a menu, Enter or space choose,
// and Escape closes them all.
//
// Threads: the window's thread, or a thread holding the window's lock.
#pragma once

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostMenu.h"

class HostMenuBar : public HostMenu {
public:
	// With `resizeToFit`, the bar takes the height of its font (plus room around the labels)
	// at once and again when it is attached; its width stays as given.
	HostMenuBar(HostRect frame, const char* name,
		uint32 resizingMode = HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP,
		host_menu_layout layout = HOST_ITEMS_IN_ROW, bool resizeToFit = true);
	~HostMenuBar() override;

	// Opens the submenu of the item at `index` as a click would (its menu stays open),
	// selecting its first item when `selectFirst` (as the keyboard does). Does nothing for a
	// bar outside a window, a disabled bar or item, or an item without a submenu.
	void StartMenuBar(int32 index, bool selectFirst = false);
	// Whether a menu of this bar is open.
	bool IsTracking() const;

	// Hooks.
	void MouseDown(HostPoint where) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(HostRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	friend class HostMenuField;
	friend class HostMenuTracker;

	// A menu field's bar: one item drawn as a pop-up button, never the key menu bar, no
	// MenusBeginning.
	void _MakeFieldBar()
	{
		fFieldBar = true;
		SetRedrawWhole(true);
	}
	bool _IsFieldBar() const { return fFieldBar; }
	void _FitHeight();

	bool fResizeToFit;
	bool fFieldBar { false };
};
