/*
 * Runs one window's menu session: fBar is the bar whose title is open (null when idle), and
 * fLevels is a stack of pop-up windows, where level 0 is the title's menu and each deeper level is
 * a submenu. Filter takes both the owner's input and input relayed from the menu windows, turns
 * points into screen coordinates, and passes them to _MouseDown, _MouseMoved, _MouseUp, _Wheel or
 * _Key. It returns true for events the window must not see. Hit tests report level -1 for the bar,
 * and _MouseDown treats level -2 as a point outside every menu. Closing pops levels from the
 * deepest first, clears the bar's selection, and calls MenusEnded for the key bar only when asked
 * to.
 */
#include "host/interface/HostMenuTracker.h"

#include <algorithm>
#include <cmath>

#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostMenuWindow.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostWindow.h"

namespace {

// Usable: enabled and not a separator.
bool Usable(const HostMenuItem* item)
{
	// A separator is never usable, even when it is enabled.
	return item != nullptr && !item->IsSeparator() && item->IsEnabled();
}

// Opens somewhere to go: an enabled submenu with items.
bool Opens(const HostMenuItem* item)
{
	// An enabled submenu with no items can still be selected but does not open.
	return Usable(item) && item->Submenu() != nullptr && item->Submenu()->CountItems() > 0;
}

} // namespace

HostMenuTracker::HostMenuTracker(HostWindow* owner)
	:
	fOwner(owner)
{
}

HostMenuTracker::~HostMenuTracker()
{
	// Passes false, so destroying the tracker never calls MenusEnded.
	_Close(false);
}

void HostMenuTracker::Open(HostMenuBar* bar, int32 index, bool pressed, bool selectFirst)
{
	// Opening a title on another bar first ends the old session and notifies its window.
	if (fBar != nullptr && fBar != bar)
		CloseAll();
	// On the title that is already open, a keyboard start does nothing, while a press closes the
	// menu and sets fSwallowUp so the matching release is dropped.
	if (fBar == bar && fBarIndex == index) {
		// A second click on the open menu's title closes it.
		if (pressed) {
			CloseAll();
			fSwallowUp = true;
		}
		return;
	}
	// Only a new session clears pointer capture and runs MenusBeginning; moving between titles in
	// a running session skips both.
	const bool starting = fBar == nullptr;
	fBar = bar;
	fButtonDown = pressed;
	fPressOpened = pressed;
	if (starting) {
		// A session started without a press is sticky, so a later release away from the menus does
		// not close it.
		fSticky = !pressed;
		fSwallowUp = false;
		// The view that got the press must not keep the pointer: the menus have it now.
		fOwner->fPressedView = nullptr;
		fOwner->fMaskView = nullptr;
		fOwner->fMaskEvents = 0;
		if (!bar->_IsFieldBar() && bar == fOwner->KeyMenuBar()) {
			// The token is saved because the hook may remove or replace the bar; the bar is then
			// compared by token rather than by pointer.
			int64 token = bar->Token();
			fOwner->MenusBeginning();
			// The hook may have taken the bar away.
			if (fBar == nullptr || fOwner->KeyMenuBar() == nullptr || fOwner->KeyMenuBar()->Token() != token) {
				// fBar may already be null if BarGone ran while the hook was running.
				fBar = nullptr;
				return;
			}
		}
	}
	_OpenBarItem(index, selectFirst);
}

void HostMenuTracker::CloseAll()
{
	_Close(true);
}

void HostMenuTracker::BarGone(HostMenuBar* bar)
{
	if (fBar == bar)
		_Close(false);
}

void HostMenuTracker::_Close(bool notify)
{
	if (fBar == nullptr)
		return;
	// All pop-up levels close before fBar is cleared, because closing uses the levels and not the
	// bar.
	_CloseLevelsFrom(0);
	HostMenuBar* bar = fBar;
	fBar = nullptr;
	fBarIndex = -1;
	fSticky = false;
	fPressOpened = false;
	bar->_SetSelected(-1);
	// Mirrors the condition for MenusBeginning, so only the key bar's session is ended, and only
	// when notify is set.
	if (notify && !bar->_IsFieldBar() && bar == fOwner->KeyMenuBar())
		fOwner->MenusEnded();
}

