// A label and, right of the divider, a button that shows the label of a menu (for a pop-up
// menu that takes its label from the marked item: the current choice) and opens the menu below
// itself when clicked, or from the keyboard with space, Enter or Down while it has the focus.
// The field keeps the menu in a bar of its own (MenuBar()) with one item (MenuItem()).
//
// Threads: the window's thread, or a thread holding the window's lock.
#pragma once

#include <string>

#include "host/interface/HostView.h"

class HostMenu;
class HostMenuBar;
class HostMenuItem;

class HostMenuField : public HostView {
public:
	// Owns the menu from now on. The divider starts just right of the label.
	HostMenuField(HostRect frame, const char* name, const char* label, HostMenu* menu,
		uint32 resizingMode = HOST_FOLLOW_LEFT_TOP, uint32 flags = HOST_WILL_DRAW | HOST_NAVIGABLE);
	~HostMenuField() override;

	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	// Where the menu's button begins, from the field's left edge. The field keeps its width;
	// the button takes what lies right of the divider.
	void SetDivider(float divider);
	float Divider() const { return fDivider; }
	void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	HostMenu* Menu() const { return fMenu; }
	HostMenuBar* MenuBar() const { return fMenuBar; }
	HostMenuItem* MenuItem() const;

	// Wide enough for the label and the widest item of the menu, as tall as the font needs.
	void GetPreferredSize(float* width, float* height) override;

	// Hooks.
	void Draw(HostRect updateRect) override;
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;

private:
	void _PlaceBar();

	std::string fLabel;
	float fDivider { 0 };
	bool fEnabled { true };
	HostMenu* fMenu { nullptr };
	HostMenuBar* fMenuBar { nullptr };
};
