/*
 * Keeps a menu's item list, its selection index, its radio and label-from-marked rules and its
 * submenu links consistent as items come and go, lays the items out into frames and draws them.
 * Each change of shared state is made under a ShownLock, so the thread of a pop-up window showing
 * the menu never sees it half changed. Layout is lazy: InvalidateLayout clears fLayoutValid, and
 * LayOut, which hit testing, sizing, scrolling and drawing call first, rebuilds every item's frame
 * once. Items report changes of their looks or their mark through _ItemChanged and _ItemMarked,
 * which redraw only the affected frames or relay out the menu.
 */
#include "host/interface/HostMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/interface/HostMenuItem.h"
#include "host/interface/HostMenuTracker.h"
#include "host/interface/HostSeparatorItem.h"
#include "host/interface/HostWindow.h"

namespace {

// Room in a column: the mark's column on the left, the gap before a shortcut, the submenu
// arrow's column on the right.
constexpr float kMarkWidth = 20;
constexpr float kShortcutGap = 20;
constexpr float kArrowWidth = 14;
constexpr float kRightMargin = 10;
// Padding on each side of a bar item's label: a label 40 pixels wide gets a frame 56 pixels wide.
constexpr float kBarPadding = 8;

// How a shortcut reads: the command key is Ctrl here.
std::string ShortcutText(char key, uint32 modifiers)
{
	// A zero key means no shortcut; its empty text measures 0, so LayOut reserves no shortcut
	// column unless another item has one.
	if (key == 0)
		return {};
	std::string text;
	if (modifiers & HOST_SHIFT_KEY)
		text += "Shift+";
	if (modifiers & HOST_OPTION_KEY)
		text += "Alt+";
	if (modifiers & HOST_CONTROL_KEY)
		text += "Super+";
	// The command key is part of every shortcut, so "Ctrl+" always follows the other modifiers:
	// 'q' with HOST_SHIFT_KEY reads "Shift+Ctrl+Q".
	text += "Ctrl+";
	switch (static_cast<uint8>(key)) {
		case HOST_UP_ARROW: text += "Up"; break;
		case HOST_DOWN_ARROW: text += "Down"; break;
		case HOST_LEFT_ARROW: text += "Left"; break;
		case HOST_RIGHT_ARROW: text += "Right"; break;
		case HOST_SPACE: text += "Space"; break;
		default:
			// Lower-case ASCII letters show upper-case; any other key shows as its own character.
			text += static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
			break;
	}
	return text;
}

} // namespace

HostMenu::ShownLock::ShownLock(const HostMenu* menu)
{
	// Only a window of HOST_MENU_WINDOW_FEEL is a pop-up showing the menu; a bar or field sits in
	// the owner window, whose lock the caller holds. A lock the thread already holds is not taken
	// again.
	HostWindow* shown = menu != nullptr ? menu->Window() : nullptr;
	if (shown == nullptr || shown->Feel() != HOST_MENU_WINDOW_FEEL || shown->IsLocked())
		return;
	// fLocked is set only when Lock succeeds, so the destructor unlocks only what this object
	// locked.
	if (shown->Lock())
		fLocked = shown;
}

HostMenu::ShownLock::~ShownLock()
{
	if (fLocked != nullptr)
		fLocked->Unlock();
}

HostMenu::HostMenu(const char* name, host_menu_layout layout)
	:
	HostView(HostRect(0, 0, 0, 0), name, HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW),
	fLayout(layout)
{
	// The low colour matches the background so text drawn over it blends with the menu.
	SetViewColor(BackgroundColor());
	SetLowColor(BackgroundColor());
}

HostMenu::~HostMenu()
{
	// The open menus are closed before any item is deleted.
	if (fTracker != nullptr)
		fTracker->CloseAll();
	// Unlinking the superitem keeps it from pointing at this menu once it is gone.
	if (fSuperitem != nullptr) {
		fSuperitem->fSubmenu = nullptr;
		fSuperitem = nullptr;
	}
	// The list is emptied first and each item's fMenu cleared before deletion, so no item still
	// refers to this menu while it is deleted.
	std::vector<HostMenuItem*> items;
	items.swap(fItems);
	for (HostMenuItem* item : items) {
		item->fMenu = nullptr;
		delete item;
	}
}

