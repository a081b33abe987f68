/*
 * Sets up a menu that passes its name and layout to the base menu, then applies the two choice
 * settings.
 */
#include "host/interface/HostPopUpMenu.h"

HostPopUpMenu::HostPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, host_menu_layout layout)
	:
	HostMenu(name, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
}

HostPopUpMenu::~HostPopUpMenu() = default;
