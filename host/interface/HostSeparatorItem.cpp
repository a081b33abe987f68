/*
 * A menu item with no label that draws a grey horizontal line across the middle of its
 * 3-pixel-high frame, 4 pixels in from each side. It is disabled at construction, and its
 * SetEnabled does nothing, so it stays disabled.
 */
#include "host/interface/HostSeparatorItem.h"

#include "host/interface/HostView.h"

HostSeparatorItem::HostSeparatorItem()
	:
	HostMenuItem("", nullptr)
{
	HostMenuItem::SetEnabled(false);
}

HostSeparatorItem::~HostSeparatorItem() = default;

void HostSeparatorItem::SetEnabled(bool)
{
}

void HostSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = 3;
}

void HostSeparatorItem::DrawContent(HostView* menu)
{
	HostRect frame = Frame();
	float y = static_cast<float>(static_cast<int32>((frame.top + frame.bottom) / 2));
	menu->PushState();
	menu->SetHighColor(160, 160, 160);
	menu->StrokeLine(HostPoint(frame.left + 4, y), HostPoint(frame.right - 4, y));
	menu->PopState();
}
