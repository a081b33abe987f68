/*
 * ProbeView logs each pointer, key and resize call it gets as a short text line, counts draws with
 * their update rects, and passes draws and presses on to optional test hooks. The free helpers
 * open and quit shown windows, flush a window's queue by waiting on one posted message, and build
 * mouse and key messages.
 */
#include "support/UiTestSupport.h"

#include <cstdio>

namespace ui_test {

ProbeView::ProbeView(HostRect frame, const char* name, uint32 resizing, uint32 flags)
	:
	HostView(frame, name, resizing, flags)
{
}

void ProbeView::Draw(HostRect update)
{
	draws++;
	updates.push_back(update);
	// The hook runs after the counters move, so it sees this draw already counted.
	if (onDraw)
		onDraw(this, update);
}

static std::string PointText(const char* what, HostPoint p)
{
	char text[64];
	// %g drops a zero fraction: a press at 3,4 logs "down 3,4".
	std::snprintf(text, sizeof(text), "%s %g,%g", what, p.x, p.y);
	return text;
}

void ProbeView::MouseDown(HostPoint where)
{
	events.push_back(PointText("down", where));
	if (onMouseDown)
		onMouseDown(this, where);
}

void ProbeView::MouseUp(HostPoint where)
{
	events.push_back(PointText("up", where));
}

void ProbeView::MouseMoved(HostPoint where, uint32 transit, const HostMessage*)
{
	static const char* kTransit[] = { "entered", "inside", "exited", "outside" };
	// Masking keeps the index inside the four names; transit 1 at 5,6 logs "inside 5,6".
	events.push_back(PointText(kTransit[transit & 3], where));
}

void ProbeView::KeyDown(const char* bytes, int32 numBytes)
{
	events.push_back("key " + std::string(bytes, numBytes));
}

void ProbeView::FrameResized(float width, float height)
{
	char text[64];
	std::snprintf(text, sizeof(text), "resized %g,%g", width, height);
	events.push_back(text);
}

HostWindow* OpenWindow(float width, float height, const char* title)
{
	auto* window = new HostWindow(HostRect(100, 100, 100 + width, 100 + height), title,
		HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0);
	window->Show();
	return window;
}

void Close(HostWindow* window)
{
	if (window != nullptr)
		window->Quit();
}

void Settle(HostWindow* window)
{
	// It waits for its own message, which sits behind everything posted earlier.
	window->PostAndWait(HostMessage('nop_'));
}

HostMessage Mouse(uint32 what, float x, float y, uint32 buttons)
{
	HostMessage message(what);
	message.AddPoint("where", HostPoint(x, y));
	message.AddInt32("buttons", static_cast<int32>(buttons));
	message.AddInt32("modifiers", 0);
	if (what == HOST_MOUSE_DOWN)
		message.AddInt32("clicks", 1);
	return message;
}

HostMessage Key(uint32 what, int32 rawChar, uint32 modifiers)
{
	HostMessage message(what);
	message.AddInt32("modifiers", static_cast<int32>(modifiers));
	message.AddInt32("raw_char", rawChar);
	// The byte holds rawChar's low eight bits.
	message.AddInt8("byte", static_cast<int8>(rawChar));
	message.AddInt32("key", 0);
	return message;
}

std::string Rgb(HostColor color)
{
	return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

} // namespace ui_test