bool HostMenu::_Insert(HostMenuItem* item, int32 index)
{
	// An item already in a menu is refused, so it is never owned twice.
	if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
		return false;
	// A menu cannot hold itself or a menu above it.
	for (const HostMenu* up = this; up != nullptr; up = up->Supermenu()) {
		// Refuses cycles: if the item's submenu is this menu or any menu above it, the tree would
		// contain itself.
		if (up == item->fSubmenu)
			return false;
	}
	ShownLock lock(this);
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	// Shifts the selection to follow its item: selected 2, inserting at 1 makes it 3. No selection
	// (-1) is never moved, since index is at least 0.
	if (fSelected >= index)
		fSelected++;
	// A marked item inserted in radio mode wins; the others are unmarked here, and
	// InvalidateLayout below redraws them.
	if (fRadioMode && item->fMarked) {
		for (HostMenuItem* other : fItems) {
			if (other != item)
				other->fMarked = false;
		}
	}
	if (fLabelFromMarked && item->fMarked && fSuperitem != nullptr)
		fSuperitem->SetLabel(item->Label());
	InvalidateLayout();
	return true;
}

bool HostMenu::AddItem(HostMenuItem* item)
{
	return _Insert(item, CountItems());
}

bool HostMenu::AddItem(HostMenuItem* item, int32 index)
{
	return _Insert(item, index);
}

