// A menu for a choice among items: by default in radio mode (choosing an item marks it and
// unmarks the others) and labelling its superitem with the marked item, which is how a menu
// field shows the current choice.
#pragma once

#include "host/interface/HostMenu.h"

class HostPopUpMenu : public HostMenu {
public:
	HostPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		host_menu_layout layout = HOST_ITEMS_IN_COLUMN);
	~HostPopUpMenu() override;
};
