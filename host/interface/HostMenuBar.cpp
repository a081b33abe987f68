/*
 * Runs a menu bar view that can draw in two modes: a row of item titles with a grey line along its
 * bottom, or, once a menu field marks it as a field bar, a single pop-up button. The constructor
 * and AttachedToWindow fit the height to one item row and choose the colours, and the first plain
 * bar attached becomes the window's key menu bar. Presses and keyboard starts go to the window's
 * menu tracker through Open. Both the destructor and DetachedFromWindow tell the tracker the bar
 * is gone and give up the key menu bar role.
 */
#include "host/interface/HostMenuBar.h"

#include <cmath>

#include "host/interface/HostMenuItem.h"
#include "host/interface/HostMenuTracker.h"
#include "host/interface/HostWindow.h"

HostMenuBar::HostMenuBar(HostRect frame, const char* name, uint32 resizingMode, host_menu_layout layout,
	bool resizeToFit)
	:
	HostMenu(name, layout),
	fResizeToFit(resizeToFit)
{
	SetResizingMode(resizingMode);
	SetViewColor(host_panel_background_color());
	SetLowColor(host_panel_background_color());
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
	// fFieldBar is still false here, so resizeToFit alone decides; a menu field's bar passes false
	// and keeps the height its field gives it.
	_FitHeight();
}

HostMenuBar::~HostMenuBar()
{
	// The view's own teardown no longer reaches DetachedFromWindow of this class.
	if (HostWindow* window = Window()) {
		// BarGone closes any open menus of this bar without calling MenusEnded, so the tracker
		// keeps no pointer to a destroyed bar.
		if (window->fMenuTracker != nullptr)
			window->fMenuTracker->BarGone(this);
		if (window->KeyMenuBar() == this)
			window->SetKeyMenuBar(nullptr);
	}
}

void HostMenuBar::_FitHeight()
{
	// A field bar's height is set by its field's _PlaceBar, so it is never refitted.
	if (!fResizeToFit || fFieldBar)
		return;
	// One line of the menu font, and a line below it.
	ResizeTo(Frame().Width(), ItemHeight());
}

void HostMenuBar::StartMenuBar(int32 index, bool selectFirst)
{
	HostWindow* window = Window();
	if (window == nullptr || !IsEnabled())
		return;
	HostMenuItem* item = ItemAt(index);
	if (item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
		return;
	// pressed is false, so a new session starts sticky: the menu stays open with no button held.
	window->_MenuTracker()->Open(this, index, false, selectFirst);
}

bool HostMenuBar::IsTracking() const
{
	HostWindow* window = Window();
	// Each window has one tracker for all of its bars, so the Bar() check keeps another bar's open
	// menu from counting.
	return window != nullptr && window->fMenuTracker != nullptr && window->fMenuTracker->Bar() == this
		&& window->fMenuTracker->IsTracking();
}

void HostMenuBar::MouseDown(HostPoint where)
{
	HostWindow* window = Window();
	if (window == nullptr || !IsEnabled())
		return;
	int32 index = ItemIndexAt(where);
	HostMenuItem* item = ItemAt(index);
	if (item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
		return;
	// pressed is true: releasing on the same title leaves the menu open, and releasing on an item
	// after a drag chooses it.
	window->_MenuTracker()->Open(this, index, true, false);
}

void HostMenuBar::AttachedToWindow()
{
	HostMenu::AttachedToWindow();
	SetViewColor(fFieldBar ? BackgroundColor() : host_panel_background_color());
	SetLowColor(ViewColor());
	_FitHeight();
	// Only the first plain bar attached becomes the key menu bar; any bar attached later leaves it
	// alone.
	if (!fFieldBar && Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
}

void HostMenuBar::DetachedFromWindow()
{
	HostWindow* window = Window();
	// Window() is used without a null check, because this hook runs only while the bar is in a
	// window.
	if (window->fMenuTracker != nullptr)
		window->fMenuTracker->BarGone(this);
	if (window->KeyMenuBar() == this)
		window->SetKeyMenuBar(nullptr);
	HostMenu::DetachedFromWindow();
}

void HostMenuBar::GetPreferredSize(float* width, float* height)
{
	HostMenu::GetPreferredSize(width, height);
	// Its items' row, one line of the menu font high.
	if (height != nullptr)
		*height = ItemHeight();
}

void HostMenuBar::Draw(HostRect updateRect)
{
	// Lays out before drawing so item frames and the bar's selection are current.
	LayOut();
	HostRect bounds = Bounds();
	if (!fFieldBar) {
		HostMenu::Draw(updateRect);
		PushState();
		SetHighColor(160, 160, 160);
		StrokeLine(HostPoint(bounds.left, bounds.bottom), bounds.RightBottom());
		PopState();
		return;
	}
	// A menu field's button: the label of its one item and an arrow pointing down.
	HostMenuItem* item = ItemAt(0);
	const bool enabled = IsEnabled() && item != nullptr && item->IsEnabled();
	// The tracker selects the bar's index 0 while the field's menu is open, which draws the button
	// in its pressed colour.
	const bool open = SelectedIndex() == 0;
	PushState();
	SetHighColor(open ? HostColor { 214, 222, 236, 255 } : HostColor { 248, 248, 248, 255 });
	FillRect(bounds);
	SetHighColor(enabled ? HostColor { 120, 120, 120, 255 } : HostColor { 180, 180, 180, 255 });
	StrokeRect(bounds);
	if (item != nullptr) {
		host_font_height font {};
		GetFontHeight(&font);
		// Centres the text vertically: a height of 19 with ascent 10 and descent 3 gives floor(0 +
		// (20 - 13) / 2 + 10) = 13.
		float baseline = std::floor(bounds.top + (bounds.Height() + 1 - (font.ascent + font.descent)) / 2 + font.ascent);
		SetHighColor(enabled ? HostColor { 0, 0, 0, 255 } : HostColor { 150, 150, 150, 255 });
		SetLowColor(open ? HostColor { 214, 222, 236, 255 } : HostColor { 248, 248, 248, 255 });
		// The label stops short of the arrow.
		HostRegion clip(HostRect(bounds.left + 1, bounds.top + 1, bounds.right - 16, bounds.bottom - 1));
		PushState();
		ConstrainClippingRegion(&clip);
		DrawString(item->Label(), HostPoint(bounds.left + 6, baseline));
		PopState();
		const float mid = std::floor((bounds.top + bounds.bottom) / 2);
		// A downward triangle 6 pixels wide and 4 high, centred on right - 9.
		FillTriangle(HostPoint(bounds.right - 12, mid - 2), HostPoint(bounds.right - 6, mid - 2),
			HostPoint(bounds.right - 9, mid + 2));
	}
	PopState();
}