void HostMenuTracker::_OpenBarItem(int32 index, bool selectFirst)
{
	_CloseLevelsFrom(0);
	fBarIndex = index;
	// The title is highlighted even when its item has nothing to open.
	fBar->_SetSelected(index);
	HostMenuItem* item = fBar->ItemAt(index);
	if (!Opens(item))
		return;
	HostMenu* menu = item->Submenu();
	if (fBar->_IsFieldBar()) {
		// A choice opens on its current value.
		_OpenLevel(menu, _BarScreenFrame(), true, false, _BarScreenFrame().Width() + 1);
		// Opens with the current choice selected; when nothing is marked and selectFirst is set,
		// the first usable item is selected.
		int32 marked = menu->FindMarkedIndex();
		if (marked >= 0)
			_Select(0, marked);
		else if (selectFirst)
			_MoveSelection(1);
		return;
	}
	_OpenLevel(menu, _ItemScreenFrame(-1, index), true, selectFirst, 0);
}

void HostMenuTracker::_OpenLevel(HostMenu* menu, HostRect anchor, bool below, bool selectFirst, float minWidth)
{
	float width = 0, height = 0;
	menu->GetPreferredSize(&width, &height);
	const HostRect screen = HostScreen().Frame();
	// Pixels, with the window's one-pixel edge around the menu.
	const float w = std::min(std::max(width + 1, minWidth - 2) + 2, screen.Width() + 1);
	float h = std::min(height + 1 + 2, screen.Height() + 1);
	float x = below ? anchor.left : anchor.right + 1;
	// A submenu starts 1 pixel above its parent item, so after the menu's 1-pixel inset its first
	// item lines up with that item.
	float y = below ? anchor.bottom + 1 : anchor.top - 1;
	if (x + w - 1 > screen.right)
		x = below ? screen.right + 1 - w : anchor.left - w;
	if (below) {
		// Never over the title it drops from: below it, or above when that has more room,
		// cut to the room there (a long menu scrolls).
		const float roomBelow = screen.bottom - anchor.bottom;
		const float roomAbove = anchor.top - screen.top;
		// For example, with screen bottom 767, an anchor from 680 to 700 and h = 300: room below
		// is 67 and room above is 680, so the menu goes above with y = 380.
		if (h > roomBelow && roomAbove > roomBelow) {
			h = std::min(h, roomAbove);
			y = anchor.top - h;
		} else {
			// The max keeps the height at 1 or more even when the title touches the bottom of the
			// screen.
			h = std::max(std::min(h, roomBelow), 1.0f);
		}
	} else if (y + h - 1 > screen.bottom) {
		y = screen.bottom + 1 - h;
	}
	// The left and top clamps come last, so a menu larger than the screen starts at its top-left
	// corner.
	x = std::max(x, screen.left);
	y = std::max(y, screen.top);
	const HostRect frame(x, y, x + w - 1, y + h - 1);

	auto* window = new HostMenuWindow(frame, HostMessenger(fOwner));
	HostMessenger messenger(window);
	// The window is locked while the menu is moved into its edge view and reset.
	window->Lock();
	menu->ScrollTo(HostPoint(0, 0));
	menu->MoveTo(HostPoint(1, 1));
	menu->ResizeTo(w - 3, h - 3);
	window->Edge()->AddChild(menu);
	menu->_SetOpen(this);
	menu->fSelected = -1;
	window->Unlock();
	// The level is pushed before _MoveSelection, because that method works on the deepest level.
	fLevels.push_back({ menu, window, messenger, frame });
	if (selectFirst)
		_MoveSelection(1);
	// The window is shown only after its first selection is set.
	window->Show();
}

void HostMenuTracker::_CloseLevelsFrom(int32 level)
{
	// The max means any negative level closes every level.
	while (static_cast<int32>(fLevels.size()) > std::max(level, 0)) {
		Level closing = fLevels.back();
		fLevels.pop_back();
		HostMenu* menu = closing.menu;
		// LockTarget fails when the window is already gone; the menu is reset either way in the
		// lines that follow.
		if (closing.messenger.LockTarget()) {
			menu->fSelected = -1;
			menu->RemoveSelf();
			closing.window->Hide();
			closing.window->Unlock();
			HostMessage close(HostMenuWindow::kClose);
			// The close request is sent only after the window has been unlocked.
			closing.messenger.SendMessage(&close, nullptr, 0);
		}
		// (A window that is gone already gave its menu back as it went.)
		menu->fSelected = -1;
		menu->_SetOpen(nullptr);
		menu->ScrollTo(HostPoint(0, 0));
	}
}

