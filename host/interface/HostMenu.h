// A list of items, laid out in a column (a menu that pops up) or in a row (a menu bar). It owns
// its items, and each item owns its submenu, so deleting the top menu deletes the whole tree.
//
// A column menu is not a child of any view while closed. It opens in a pop-up window of its own
// (HostMenuWindow), placed on the screen next to the item it opens from, and closes again when
// an item is chosen, on Escape, or on a click outside every open menu. While it is open the
// window that holds the menu bar (or menu field) tracks the pointer and the keys for it: the
// pop-up window only draws the menu and passes its input on.
//
// Threads: a menu is used by the thread that holds the lock of the window its bar or field
// lives in (the owner window). While the menu is shown, its pop-up window's thread draws it;
// every change then also takes that pop-up window's lock. The pop-up window's thread never
// locks the owner window, so the order owner, then pop-up, cannot deadlock.
#pragma once

#include <vector>

#include "host/app/HostMessenger.h"
#include "host/interface/HostView.h"

class HostMenuItem;
class HostMenuTracker;

enum host_menu_layout {
	HOST_ITEMS_IN_ROW = 0,
	HOST_ITEMS_IN_COLUMN = 1,
};

class HostMenu : public HostView {
public:
	// `name` is also the label of the item that holds the menu as its submenu.
	explicit HostMenu(const char* name, host_menu_layout layout = HOST_ITEMS_IN_COLUMN);
	// Deletes the items (and their submenus).
	~HostMenu() override;

	// Items. The menu owns what it is given. Adding fails (false, nothing taken) for null, for
	// an item already in a menu, or for an index outside 0 ... CountItems().
	bool AddItem(HostMenuItem* item);
	bool AddItem(HostMenuItem* item, int32 index);
	// Adds an item with `submenu` as its submenu, labelled with the submenu's name.
	bool AddItem(HostMenu* submenu);
	bool AddItem(HostMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Takes the item out; the caller owns it afterwards.
	bool RemoveItem(HostMenuItem* item);
	HostMenuItem* RemoveItem(int32 index);
	// Takes out the item that holds the submenu and deletes that item, but not the submenu,
	// which the caller owns afterwards.
	bool RemoveItem(HostMenu* submenu);
	// Takes out `count` items from `index` (as many as there are), deleting them if asked.
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	int32 CountItems() const { return static_cast<int32>(fItems.size()); }
	HostMenuItem* ItemAt(int32 index) const;
	HostMenu* SubmenuAt(int32 index) const;
	int32 IndexOf(const HostMenuItem* item) const;
	int32 IndexOf(const HostMenu* submenu) const;
	// Searches this menu and its submenus.
	HostMenuItem* FindItem(const char* label) const;
	HostMenuItem* FindItem(uint32 command) const;
	// The first marked item of this menu (not of its submenus), or null.
	HostMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;

	// Aims every item currently in the menu (not those of submenus) at the target.
	status_t SetTargetForItems(HostHandler* target);
	status_t SetTargetForItems(HostMessenger messenger);

	// A disabled menu shows all its items greyed and cannot be opened.
	void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// In radio mode exactly one item is marked once any is: marking one unmarks the others,
	// and choosing an item marks it.
	void SetRadioMode(bool radio);
	bool IsRadioMode() const { return fRadioMode; }
	// The superitem's label follows the marked item's (a menu field then shows the choice).
	void SetLabelFromMarked(bool labelFromMarked);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	// The item that holds this menu as its submenu, and that item's menu; null for a top menu.
	HostMenuItem* Superitem() const { return fSuperitem; }
	HostMenu* Supermenu() const;
	host_menu_layout Layout() const { return fLayout; }

	// The window whose bar or field this menu (or the menu above it) belongs to; for a menu
	// that is shown in a pop-up window, not that pop-up window. Null when it belongs to none.
	HostWindow* OwnerWindow() const;
	// The item under the pointer or the keyboard while the menu is open, or -1.
	int32 SelectedIndex() const { return fSelected; }
	bool IsOpen() const { return fOpen; }
	// The size the menu wants: a column as wide as its widest item, a row as tall as its font.
	void GetPreferredSize(float* width, float* height) override;

	// Hooks.
	void Draw(HostRect updateRect) override;
	void AttachedToWindow() override;

protected:
	// The index of the item at the point (menu coordinates), or -1.
	int32 ItemIndexAt(HostPoint where);
	// Lays the items out again before the next use.
	void InvalidateLayout();
	void LayOut();
	// Whether this menu is a bar (items in a row inside a window's tree).
	bool IsBar() const { return fLayout == HOST_ITEMS_IN_ROW; }
	// Whether a change of the selection redraws the whole menu (a menu field's button).
	void SetRedrawWhole(bool whole) { fRedrawWhole = whole; }
	// Colours and metrics of menus.
	static HostColor BackgroundColor();
	static HostColor SelectedColor();
	float ItemHeight() const;

private:
	friend class HostMenuItem;
	friend class HostMenuTracker;

	// Held for each change of the menu's state: the lock of the pop-up window showing the menu,
	// when it shows and the calling thread does not hold that lock already.
	class ShownLock {
	public:
		explicit ShownLock(const HostMenu* menu);
		~ShownLock();
		ShownLock(const ShownLock&) = delete;
		ShownLock& operator=(const ShownLock&) = delete;

	private:
		HostWindow* fLocked { nullptr };
	};

	// Called when an item's looks change: redraws it if the menu is shown.
	void _ItemChanged(HostMenuItem* item, bool sizeChanged);
	void _ItemMarked(HostMenuItem* item);
	void _SetSelected(int32 index);
	void _SetOpen(HostMenuTracker* tracker) { fTracker = tracker; fOpen = tracker != nullptr; }
	// Scrolls a column taller than its window so that the item is in view.
	void _ScrollToItem(int32 index);
	void _DrawItem(HostMenuItem* item, int32 index);
	bool _Insert(HostMenuItem* item, int32 index);

	std::vector<HostMenuItem*> fItems;
	HostMenuItem* fSuperitem { nullptr };
	host_menu_layout fLayout;
	bool fEnabled { true };
	bool fRadioMode { false };
	bool fLabelFromMarked { false };
	bool fLayoutValid { false };
	bool fOpen { false };
	bool fRedrawWhole { false };
	int32 fSelected { -1 };
	HostMenuTracker* fTracker { nullptr }; // while open
	float fPreferredWidth { 0 };
	float fPreferredHeight { 0 };
};
