/*
 * Builds the transport row's window: a panel filling the window, then four buttons that all share
 * one fake clock. MessageReceived runs on the window's thread and appends the recorded codes.
 * Received, ReceivedCodes and ClearReceived take the window's lock so a test thread can read or
 * reset the list safely alongside it. The free helpers build mouse and key messages with the
 * fields posted input carries, and CentreOf gives the click point for a button.
 */
#include "support/TransportRow.h"

#include "host/interface/HostInterfaceDefs.h"
#include "transport/TransportButtonBitmaps.h"

namespace {

// Messages the row's buttons send, and the window's own ones the tests look for.
bool IsRecorded(uint32 what)
{
	// These are the row's button messages plus the start, repeat, own and done codes of the custom
	// button test; any other code goes to the base window.
	return what == 'back' || what == 'frwd' || what == 'stop' || what == 'play' || what == 'strt'
		|| what == 'rpt ' || what == 'own ' || what == 'done';
}

HostRect FrameAt(float left, HostPoint size)
{
	// Each button sits 6 units from the panel's top, e.g. FrameAt(46, size) spans left 46 to 46 +
	// size.x and top 6 to 6 + size.y.
	return HostRect(left, 6, left + size.x, 6 + size.y);
}

}  // namespace

TransportRowWindow::TransportRowWindow(std::shared_ptr<FakeTiming> timing)
	:
	HostWindow(HostRect(100, 100, 279, 39 + 100), "transport", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0),
	fTiming(std::move(timing))
{
	fPanel = new HostView(HostRect(0, 0, 179, 39), "panel", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	fPanel->SetViewColor(kPanelColor);
	AddChild(fPanel);
	fBack = new TransportButton(FrameAt(4, kSkipButtonSize), "bt:backward", kSkipBackBitmapBits,
		kPressedSkippingSkipBackBitmapBits, kDisabledSkipBackBitmapBits, nullptr, nullptr,
		new HostMessage('back'), nullptr, 100000, HOST_LEFT_ARROW, 0, HOST_FOLLOW_LEFT_TOP);
	fStop = new TransportButton(FrameAt(46, kStopButtonSize), "bt:stop", kStopButtonBitmapBits,
		kPressedStopButtonBitmapBits, kDisabledStopButtonBitmapBits, new HostMessage('stop'),
		nullptr, nullptr, nullptr, 0, '.', 0, HOST_FOLLOW_LEFT_TOP);
	fPlay = new PlayPauseButton(FrameAt(80, kPlayButtonSize), "bt:play", kPlayButtonBitmapBits,
		kPressedPlayButtonBitmapBits, kDisabledPlayButtonBitmapBits, kPlayingPlayButtonBitmapBits,
		kPressedPlayingPlayButtonBitmapBits, kPausedPlayButtonBitmapBits,
		kPressedPausedPlayButtonBitmapBits, new HostMessage('play'), HOST_SPACE, 0,
		HOST_FOLLOW_LEFT_TOP);
	fForward = new TransportButton(FrameAt(130, kSkipButtonSize), "bt:forward",
		kSkipForwardBitmapBits, kPressedSkippingSkipForwardBitmapBits,
		kDisabledSkipForwardBitmapBits, nullptr, nullptr, new HostMessage('frwd'), nullptr, 100000,
		HOST_RIGHT_ARROW, 0, HOST_FOLLOW_LEFT_TOP);
	// The cast gives the initializer list one element type, since fPlay is a PlayPauseButton
	// pointer.
	for (TransportButton* button : { fBack, fStop, static_cast<TransportButton*>(fPlay), fForward }) {
		button->SetTiming(fTiming);
		fPanel->AddChild(button);
	}
}

void
TransportRowWindow::MessageReceived(HostMessage* message)
{
	if (IsRecorded(message->what))
		fReceived.push_back({ message->what, fTiming->Now() - FakeTiming::kStart, fPlay->State() });
	else
		HostWindow::MessageReceived(message);
}

std::vector<ReceivedMessage>
TransportRowWindow::Received()
{
	Lock();
	// The copy is taken under the lock because the window thread may append at the same time.
	auto received = fReceived;
	Unlock();
	return received;
}

std::vector<uint32>
TransportRowWindow::ReceivedCodes()
{
	std::vector<uint32> codes;
	for (const ReceivedMessage& message : Received())
		codes.push_back(message.what);
	return codes;
}

void
TransportRowWindow::ClearReceived()
{
	Lock();
	fReceived.clear();
	Unlock();
}

HostMessage
MouseAt(uint32 what, HostPoint where, uint32 buttons)
{
	HostMessage message(what);
	message.AddPoint("where", where);
	message.AddInt32("buttons", static_cast<int32>(buttons));
	message.AddInt32("modifiers", 0);
	message.AddInt64("when", 0);
	// Only a mouse-down carries a click count.
	if (what == HOST_MOUSE_DOWN)
		message.AddInt32("clicks", 1);
	return message;
}

HostMessage
KeyOf(uint32 what, int32 rawChar, uint32 modifiers, bool repeat)
{
	HostMessage message(what);
	message.AddInt32("modifiers", static_cast<int32>(modifiers));
	message.AddInt32("raw_char", rawChar);
	message.AddInt8("byte", static_cast<int8>(rawChar));
	// The byte field and one-character string hold only the low byte of rawChar; raw_char keeps
	// the full value.
	char bytes[2] = { static_cast<char>(rawChar), 0 };
	message.AddString("bytes", bytes);
	message.AddInt32("key", 0);
	// Auto-repeat is marked only by the field's presence.
	if (repeat)
		message.AddInt32("be:key_repeat", 1);
	return message;
}

HostPoint
CentreOf(HostView* view)
{
	// Bounds become window coordinates, because the mouse messages carry window points; a frame
	// from 4 to 43 gives x 23.5.
	HostRect frame = view->ConvertToWindow(view->Bounds());
	return HostPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

std::string
Code(uint32 what)
{
	std::string code;
	// Most significant byte first, so 'frwd' yields "frwd".
	for (int shift = 24; shift >= 0; shift -= 8)
		code += static_cast<char>((what >> shift) & 0xff);
	return code;
}
