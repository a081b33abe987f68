/*
 * Builds a modal window holding a wrapped read-only text view and a row of buttons, and turns a
 * click, Enter, Escape or a shortcut key into one button press. Every path ends in _Press, which
 * sends the invoker's message when there is one, records the index in a shared Outcome, and quits
 * the window. Go() waits on that Outcome's condition variable; because the waiter holds its own
 * reference to the Outcome, it can keep waiting after the window has deleted itself, and the
 * destructor marks it done so a waiter still returns when no button was pressed.
 */
#include "host/interface/HostAlert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "host/app/HostApplication.h"
#include "host/app/HostInvoker.h"
#include "host/interface/HostAlertButton.h"
#include "host/interface/HostTextView.h"
#include "host/kernel/HostKernel.h"

namespace {

// Each button's message comes back to MessageReceived under this code, carrying the button's
// index.
enum : uint32 {
	kButtonPressed = '_ALB', // "which"
};

constexpr float kMargin = 12;
constexpr float kTextWidth = 300;
constexpr float kButtonGap = 8;

// The window whose thread is the calling one, or null. Being our own thread's window, it
// cannot go away while we use it.
HostWindow* CallingWindow()
{
	if (host_app == nullptr)
		return nullptr;
	return dynamic_cast<HostWindow*>(host_app->WindowOfThread(find_thread(nullptr)));
}

} // namespace

// Shared between the alert and any thread in Go(); `which` stays -1 unless _Press sets it.
struct HostAlert::Outcome {
	std::mutex lock;
	std::condition_variable changed;
	bool done { false };
	int32 which { -1 };
};

HostAlert::HostAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, host_button_width widthStyle, host_alert_type type)
	:
	HostWindow(HostRect(100, 100, 100 + kTextWidth + 2 * kMargin, 200), title != nullptr ? title : "",
		HOST_MODAL_WINDOW_LOOK, HOST_MODAL_APP_WINDOW_FEEL, HOST_NOT_RESIZABLE | HOST_NOT_ZOOMABLE
		| HOST_NOT_CLOSABLE | HOST_NOT_MINIMIZABLE),
	fWidthStyle(widthStyle),
	fType(type),
	fOutcome(std::make_shared<Outcome>())
{
	SetPulseRate(0);
	// The text starts 20 high; _LayOut resizes it to the lines it needs.
	HostRect textFrame(kMargin, kMargin, kMargin + kTextWidth, kMargin + 20);
	fTextView = new HostTextView(textFrame, "_alert_text", HostRect(0, 0, kTextWidth, 20),
		HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW);
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	fTextView->SetWordWrap(true);
	fTextView->SetViewColor(host_panel_background_color());
	fTextView->SetText(text != nullptr ? text : "");
	AddChild(fTextView);

	std::vector<const char*> labels;
	// Null labels are skipped, so indexes count only the given buttons: (nullptr, "Yes") gives one
	// button, at index 0.
	for (const char* label : { button0, button1, button2 }) {
		if (label != nullptr)
			labels.push_back(label);
	}
	if (labels.empty())
		labels.push_back("OK");
	for (size_t i = 0; i < labels.size(); i++) {
		auto* message = new HostMessage(kButtonPressed);
		message->AddInt32("which", static_cast<int32>(i));
		// Only the last button is made the default.
		auto* button = new HostAlertButton(HostRect(0, 0, 10, 10), labels[i], message, i + 1 == labels.size());
		fButtons.push_back(button);
		// Kept in step with fButtons; 0 means no shortcut.
		fShortcuts.push_back(0);
		AddChild(button);
	}
	_LayOut();
}

HostAlert::~HostAlert()
{
	// Marks the outcome done without touching `which`, so a waiting Go() returns -1 when the alert
	// goes away without a press.
	std::lock_guard lock(fOutcome->lock);
	fOutcome->done = true;
	fOutcome->changed.notify_all();
}

HostAlertButton* HostAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return nullptr;
	return fButtons[index];
}

void HostAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < CountButtons())
		fShortcuts[index] = key;
}

char HostAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < CountButtons() ? fShortcuts[index] : 0;
}

