/*
 * Implements a menu entry that holds its label, shortcut, enabled and marked flags, and optionally
 * an owned submenu linked back to it through fSuperitem. A setter given an unchanged value returns
 * at once. Otherwise it takes a ShownLock on the owning menu, changes the field, and notifies the
 * menu through _ItemChanged or _ItemMarked. Invoke sends a copy of a message, with fields added,
 * through Messenger(), which falls back to the owner window of the item's menu.
 */
#include "host/interface/HostMenuItem.h"

#include <cmath>

#include "host/interface/HostMenu.h"
#include "host/interface/HostWindow.h"
#include "host/kernel/HostKernel.h"

HostMenuItem::HostMenuItem(const char* label, HostMessage* message, char shortcut, uint32 modifiers)
	:
	HostInvoker(message, nullptr),
	fLabel(label != nullptr ? label : ""),
	fShortcut(shortcut),
	fModifiers(modifiers)
{
}

HostMenuItem::HostMenuItem(HostMenu* submenu, HostMessage* message)
	:
	HostInvoker(message, nullptr),
	fSubmenu(submenu)
{
	if (fSubmenu != nullptr) {
		// The label is copied once; renaming the submenu later does not change it.
		fLabel = fSubmenu->Name();
		fSubmenu->fSuperitem = this;
	}
}

HostMenuItem::~HostMenuItem()
{
	// The item leaves its menu first, so the menu keeps no pointer to it; the submenu's back link
	// is cleared before the submenu is deleted.
	if (fMenu != nullptr)
		fMenu->RemoveItem(this);
	if (fSubmenu != nullptr) {
		fSubmenu->fSuperitem = nullptr;
		delete fSubmenu;
	}
}

void HostMenuItem::SetLabel(const char* label)
{
	std::string next = label != nullptr ? label : "";
	if (next == fLabel)
		return;
	// The lock is taken before the field changes and is held until the menu has been notified.
	HostMenu::ShownLock lock(fMenu);
	fLabel = next;
	// The flag is true for changes to the label and shortcut and false for enabling.
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this, true);
}

void HostMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	HostMenu::ShownLock lock(fMenu);
	fEnabled = enabled;
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this, false);
}

bool HostMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// An item is usable only if its own flag is set and its menu reports itself enabled; an item
	// outside any menu depends on its own flag.
	return fMenu == nullptr || fMenu->IsEnabled();
}

void HostMenuItem::SetMarked(bool marked)
{
	if (marked == fMarked)
		return;
	HostMenu::ShownLock lock(fMenu);
	fMarked = marked;
	if (fMenu != nullptr)
		fMenu->_ItemMarked(this);
}

void HostMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	if (shortcut == fShortcut && modifiers == fModifiers)
		return;
	HostMenu::ShownLock lock(fMenu);
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (fMenu != nullptr)
		fMenu->_ItemChanged(this, true);
}

char HostMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

bool HostMenuItem::IsSelected() const
{
	// SelectedIndex is checked to be at least 0 before it is passed to ItemAt.
	return fMenu != nullptr && fMenu->SelectedIndex() >= 0 && fMenu->ItemAt(fMenu->SelectedIndex()) == this;
}

status_t HostMenuItem::Invoke(HostMessage* message)
{
	if (!IsEnabled())
		return HOST_NOT_ALLOWED;
	// Marking happens first, so in radio mode an item with no message is still marked even though
	// Invoke then returns HOST_BAD_VALUE.
	if (fMenu != nullptr && fMenu->IsRadioMode())
		SetMarked(true);
	HostMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return HOST_BAD_VALUE;
	// The copy leaves the stored message unchanged, and each field is added only when absent, so a
	// value the caller supplied wins.
	HostMessage copy(*source);
	if (!copy.HasField("when"))
		copy.AddInt64("when", system_time());
	if (!copy.HasField("source"))
		copy.AddPointer("source", this);
	if (!copy.HasField("index"))
		copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	return Messenger().SendMessage(&copy, nullptr, 0);
}

HostMessenger HostMenuItem::Messenger() const
{
	if (HasTarget())
		return HostInvoker::Messenger();
	HostWindow* owner = fMenu != nullptr ? fMenu->OwnerWindow() : nullptr;
	// With no target and no owner window, the messenger is a default-constructed one.
	return owner != nullptr ? HostMessenger(owner) : HostMessenger();
}

void HostMenuItem::GetContentSize(float* width, float* height)
{
	host_font_height font {};
	// The size always uses the plain font, whatever font the menu uses; the height is ceil(ascent
	// + descent).
	host_plain_font->GetHeight(&font);
	if (width != nullptr)
		*width = host_plain_font->StringWidth(fLabel.c_str());
	if (height != nullptr)
		*height = std::ceil(font.ascent + font.descent);
}

void HostMenuItem::DrawContent(HostView* menu)
{
	// The menu has already set the colours, so this draws only the label.
	menu->DrawString(fLabel.c_str());
}
