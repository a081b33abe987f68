// One entry of a menu: a label, the message it sends when chosen, an optional keyboard
// shortcut, and either that message or a submenu that opens from it. It is an invoker: the
// message goes to the item's target, or, with none set, to the window that holds the menu's
// bar or field (never to the pop-up window that shows the menu).
//
// Sent messages are copies of the item's own with "when" (int64, system time), "source" (a
// pointer to the item) and "index" (int32, the item's place in its menu) added.
//
// Threads: an item belongs to its menu and follows the menu's rules (see HostMenu.h).
#pragma once

#include <memory>
#include <string>

#include "host/app/HostInvoker.h"
#include "host/support/HostRect.h"

class HostMenu;
class HostView;
class HostWindow;

class HostMenuItem : public HostInvoker {
public:
	// Takes ownership of the message (which may be null). `shortcut` is the character that,
	// with the command key and `modifiers`, chooses the item while its menu is closed; 0 for
	// none. Letters match either case.
	HostMenuItem(const char* label, HostMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens `submenu` (owned from now on) and is labelled with the submenu's name.
	// The message, if any, is what the item's shortcut sends.
	explicit HostMenuItem(HostMenu* submenu, HostMessage* message = nullptr);
	// Deletes the submenu. An item still in a menu is taken out of it first.
	~HostMenuItem() override;

	HostMenuItem(const HostMenuItem&) = delete;
	HostMenuItem& operator=(const HostMenuItem&) = delete;

	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	// A disabled item is drawn greyed and can be neither chosen nor reached by its shortcut.
	virtual void SetEnabled(bool enabled);
	// Also false while its menu (or one above it) is disabled.
	bool IsEnabled() const;
	// Marking an item of a menu in radio mode unmarks the others; in a menu that takes its
	// label from the marked item, the menu's superitem takes this item's label.
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	HostMenu* Submenu() const { return fSubmenu; }
	// The menu that holds the item, or null.
	HostMenu* Menu() const { return fMenu; }
	// The item's rectangle in its menu's coordinates (valid once the menu has laid it out).
	HostRect Frame() const { return fFrame; }
	bool IsSelected() const;
	virtual bool IsSeparator() const { return false; }

	// Sends a copy of the message (the item's own when null). In a radio-mode menu the item
	// becomes the marked one first. HOST_BAD_VALUE without a message, HOST_NOT_ALLOWED when
	// the item is disabled.
	status_t Invoke(HostMessage* message = nullptr) override;
	// The item's target, or the window of its menu bar or menu field.
	HostMessenger Messenger() const override;

	// Drawing hooks, called by the menu with its drawing state set: the label's colour as the
	// high colour, the item's background as the low colour.
	virtual void GetContentSize(float* width, float* height);
	virtual void DrawContent(HostView* menu);

private:
	friend class HostMenu;

	std::string fLabel;
	HostMenu* fSubmenu { nullptr };
	HostMenu* fMenu { nullptr };
	HostRect fFrame;
	char fShortcut { 0 };
	uint32 fModifiers { 0 };
	bool fEnabled { true };
	bool fMarked { false };
};
