/*
 * Builds a labelled pop-up choice as a view that owns a private HostMenuBar child, marked as a
 * field bar, with the given menu added as that bar's item. fDivider splits the view: the label is
 * drawn to its left, and _PlaceBar fits the bar to the area on its right. _PlaceBar runs at
 * construction, whenever the divider changes and on every resize. While the field has the focus,
 * space, Enter or Down opens the menu through StartMenuBar.
 */
#include "host/interface/HostMenuField.h"

#include <algorithm>
#include <cmath>

#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostWindow.h"

namespace {

constexpr float kLabelGap = 5;
// Room in the button besides the label: its left inset and the arrow on the right.
constexpr float kButtonRoom = 6 + 20;

} // namespace

HostMenuField::HostMenuField(HostRect frame, const char* name, const char* label, HostMenu* menu,
	uint32 resizingMode, uint32 flags)
	:
	HostView(frame, name, resizingMode, flags | HOST_WILL_DRAW | HOST_FRAME_EVENTS),
	fLabel(label != nullptr ? label : ""),
	fMenu(menu)
{
	SetViewColor(host_panel_background_color());
	// The divider starts just past the label, for example a width of 40.3 gives ceil(45.3) = 46;
	// with no label it is 0 and the button fills the field.
	fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str()) + kLabelGap);
	// The frame is a placeholder that _PlaceBar replaces; resizeToFit is false so the bar takes
	// the field's full height.
	fMenuBar = new HostMenuBar(HostRect(0, 0, 10, 10), "_mf_bar", HOST_FOLLOW_LEFT_TOP, HOST_ITEMS_IN_ROW, false);
	fMenuBar->_MakeFieldBar();
	if (fMenu != nullptr) {
		fMenuBar->AddItem(fMenu);
		// The button shows the choice from the start.
		if (fMenu->IsLabelFromMarked()) {
			if (HostMenuItem* marked = fMenu->FindMarked())
				MenuItem()->SetLabel(marked->Label());
		}
	}
	AddChild(fMenuBar);
	// Runs after AddChild so that the bar gets its first real frame from the field's bounds.
	_PlaceBar();
}

HostMenuField::~HostMenuField() = default;

HostMenuItem* HostMenuField::MenuItem() const
{
	return fMenuBar->ItemAt(0);
}

void HostMenuField::SetLabel(const char* label)
{
	// A null label is stored as the empty string, and an unchanged label causes no redraw.
	std::string next = label != nullptr ? label : "";
	if (next == fLabel)
		return;
	fLabel = next;
	Invalidate();
}

void HostMenuField::SetDivider(float divider)
{
	// The divider is clamped to the field's width, for example 250 in a field 200 wide becomes
	// 200, which leaves the button 0 wide.
	divider = std::clamp(divider, 0.0f, Bounds().Width());
	if (divider == fDivider)
		return;
	fDivider = divider;
	_PlaceBar();
	Invalidate();
}

void HostMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled bar ignores presses and StartMenuBar, and draws its button greyed.
	fMenuBar->SetEnabled(enabled);
	fMenuBar->Invalidate();
	Invalidate();
}

void HostMenuField::_PlaceBar()
{
	HostRect bounds = Bounds();
	fMenuBar->MoveTo(HostPoint(fDivider, 0));
	// The max keeps the button's width from going negative when the divider lies at the right
	// edge.
	fMenuBar->ResizeTo(std::max(0.0f, bounds.Width() - fDivider), bounds.Height());
	// The bar lays out its item again on its next Draw.
	fMenuBar->InvalidateLayout();
}

void HostMenuField::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	HostFont font;
	fMenuBar->GetFont(&font);
	if (fMenu != nullptr) {
		// Every item is measured, so the preferred width does not change with the current choice.
		for (int32 i = 0; i < fMenu->CountItems(); i++)
			widest = std::max(widest, font.StringWidth(fMenu->ItemAt(i)->Label()));
	}
	if (HostMenuItem* item = MenuItem())
		widest = std::max(widest, font.StringWidth(item->Label()));
	host_font_height metrics {};
	font.GetHeight(&metrics);
	if (width != nullptr)
		*width = std::ceil(fDivider + widest + kButtonRoom);
	if (height != nullptr)
		*height = std::ceil(metrics.ascent + metrics.descent) + 6;
}

void HostMenuField::AttachedToWindow()
{
	// Takes the parent's colour so the label area blends into its background.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
}

void HostMenuField::FrameResized(float, float)
{
	_PlaceBar();
}

void HostMenuField::Draw(HostRect)
{
	if (fLabel.empty())
		return;
	host_font_height font {};
	GetFontHeight(&font);
	HostRect bounds = Bounds();
	float baseline = std::floor(bounds.top + (bounds.Height() + 1 - (font.ascent + font.descent)) / 2 + font.ascent);
	PushState();
	SetHighColor(fEnabled ? HostColor { 0, 0, 0, 255 } : HostColor { 150, 150, 150, 255 });
	SetLowColor(ViewColor());
	// The label is clipped 1 pixel short of the divider; the max keeps a divider of 0 from
	// producing an inverted rectangle.
	HostRegion clip(HostRect(bounds.left, bounds.top, std::max(bounds.left, fDivider - 1), bounds.bottom));
	ConstrainClippingRegion(&clip);
	DrawString(fLabel.c_str(), HostPoint(bounds.left, baseline));
	PopState();
	// The underline appears only while the window is active, and it is no longer than the label or
	// the space before the divider.
	if (IsFocus() && Window() != nullptr && Window()->IsActive()) {
		// The keyboard's focus: a line under the label.
		PushState();
		SetHighColor(60, 100, 170);
		StrokeLine(HostPoint(bounds.left, baseline + 2),
			HostPoint(bounds.left + std::min(StringWidth(fLabel.c_str()), fDivider - 1), baseline + 2));
		PopState();
	}
}

void HostMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	// Only single-byte keys can open the menu; all other keys go to HostView, for example for
	// navigation.
	if (numBytes == 1 && fEnabled
		&& (bytes[0] == HOST_SPACE || bytes[0] == HOST_ENTER || bytes[0] == HOST_DOWN_ARROW)) {
		fMenuBar->StartMenuBar(0, true);
		return;
	}
	HostView::KeyDown(bytes, numBytes);
}

void HostMenuField::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	HostView::MakeFocus(focus);
	// The redraw adds or removes the focus underline.
	Invalidate();
}