HostMenu* HostMenuTracker::_MenuOf(int32 level) const
{
	// Level -1 is the bar itself, which is a HostMenu.
	if (level == -1)
		return fBar;
	if (level < 0 || level >= static_cast<int32>(fLevels.size()))
		return nullptr;
	return fLevels[level].menu;
}

void HostMenuTracker::_Select(int32 level, int32 index)
{
	HostMenu* menu = _MenuOf(level);
	if (menu == nullptr)
		return;
	menu->_SetSelected(index);
	// Scrolls a long menu so the selected item is visible.
	menu->_ScrollToItem(index);
}

HostRect HostMenuTracker::_BarScreenFrame() const
{
	HostRect bounds = fBar->Bounds();
	HostPoint leftTop = fBar->ConvertToScreen(bounds.LeftTop());
	return HostRect(leftTop.x, leftTop.y, leftTop.x + bounds.Width(), leftTop.y + bounds.Height());
}

HostRect HostMenuTracker::_ItemScreenFrame(int32 level, int32 index) const
{
	HostMenu* menu = _MenuOf(level);
	HostMenuItem* item = menu != nullptr ? menu->ItemAt(index) : nullptr;
	if (item == nullptr)
		return HostRect();
	HostRect frame = item->Frame();
	if (level == -1) {
		HostPoint leftTop = fBar->ConvertToScreen(frame.LeftTop());
		return frame.OffsetToCopy(leftTop);
	}
	const Level& open = fLevels[level];
	HostPoint scroll = menu->Bounds().LeftTop();
	// Adds the window's origin and its 1-pixel edge and subtracts the scroll offset, for example a
	// window at left 200, unscrolled, puts an item at 0 at 201.
	return frame.OffsetByCopy(open.frame.left + 1 - scroll.x, open.frame.top + 1 - scroll.y);
}

HostPoint HostMenuTracker::_ToMenu(int32 level, HostPoint screen) const
{
	const Level& open = fLevels[level];
	HostPoint scroll = open.menu->Bounds().LeftTop();
	// The inverse of _ItemScreenFrame: screen coordinates into the scrolled menu's coordinates.
	return HostPoint(screen.x - open.frame.left - 1 + scroll.x, screen.y - open.frame.top - 1 + scroll.y);
}

HostMenuTracker::Hit HostMenuTracker::_HitTest(HostPoint screen) const
{
	// The deepest level is tested first because a submenu may overlap its parent.
	for (int32 level = static_cast<int32>(fLevels.size()) - 1; level >= 0; level--) {
		if (fLevels[level].frame.Contains(screen))
			return { level, fLevels[level].menu->ItemIndexAt(_ToMenu(level, screen)) };
	}
	if (fBar != nullptr && _BarScreenFrame().Contains(screen)) {
		// Screen to window coordinates by subtracting the owner's frame origin, then into the
		// bar's own coordinates.
		HostPoint local = fBar->ConvertFromWindow(screen - fOwner->Frame().LeftTop());
		return { -1, fBar->ItemIndexAt(local) };
	}
	return {};
}

void HostMenuTracker::_Choose(HostMenuItem* item)
{
	// Computed before _Close, which clears fBar.
	const bool keyBar = !fBar->_IsFieldBar() && fBar == fOwner->KeyMenuBar();
	// The session closes without notifying, so MenusEnded runs only after Invoke has returned.
	_Close(false);
	// The menus are gone before the message goes out, as the user sees it.
	item->Invoke();
	if (keyBar)
		fOwner->MenusEnded();
}

void HostMenuTracker::_MouseOver(int32 level, int32 index)
{
	HostMenu* menu = _MenuOf(level);
	HostMenuItem* item = menu->ItemAt(index);
	const int32 next = level + 1;
	// Hovering the item whose submenu is already open leaves that submenu alone.
	if (next < static_cast<int32>(fLevels.size()) && item != nullptr && fLevels[next].menu == item->Submenu())
		return; // its submenu is open already
	_CloseLevelsFrom(next);
	// An unusable item under the pointer clears the selection instead of highlighting it.
	_Select(level, Usable(item) ? index : -1);
	if (Opens(item))
		_OpenLevel(item->Submenu(), _ItemScreenFrame(level, index), false, false, 0);
}

