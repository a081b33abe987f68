/*
 * Runs a shown window whose input goes through its own posted message path and which records the
 * control messages it receives. Press, Move and Release turn a view's point into window
 * coordinates under the lock, build a mouse message as a back end would, and post it, waiting
 * until it is handled. MessageReceived appends the listed codes to fSent, which only the window
 * thread fills and TakeSent empties under the lock after Settle. Pixel and
 * ExpectPixelsEnabledThenDisabled read the drawn picture back as "r,g,b" text.
 */
#include "support/SliderTestSupport.h"

#include <gtest/gtest.h>

#include "host/interface/HostControl.h"
#include "sliders/TMultiThumbSlider.h"
#include "sliders/TThumb.h"

namespace slider_test {

std::string PrintSent(const std::vector<Sent>& sent)
{
	std::string text;
	for (const Sent& message : sent) {
		// Unpacks the four-character code high byte first, so 'vchg' gives "vchg"; the trailing 0
		// ends the string.
		char what[5] = { char(message.what >> 24), char(message.what >> 16), char(message.what >> 8),
			char(message.what), 0 };
		// Each message reads like "vchg(-1,131072) " with a trailing space, so a failing
		// comparison prints the whole list on one line.
		text += std::string(what) + "(" + std::to_string(message.parameter) + ","
			+ std::to_string(message.value) + (message.pushed ? ",pushed" : "") + ") ";
	}
	return text;
}

RecordingWindow::RecordingWindow(HostRect frame, HostColor background)
	:
	HostWindow(frame, "sliders", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
{
	// The panel fills the window and follows all sides, so the controls on it always sit over the
	// background colour.
	fPanel = new HostView(Bounds(), "panel", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	fPanel->SetViewColor(background);
	AddChild(fPanel);
}

void RecordingWindow::MessageReceived(HostMessage* message)
{
	switch (message->what) {
		// Only these codes are recorded; everything else goes to the base class so input and
		// system messages still work. Fields a message lacks are recorded as -1 or false.
		case 'srub':
		case 'ptin':
		case 'pout':
		case 'vchg':
		case 'knob':
		case 'msg_':
		case 'down':
		case 'drag':
			fSent.push_back({ message->what, message->GetInt32("parameter", -1),
				message->GetInt32("host:value", -1), message->GetBool("pushed", false) });
			break;
		default:
			HostWindow::MessageReceived(message);
	}
}

std::vector<Sent> RecordingWindow::TakeSent()
{
	// Settling first means every message posted before this call has been recorded; the swap under
	// the lock empties fSent in one step.
	Settle();
	Lock();
	std::vector<Sent> sent;
	sent.swap(fSent);
	Unlock();
	return sent;
}

void RecordingWindow::Settle()
{
	// The no-op is posted after everything else and waited for, so earlier messages have been
	// handled and their redraws done.
	EXPECT_EQ(PostAndWait(HostMessage('nop_')), HOST_OK);
}

HostPoint RecordingWindow::_ToWindow(HostView* view, HostPoint where)
{
	// The conversion reads the view's place in the window, so it runs under the window's lock.
	Lock();
	HostPoint point = view->ConvertToWindow(where);
	Unlock();
	return point;
}

HostMessage RecordingWindow::MouseMessage(uint32 what, HostPoint where, uint32 buttons)
{
	HostMessage message(what);
	message.AddPoint("where", where);
	message.AddInt32("buttons", static_cast<int32>(buttons));
	message.AddInt32("modifiers", 0);
	// Only a press carries a click count, always a single click here.
	if (what == HOST_MOUSE_DOWN)
		message.AddInt32("clicks", 1);
	return message;
}

HostMessage RecordingWindow::KeyMessage(char key)
{
	HostMessage message(HOST_KEY_DOWN);
	message.AddInt32("modifiers", 0);
	message.AddInt32("raw_char", static_cast<uint8>(key));
	message.AddInt8("byte", static_cast<int8>(key));
	message.AddInt32("key", 0);
	return message;
}

void RecordingWindow::_Post(uint32 what, HostPoint where, uint32 buttons)
{
	EXPECT_EQ(PostAndWait(MouseMessage(what, where, buttons)), HOST_OK);
}

void RecordingWindow::Press(HostView* view, HostPoint where)
{
	_Post(HOST_MOUSE_DOWN, _ToWindow(view, where), HOST_PRIMARY_MOUSE_BUTTON);
}

void RecordingWindow::Move(HostView* view, HostPoint where)
{
	_Post(HOST_MOUSE_MOVED, _ToWindow(view, where), HOST_PRIMARY_MOUSE_BUTTON);
}

void RecordingWindow::Release(HostView* view, HostPoint where)
{
	// A release reports no buttons held, while Press and Move hold the primary one.
	_Post(HOST_MOUSE_UP, _ToWindow(view, where), 0);
}

std::string RecordingWindow::Pixel(HostView* view, float x, float y)
{
	HostPoint point = _ToWindow(view, HostPoint(x, y));
	// Coordinates are truncated to whole pixels, so x 29.7 reads pixel 29.
	return Rgb(PixelAt(static_cast<int32>(point.x), static_cast<int32>(point.y)));
}

std::string Rgb(HostColor color)
{
	return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

void ExpectPixelsEnabledThenDisabled(RecordingWindow* window, HostControl* control,
	const std::vector<PixelCase>& cases)
{
	for (const PixelCase& test : cases)
		EXPECT_EQ(window->Pixel(control, test.x, test.y), test.enabled) << test.what;
	window->Lock();
	// Disabling happens under the lock and Settle lets the redraw finish before the second round
	// of reads.
	control->SetEnabled(false);
	window->Unlock();
	window->Settle();
	for (const PixelCase& test : cases)
		EXPECT_EQ(window->Pixel(control, test.x, test.y), test.disabled) << test.what << ", disabled";
}

float ThumbX(HostWindow* window, TMultiThumbSlider* slider, int32 index)
{
	window->Lock();
	// The thumb is read under the lock because the window thread may move it.
	float x = slider->ThumbAt(index)->Location().x;
	window->Unlock();
	return x;
}

} // namespace slider_test
