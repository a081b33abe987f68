// Helpers for tests of windows and views on the headless back end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/interface/HostView.h"
#include "host/interface/HostWindow.h"

namespace ui_test {

// A view whose Draw, mouse and key hooks are the test's lambdas, and which records what it got.
class ProbeView : public HostView {
public:
	ProbeView(HostRect frame, const char* name = "probe", uint32 resizing = HOST_FOLLOW_LEFT_TOP,
		uint32 flags = HOST_WILL_DRAW | HOST_FRAME_EVENTS);

	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* drag) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;

	std::function<void(ProbeView*, HostRect)> onDraw;
	std::function<void(ProbeView*, HostPoint)> onMouseDown;
	std::vector<std::string> events;
	int32 draws { 0 };
	std::vector<HostRect> updates;
};

// A shown headless window of the given content size; Close() quits it.
HostWindow* OpenWindow(float width, float height, const char* title = "test");
void Close(HostWindow* window);
// Waits until the window has handled everything posted so far and redrawn.
void Settle(HostWindow* window);
HostMessage Mouse(uint32 what, float x, float y, uint32 buttons);
HostMessage Key(uint32 what, int32 rawChar, uint32 modifiers);
// "r,g,b" of a colour, for readable comparisons.
std::string Rgb(HostColor color);

} // namespace ui_test