void HostMenuTracker::_MouseDown(HostPoint screen)
{
	fButtonDown = true;
	Hit hit = _HitTest(screen);
	// A press on the bar but not on any title also counts as outside and closes the session.
	if (hit.level == -2 || (hit.level == -1 && (hit.index == fBarIndex || hit.index < 0))) {
		// Outside the menus, or the open menu's title again: close, and let the release go.
		CloseAll();
		fSwallowUp = true;
		return;
	}
	if (hit.level == -1) {
		// A field bar has only its one title, and pressing it again closes the menu above, so it
		// opens nothing here.
		if (HostMenuItem* item = fBar->ItemAt(hit.index); Usable(item) && !fBar->_IsFieldBar()) {
			_OpenBarItem(hit.index, false);
			fPressOpened = true;
		}
		return;
	}
	// A press inside a menu does not count as a title press, so the release then chooses or stays
	// open.
	fPressOpened = false;
	_MouseOver(hit.level, hit.index);
}

void HostMenuTracker::_MouseMoved(HostPoint screen, uint32 buttons)
{
	fButtonDown = buttons != 0;
	Hit hit = _HitTest(screen);
	if (hit.level == -1) {
		// Sliding along the bar switches titles whether or not a button is held.
		if (hit.index >= 0 && hit.index != fBarIndex && !fBar->_IsFieldBar() && Usable(fBar->ItemAt(hit.index)))
			_OpenBarItem(hit.index, false);
		return;
	}
	if (hit.level >= 0) {
		_MouseOver(hit.level, hit.index);
		return;
	}
	// Off every menu: the deepest menu shows nothing chosen.
	if (!fLevels.empty())
		_Select(static_cast<int32>(fLevels.size()) - 1, -1);
}

void HostMenuTracker::_MouseUp(HostPoint screen)
{
	fButtonDown = false;
	// The value is read and cleared, so each press counts for only one release.
	const bool pressOpened = fPressOpened;
	fPressOpened = false;
	Hit hit = _HitTest(screen);
	if (hit.level >= 0) {
		HostMenuItem* item = _MenuOf(hit.level)->ItemAt(hit.index);
		// A release on a usable plain item chooses it; a release on a separator, a disabled item
		// or a submenu item makes the session sticky.
		if (Usable(item) && item->Submenu() == nullptr) {
			_Choose(item);
			return;
		}
		fSticky = true;
		return;
	}
	if (hit.level == -1 && pressOpened && hit.index == fBarIndex) {
		// A click on the title: the menu stays open for the next click.
		fSticky = true;
		return;
	}
	// For example, after pressing a title, dragging off every menu and releasing, the session is
	// not sticky and closes.
	if (!fSticky)
		CloseAll();
}

void HostMenuTracker::_Wheel(HostPoint screen, float delta)
{
	Hit hit = _HitTest(screen);
	if (hit.level < 0)
		return;
	HostMenu* menu = fLevels[hit.level].menu;
	float width = 0, height = 0;
	menu->GetPreferredSize(&width, &height);
	HostRect bounds = menu->Bounds();
	// Each wheel step scrolls three rows: with ItemHeight 20 and delta 1 the menu moves 60 pixels,
	// clamped between 0 and the hidden height.
	float y = std::clamp(bounds.top + delta * 3 * menu->ItemHeight(), 0.0f, std::max(0.0f, height - bounds.Height()));
	// The menu lives in its pop-up window, so scrolling happens under the lock.
	HostMenu::ShownLock lock(menu);
	menu->ScrollTo(HostPoint(0, std::floor(y)));
}

void HostMenuTracker::_MoveSelection(int32 step)
{
	if (fLevels.empty())
		return;
	const int32 level = static_cast<int32>(fLevels.size()) - 1;
	HostMenu* menu = fLevels[level].menu;
	const int32 count = menu->CountItems();
	int32 start = menu->SelectedIndex();
	if (start < 0)
		start = step > 0 ? -1 : count;
	for (int32 k = 1; k <= count; k++) {
		// The double modulo keeps negative results in range and wraps around: count 5, start 0,
		// step -1 gives (-1 % 5 + 5) % 5 = 4.
		int32 index = ((start + step * k) % count + count) % count;
		if (Usable(menu->ItemAt(index))) {
			_Select(level, index);
			return;
		}
	}
}

