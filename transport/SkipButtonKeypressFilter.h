// The window-wide shortcut of a transport button: a common filter of the window that turns its
// key's key-downs and key-ups into the button's ShortcutKeyDown and ShortcutKeyUp and swallows
// them. On a key-down, shift, command, control, option and menu must match the button's
// modifiers exactly; caps lock, scroll lock, num lock and the left/right-specific bits never
// matter. A key-up ends a press its key holds whatever modifiers are down by then (one pressed
// during the hold must not leave the press repeating); a key-up when the key holds no press
// needs the exact modifiers as a key-down does. A disabled button's key, and a key message
// missing a field, pass through untouched.
//
// Threads: the window's thread, as part of its dispatch. The button owns the filter.
#pragma once

#include "host/app/HostMessageFilter.h"

class TransportButton;

class SkipButtonKeypressFilter : public HostMessageFilter {
public:
	SkipButtonKeypressFilter(uint32 key, uint32 modifiers, TransportButton* button);

	filter_result Filter(HostMessage* message, HostHandler** target) override;

	// The modifier bits that a shortcut compares: shift, command, control, option, menu.
	static constexpr uint32 kComparedModifiers = 0xC7;

private:
	uint32 fKey;
	uint32 fModifiers;
	TransportButton* fButton;
};
