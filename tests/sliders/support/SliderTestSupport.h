// A shown headless window that records the control messages it receives, and helpers that
// drive it through its real input path and read its pixels.
#pragma once

#include <string>
#include <vector>

#include "host/interface/HostView.h"
#include "host/interface/HostWindow.h"

class HostControl;
class TMultiThumbSlider;

namespace slider_test {

struct Sent {
	uint32 what;
	int32 parameter;  // -1 without one
	int32 value;      // "host:value", -1 without one
	bool pushed = false;  // "pushed": sent for a thumb another one pushed along

	bool operator==(const Sent&) const = default;
};
std::string PrintSent(const std::vector<Sent>& sent);

class RecordingWindow : public HostWindow {
public:
	explicit RecordingWindow(HostRect frame = HostRect(100, 100, 339, 159),
		HostColor background = { 216, 216, 216, 255 });

	void MessageReceived(HostMessage* message) override;

	// Everything received since the last call, once all posted before has been handled.
	std::vector<Sent> TakeSent();
	// The window's background view, which the controls sit on.
	HostView* Panel() const { return fPanel; }

	// Pointer events at a point of `view`, posted and handled before returning.
	void Press(HostView* view, HostPoint where);
	void Move(HostView* view, HostPoint where);
	void Release(HostView* view, HostPoint where);
	void Settle();
	// Input messages as a back end posts them (window coordinates).
	static HostMessage MouseMessage(uint32 what, HostPoint where, uint32 buttons);
	static HostMessage KeyMessage(char key);
	// "r,g,b" of a pixel of `view`.
	std::string Pixel(HostView* view, float x, float y);

private:
	HostPoint _ToWindow(HostView* view, HostPoint where);
	void _Post(uint32 what, HostPoint where, uint32 buttons);

	HostView* fPanel;
	std::vector<Sent> fSent;
};

std::string Rgb(HostColor color);

// A pixel of a control as it reads enabled and as it reads once the control is disabled.
struct PixelCase {
	const char* what;
	float x, y;
	std::string enabled, disabled;
};
// Checks every case's enabled pixel, disables the control, then checks every disabled pixel.
void ExpectPixelsEnabledThenDisabled(RecordingWindow* window, HostControl* control,
	const std::vector<PixelCase>& cases);

// Where thumb `index` of the slider stands, read under the window's lock.
float ThumbX(HostWindow* window, TMultiThumbSlider* slider, int32 index);

} // namespace slider_test