void HostMenuTracker::_Key(int32 key)
{
	const int32 deepest = static_cast<int32>(fLevels.size()) - 1;
	HostMenu* menu = _MenuOf(deepest);
	HostMenuItem* selected = menu != nullptr ? menu->ItemAt(menu->SelectedIndex()) : nullptr;
	auto moveAlongBar = [&](int32 step) {
		const int32 count = fBar->CountItems();
		// k stops before count, so the search never comes back to the current title.
		for (int32 k = 1; k < count; k++) {
			int32 index = ((fBarIndex + step * k) % count + count) % count;
			if (Usable(fBar->ItemAt(index))) {
				_OpenBarItem(index, true);
				return;
			}
		}
	};
	switch (key) {
		case HOST_ESCAPE:
			CloseAll();
			return;
		case HOST_UP_ARROW:
			_MoveSelection(-1);
			return;
		case HOST_DOWN_ARROW:
			_MoveSelection(1);
			return;
		case HOST_RIGHT_ARROW:
			// Right opens the selected item's submenu with its first item selected; otherwise a
			// plain bar moves to the next title.
			if (deepest >= 0 && Opens(selected)) {
				_OpenLevel(selected->Submenu(), _ItemScreenFrame(deepest, menu->SelectedIndex()), false, true, 0);
				return;
			}
			if (!fBar->_IsFieldBar())
				moveAlongBar(1);
			return;
		case HOST_LEFT_ARROW:
			// Left closes only the deepest submenu; at level 0 a plain bar moves to the previous
			// title.
			if (deepest > 0) {
				_CloseLevelsFrom(deepest);
				return;
			}
			if (!fBar->_IsFieldBar())
				moveAlongBar(-1);
			return;
		case HOST_ENTER:
		case HOST_SPACE:
			// deepest is -1 when the open title had nothing to show.
			if (deepest < 0 || !Usable(selected))
				return;
			if (selected->Submenu() != nullptr) {
				if (Opens(selected))
					_OpenLevel(selected->Submenu(), _ItemScreenFrame(deepest, menu->SelectedIndex()), false, true, 0);
				return;
			}
			_Choose(selected);
			return;
		default:
			return;
	}
}

bool HostMenuTracker::Filter(HostMessage* message)
{
	// Relayed input carries the original event type and a screen point, while the owner's own
	// input carries a window-local "where".
	const bool relayed = message->what == HostMenuWindow::kRelayedInput;
	const uint32 what = relayed ? static_cast<uint32>(message->GetInt32("_relayed_what", 0)) : message->what;
	HostPoint screen;
	if (relayed) {
		message->FindPoint("screen_where", &screen);
	} else {
		HostPoint where;
		if (message->FindPoint("where", &where) == HOST_OK)
			screen = where + fOwner->Frame().LeftTop();
	}
	switch (what) {
		case HOST_MOUSE_DOWN:
			// When idle, the owner's own events pass through to the window, while relayed ones are
			// still consumed.
			if (fBar == nullptr)
				return relayed;
			_MouseDown(screen);
			return true;
		case HOST_MOUSE_UP:
			// fSwallowUp is checked before fBar, so the release that follows a closing press is
			// dropped even after the session ends.
			if (fSwallowUp) {
				fSwallowUp = false;
				return true;
			}
			if (fBar == nullptr)
				return relayed;
			_MouseUp(screen);
			return true;
		case HOST_MOUSE_MOVED:
			if (fBar == nullptr)
				return relayed;
			_MouseMoved(screen, static_cast<uint32>(message->GetInt32("buttons", 0)));
			return true;
		case HOST_MOUSE_WHEEL_CHANGED:
			if (fBar == nullptr)
				return relayed;
			{
			float delta = 0;
			message->FindFloat("wheel_delta_y", &delta);
			_Wheel(screen, delta);
		}
			return true;
		case HOST_KEY_DOWN:
			if (fBar == nullptr)
				return relayed;
			_Key(message->GetInt32("raw_char", 0));
			return true;
		case HOST_KEY_UP:
			// Key releases are consumed while a session is open, so the window never sees a
			// release without its press.
			return fBar != nullptr || relayed;
		case HOST_WINDOW_ACTIVATED:
			// Another window came forward: the menus close (the window still hears it).
			if (!relayed && !message->GetBool("active", true))
				CloseAll();
			// Deactivation closes the menus and notifies, yet returns false for the owner's own
			// message so the window still handles it.
			return relayed;
		default:
			return relayed;
	}
}