bool HostMenu::AddItem(HostMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool HostMenu::AddItem(HostMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	auto* item = new HostMenuItem(submenu);
	if (_Insert(item, index))
		return true;
	// Not added: give the submenu back untouched.
	item->fSubmenu = nullptr;
	submenu->fSuperitem = nullptr;
	// Clearing fSubmenu before deletion keeps the owning item from deleting the submenu, which
	// goes back to the caller.
	delete item;
	return false;
}

bool HostMenu::AddSeparatorItem()
{
	return AddItem(new HostSeparatorItem());
}

HostMenuItem* HostMenu::RemoveItem(int32 index)
{
	HostMenuItem* item = ItemAt(index);
	if (item == nullptr)
		return nullptr;
	// An open submenu is closed before its item leaves, and before the pop-up lock is taken.
	if (item->fSubmenu != nullptr && item->fSubmenu->fTracker != nullptr)
		item->fSubmenu->fTracker->CloseAll();
	ShownLock lock(this);
	fItems.erase(fItems.begin() + index);
	item->fMenu = nullptr;
	// Removing the selected item clears the selection; removing one above it moves it up: selected
	// 3, removing 1 makes it 2.
	if (fSelected == index)
		fSelected = -1;
	else if (fSelected > index)
		fSelected--;
	InvalidateLayout();
	return item;
}

bool HostMenu::RemoveItem(HostMenuItem* item)
{
	int32 index = IndexOf(item);
	return index >= 0 && RemoveItem(index) != nullptr;
}

bool HostMenu::RemoveItem(HostMenu* submenu)
{
	int32 index = IndexOf(submenu);
	if (index < 0)
		return false;
	HostMenuItem* item = RemoveItem(index);
	// The index came from IndexOf, so RemoveItem cannot return null here.
	item->fSubmenu = nullptr;
	submenu->fSuperitem = nullptr;
	delete item;
	return true;
}

bool HostMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index > CountItems())
		return false;
	// Clips count to what remains: 5 items, index 3, count 10 removes 2. Removal is always at the
	// same index, since later items slide down.
	count = std::min(count, CountItems() - index);
	for (int32 i = 0; i < count; i++) {
		HostMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

HostMenuItem* HostMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

HostMenu* HostMenu::SubmenuAt(int32 index) const
{
	HostMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32 HostMenu::IndexOf(const HostMenuItem* item) const
{
	auto at = std::find(fItems.begin(), fItems.end(), item);
	return at == fItems.end() || item == nullptr ? -1 : static_cast<int32>(at - fItems.begin());
}

int32 HostMenu::IndexOf(const HostMenu* submenu) const
{
	for (int32 i = 0; submenu != nullptr && i < CountItems(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return i;
	}
	return -1;
}

HostMenuItem* HostMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (HostMenuItem* item : fItems) {
		// Depth first in item order: an item's submenu is searched before the next item.
		// Separators never match.
		if (std::strcmp(item->Label(), label) == 0 && !item->IsSeparator())
			return item;
		if (item->Submenu() != nullptr) {
			if (HostMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

HostMenuItem* HostMenu::FindItem(uint32 command) const
{
	for (HostMenuItem* item : fItems) {
		// Only items with a message are compared by command.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (HostMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

HostMenuItem* HostMenu::FindMarked() const
{
	return ItemAt(FindMarkedIndex());
}

int32 HostMenu::FindMarkedIndex() const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->IsMarked())
			return i;
	}
	return -1;
}

status_t HostMenu::SetTargetForItems(HostHandler* target)
{
	status_t result = HOST_OK;
	for (HostMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		// Every item is aimed even after a failure; the last failing status is returned.
		if (status != HOST_OK)
			result = status;
	}
	return result;
}

status_t HostMenu::SetTargetForItems(HostMessenger messenger)
{
	for (HostMenuItem* item : fItems)
		item->SetTarget(messenger);
	return HOST_OK;
}

void HostMenu::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	ShownLock lock(this);
	fEnabled = enabled;
	Invalidate();
	// The superitem's greyed look depends on this menu, so its frame is redrawn in its own menu.
	if (fSuperitem != nullptr && fSuperitem->fMenu != nullptr)
		fSuperitem->fMenu->_ItemChanged(fSuperitem, false);
}

bool HostMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// A submenu is usable only through an enabled item.
	if (fSuperitem != nullptr && !fSuperitem->IsEnabled())
		return false;
	return true;
}

void HostMenu::SetRadioMode(bool radio)
{
	if (radio == fRadioMode)
		return;
	ShownLock lock(this);
	fRadioMode = radio;
	if (!radio)
		return;
	// Only the first marked item stays marked.
	bool seen = false;
	// Keeps the first mark: marks on items 1 and 3 leave only item 1 marked, and item 3 is
	// redrawn.
	for (HostMenuItem* item : fItems) {
		if (item->fMarked && seen) {
			item->fMarked = false;
			_ItemChanged(item, false);
		}
		seen = seen || item->fMarked;
	}
}

void HostMenu::SetLabelFromMarked(bool labelFromMarked)
{
	if (labelFromMarked == fLabelFromMarked)
		return;
	fLabelFromMarked = labelFromMarked;
	// The label comes from a single marked item, which radio mode ensures.
	if (labelFromMarked)
		SetRadioMode(true);
	HostMenuItem* marked = FindMarked();
	if (labelFromMarked && marked != nullptr && fSuperitem != nullptr)
		fSuperitem->SetLabel(marked->Label());
}

HostMenu* HostMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

HostWindow* HostMenu::OwnerWindow() const
{
	const HostMenu* top = this;
	while (top->Supermenu() != nullptr)
		top = top->Supermenu();
	HostWindow* window = top->Window();
	// A top menu whose window is a pop-up belongs to no owner, so null.
	return window != nullptr && window->Feel() != HOST_MENU_WINDOW_FEEL ? window : nullptr;
}

HostColor HostMenu::BackgroundColor()
{
	return { 236, 236, 236, 255 };
}

HostColor HostMenu::SelectedColor()
{
	return { 60, 100, 170, 255 };
}

float HostMenu::ItemHeight() const
{
	host_font_height height {};
	GetFontHeight(&height);
	// Font height rounded up plus 6 pixels: ascent 11.2 and descent 3.1 give 15 + 6 = 21.
	return std::ceil(height.ascent + height.descent) + 6;
}

void HostMenu::InvalidateLayout()
{
	fLayoutValid = false;
	Invalidate();
}

void HostMenu::LayOut()
{
	if (fLayoutValid)
		return;
	fLayoutValid = true;
	const float itemHeight = ItemHeight();
	if (IsBar()) {
		float x = 0;
		// Bar items fill the bar's height, but never less than one item height.
		const float bottom = std::max(Frame().Height() - 1, itemHeight - 1);
		for (HostMenuItem* item : fItems) {
			float width = 0;
			item->GetContentSize(&width, nullptr);
			// Frames are inclusive: a label 40 wide at x 0 spans 0 ... 55, and the next item
			// starts at 56.
			item->fFrame = HostRect(x, 0, x + std::ceil(width) + 2 * kBarPadding - 1, bottom);
			x = item->fFrame.right + 1;
		}
		fPreferredWidth = x;
		fPreferredHeight = itemHeight;
		return;
	}
	float labelWidth = 0, shortcutWidth = 0;
	bool arrows = false;
	for (HostMenuItem* item : fItems) {
		float width = 0;
		item->GetContentSize(&width, nullptr);
		labelWidth = std::max(labelWidth, width);
		uint32 modifiers = 0;
		char key = item->Shortcut(&modifiers);
		shortcutWidth = std::max(shortcutWidth, StringWidth(ShortcutText(key, modifiers).c_str()));
		arrows = arrows || item->Submenu() != nullptr;
	}
	// Label 80, shortcuts up to 50 and an arrow give 20 + 80 + 20 + 50 + 14 + 10 = 194.
	float width = kMarkWidth + std::ceil(labelWidth) + (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0)
		+ (arrows ? kArrowWidth : 0) + kRightMargin;
	fPreferredWidth = std::max(width, 60.0f);
	// Items span the wider of the wanted and the actual width, so a stretched menu highlights full
	// rows.
	const float right = std::max(fPreferredWidth, Frame().Width()) - 1;
	// Starts at 1 for a one-pixel top border; the height adds one more at the bottom.
	float y = 1;
	for (HostMenuItem* item : fItems) {
		float height = itemHeight;
		if (item->IsSeparator()) {
			float content = 0;
			item->GetContentSize(nullptr, &content);
			height = content + 6;
		}
		item->fFrame = HostRect(0, y, right, y + height - 1);
		y += height;
	}
	fPreferredHeight = std::max(y + 1, itemHeight);
}

void HostMenu::GetPreferredSize(float* width, float* height)
{
	ShownLock lock(this);
	LayOut();
	// Minus 1 because frames are inclusive: a wanted width of 194 means a right edge at 193.
	if (width != nullptr)
		*width = fPreferredWidth - 1;
	if (height != nullptr)
		*height = fPreferredHeight - 1;
}

int32 HostMenu::ItemIndexAt(HostPoint where)
{
	ShownLock lock(this);
	LayOut();
	if (!IsBar()) {
		// Items are in order from the top: halve the search.
		auto at = std::upper_bound(fItems.begin(), fItems.end(), where.y,
			[](float y, const HostMenuItem* item) { return y < item->fFrame.top; });
		if (at == fItems.begin())
			return -1;
		--at;
		return (*at)->fFrame.Contains(where) ? static_cast<int32>(at - fItems.begin()) : -1;
	}
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->fFrame.Contains(where))
			return i;
	}
	return -1;
}

void HostMenu::AttachedToWindow()
{
	// The low colour follows whatever view colour the menu has when attached.
	SetLowColor(ViewColor());
	InvalidateLayout();
}

void HostMenu::_ItemChanged(HostMenuItem* item, bool sizeChanged)
{
	if (sizeChanged)
		InvalidateLayout();
	else
		Invalidate(item->fFrame);
}

void HostMenu::_ItemMarked(HostMenuItem* item)
{
	if (item->fMarked && fRadioMode) {
		for (HostMenuItem* other : fItems) {
			if (other != item && other->fMarked) {
				other->fMarked = false;
				Invalidate(other->fFrame);
			}
		}
	}
	Invalidate(item->fFrame);
	if (item->fMarked && fLabelFromMarked && fSuperitem != nullptr)
		fSuperitem->SetLabel(item->Label());
}

void HostMenu::_SetSelected(int32 index)
{
	// An index outside the items means no selection.
	if (index < -1 || index >= CountItems())
		index = -1;
	if (index == fSelected)
		return;
	ShownLock lock(this);
	// A menu field's button shows the selection as a whole, so everything is redrawn.
	if (fRedrawWhole)
		Invalidate();
	if (HostMenuItem* old = ItemAt(fSelected))
		Invalidate(old->fFrame);
	fSelected = index;
	if (HostMenuItem* now = ItemAt(fSelected))
		Invalidate(now->fFrame);
}

void HostMenu::_ScrollToItem(int32 index)
{
	HostMenuItem* item = ItemAt(index);
	if (item == nullptr || IsBar())
		return;
	LayOut();
	ShownLock lock(this);
	HostRect bounds = Bounds();
	float y = bounds.top;
	// Brings the item fully into view with a pixel to spare, then clamps to the scroll range 0 ...
	// fPreferredHeight - 1 - height.
	if (item->fFrame.top < bounds.top)
		y = item->fFrame.top - 1;
	else if (item->fFrame.bottom > bounds.bottom)
		y = item->fFrame.bottom + 1 - bounds.Height();
	y = std::clamp(y, 0.0f, std::max(0.0f, fPreferredHeight - 1 - bounds.Height()));
	if (y != bounds.top)
		ScrollTo(HostPoint(0, y));
}

void HostMenu::Draw(HostRect updateRect)
{
	LayOut();
	if (fItems.empty())
		return;
	// Starts at the item under the update's top edge (or the first item when none is there) and
	// stops at the first item below the update.
	int32 first = std::max(0, ItemIndexAt(HostPoint(1, updateRect.top)));
	for (int32 i = first; i < CountItems(); i++) {
		if (fItems[i]->fFrame.top > updateRect.bottom)
			break;
		if (fItems[i]->fFrame.bottom >= updateRect.top)
			_DrawItem(fItems[i], i);
	}
}

void HostMenu::_DrawItem(HostMenuItem* item, int32 index)
{
	const HostRect frame = item->fFrame;
	const bool enabled = item->IsEnabled();
	// Separators and disabled items are never highlighted.
	const bool selected = index == fSelected && enabled && !item->IsSeparator();
	PushState();
	const HostColor background = selected ? SelectedColor() : ViewColor();
	const HostColor text = !enabled ? HostColor { 150, 150, 150, 255 }
		: selected ? HostColor { 255, 255, 255, 255 } : HostColor { 0, 0, 0, 255 };
	SetHighColor(background);
	FillRect(frame);
	SetLowColor(background);
	SetHighColor(text);
	if (item->IsSeparator()) {
		item->DrawContent(this);
		PopState();
		return;
	}
	host_font_height font {};
	GetFontHeight(&font);
	// Centres the font's height in the frame: a frame 21 tall with ascent 11 and descent 3 puts
	// the baseline at top + floor(3.5 + 11) = top + 14.
	const float baseline = std::floor(frame.top + (frame.Height() + 1 - (font.ascent + font.descent)) / 2 + font.ascent);
	const float left = IsBar() ? frame.left + kBarPadding : frame.left + kMarkWidth;
	if (item->IsMarked() && !IsBar()) {
		// A check mark in the mark's column.
		const float mid = std::floor((frame.top + frame.bottom) / 2);
		// Two strokes a pixel apart draw a check two pixels thick.
		StrokeLine(HostPoint(6, mid), HostPoint(8, mid + 2));
		StrokeLine(HostPoint(8, mid + 2), HostPoint(13, mid - 3));
		StrokeLine(HostPoint(6, mid + 1), HostPoint(8, mid + 3));
		StrokeLine(HostPoint(8, mid + 3), HostPoint(13, mid - 2));
	}
	MovePenTo(HostPoint(left, baseline));
	item->DrawContent(this);
	if (!IsBar()) {
		// Shortcuts end 4 pixels inside the right margin, or left of the arrow's column when there
		// is a submenu.
		float right = frame.right - kRightMargin + 4;
		if (item->Submenu() != nullptr) {
			const float mid = std::floor((frame.top + frame.bottom) / 2);
			FillTriangle(HostPoint(frame.right - 10, mid - 4), HostPoint(frame.right - 6, mid),
				HostPoint(frame.right - 10, mid + 4));
			right = frame.right - kArrowWidth;
		}
		uint32 modifiers = 0;
		char key = item->Shortcut(&modifiers);
		if (key != 0) {
			std::string shortcut = ShortcutText(key, modifiers);
			DrawString(shortcut.c_str(), HostPoint(right - StringWidth(shortcut.c_str()), baseline));
		}
	}
	PopState();
}