void HostAlert::_LayOut()
{
	// The text takes the lines it needs; the buttons sit in a row below it, on the right.
	float textHeight = std::max(fTextView->TextHeight(0, fTextView->CountLines() - 1), 14.0f);
	// Rounded up, and at least 14 high even for an empty text.
	fTextView->ResizeTo(kTextWidth, std::ceil(textHeight));
	float widest = 0, buttonHeight = 0;
	for (HostAlertButton* button : fButtons) {
		float width = 0, height = 0;
		button->GetPreferredSize(&width, &height);
		widest = std::max(widest, width);
		buttonHeight = std::max(buttonHeight, height);
	}
	float total = 0;
	std::vector<float> widths;
	// Example: with HOST_WIDTH_AS_USUAL and buttons 74 and 90 wide, total = 74 + 8 + 90 + 8 = 180,
	// and the content width is max(300, 172) + 24 = 324.
	for (HostAlertButton* button : fButtons) {
		float width = 0;
		button->GetPreferredSize(&width, nullptr);
		if (fWidthStyle == HOST_WIDTH_FROM_WIDEST)
			width = widest;
		widths.push_back(width);
		total += width + kButtonGap;
	}
	const float contentWidth = std::max(kTextWidth, total - kButtonGap) + 2 * kMargin;
	const float buttonTop = kMargin + std::ceil(textHeight) + kMargin;
	ResizeTo(contentWidth, buttonTop + buttonHeight + kMargin);
	float x = contentWidth - kMargin;
	// Buttons are placed right to left from the right margin so the last one sits at the right
	// edge: with the widths above, x starts at 312, the 90-wide button goes to 222, and the
	// 74-wide one to 140.
	for (size_t i = fButtons.size(); i-- > 0;) {
		fButtons[i]->MoveTo(HostPoint(x - widths[i], buttonTop));
		fButtons[i]->ResizeTo(widths[i], buttonHeight);
		x -= widths[i] + kButtonGap;
	}
}

int32 HostAlert::Go()
{
	// Waiting here would block the thread that has to handle the press, so Go refuses at once.
	if (find_thread(nullptr) == Thread())
		return -1;
	// This reference keeps the outcome alive after the alert deletes itself.
	std::shared_ptr<Outcome> outcome = fOutcome;
	HostWindow* caller = CallingWindow();
	if (Lock()) {
		// The text may have been restyled since it was made.
		_LayOut();
		CenterOnScreen();
		Show();
		Unlock();
	}
	// From here on the alert may delete itself at any time: only the outcome is touched.
	std::unique_lock lock(outcome->lock);
	while (!outcome->done) {
		// While this thread holds its window's lock, that window is redrawn from here; the outcome
		// lock is released meanwhile so _Press is not kept waiting.
		if (caller != nullptr && caller->IsLocked()) {
			lock.unlock();
			caller->UpdateIfNeeded();
			lock.lock();
			// The press may have arrived during the redraw.
			if (outcome->done)
				break;
		}
		// With a calling window the loop wakes every 50 ms to redraw it; otherwise it only
		// rechecks `done` each second.
		outcome->changed.wait_for(lock, std::chrono::milliseconds(caller != nullptr ? 50 : 1000));
	}
	return outcome->which;
}

status_t HostAlert::Go(HostInvoker* invoker)
{
	// Taken before locking so the invoker is deleted even when Lock fails.
	std::unique_ptr<HostInvoker> owned(invoker);
	if (!Lock())
		return HOST_ERROR;
	fInvoker = std::move(owned);
	_LayOut();
	CenterOnScreen();
	Show();
	Unlock();
	return HOST_OK;
}

void HostAlert::_Press(int32 index)
{
	// Only the first press counts: an Enter and a click both handled before Quit take effect still
	// record one index.
	if (fPressed || index < 0 || index >= CountButtons())
		return;
	fPressed = true;
	if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
		// A copy is sent so the invoker's own message stays unchanged; removing "which" first
		// leaves it a single value.
		HostMessage copy(*fInvoker->Message());
		copy.RemoveName("which");
		copy.AddInt32("which", index);
		fInvoker->Invoke(&copy);
	}
	{
		std::lock_guard lock(fOutcome->lock);
		fOutcome->which = index;
		fOutcome->done = true;
		fOutcome->changed.notify_all();
	}
	Quit();
}

void HostAlert::DispatchMessage(HostMessage* message, HostHandler* target)
{
	// Keys pressed with the command key pass through to the usual handling.
	if (message->what == HOST_KEY_DOWN && !(message->GetInt32("modifiers", 0) & HOST_COMMAND_KEY)) {
		int32 key = message->GetInt32("raw_char", 0);
		if (key == HOST_ENTER) {
			// With a single button, Enter and Escape press the same one.
			_Press(CountButtons() - 1);
			return;
		}
		if (key == HOST_ESCAPE) {
			_Press(0);
			return;
		}
		for (int32 i = 0; i < CountButtons(); i++) {
			// Compared case-insensitively on the low byte of raw_char; the lowest index with a
			// matching shortcut wins.
			if (fShortcuts[i] != 0 && std::tolower(static_cast<uint8>(fShortcuts[i])) == std::tolower(key & 0xff)) {
				_Press(i);
				return;
			}
		}
	}
	HostWindow::DispatchMessage(message, target);
}

void HostAlert::MessageReceived(HostMessage* message)
{
	if (message->what == kButtonPressed) {
		_Press(message->GetInt32("which", -1));
		return;
	}
	HostWindow::MessageReceived(message);
}
