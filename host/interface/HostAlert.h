// A small modal window with a text and up to three buttons, placed left to right in the order
// given; the last is the default one. It deletes itself once a button is pressed.
//
// Keys: Enter presses the default (last) button, Escape the first one (the cancel button when
// there are several); a button's own shortcut key presses it.
//
// Go() shows the alert and waits until a button is pressed, returning its index (-1 when the
// alert was closed without one, as when the application quits). The calling thread waits; if
// it is a window's thread, that window still redraws what is invalidated meanwhile (it keeps
// its lock, so other threads that lock it wait until Go returns). Every other window keeps
// running. Go(invoker) shows the alert and returns at once; the press sends a copy of the
// invoker's message with "which" (int32) = the button's index.
//
// Threads: the alert is its own window. Change its text view before calling Go.
#pragma once

#include <memory>
#include <vector>

#include "host/interface/HostWindow.h"

class HostAlertButton;
class HostInvoker;
class HostTextView;

enum host_alert_type {
	HOST_EMPTY_ALERT = 0,
	HOST_INFO_ALERT = 1,
	HOST_IDEA_ALERT = 2,
	HOST_WARNING_ALERT = 3,
	HOST_STOP_ALERT = 4,
};

enum host_button_width {
	HOST_WIDTH_AS_USUAL = 0,
	HOST_WIDTH_FROM_WIDEST = 1,
	HOST_WIDTH_FROM_LABEL = 2,
};

class HostAlert : public HostWindow {
public:
	// `text` is UTF-8 and may hold line breaks; long lines wrap. Null buttons are left out;
	// without any button the alert has an "OK" button.
	HostAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
		const char* button2 = nullptr, host_button_width widthStyle = HOST_WIDTH_AS_USUAL,
		host_alert_type type = HOST_INFO_ALERT);
	~HostAlert() override;

	// The text, as a read-only text view: make it stylable to give runs their own font.
	HostTextView* TextView() const { return fTextView; }
	int32 CountButtons() const { return static_cast<int32>(fButtons.size()); }
	HostAlertButton* ButtonAt(int32 index) const;
	// The key (without modifiers) that presses the button; 0 for none.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	host_alert_type Type() const { return fType; }

	// Synchronous: the pressed button's index, or -1. Not from the alert's own thread (-1).
	int32 Go();
	// Asynchronous: takes ownership of the invoker (null: nothing is sent).
	status_t Go(HostInvoker* invoker);

	void DispatchMessage(HostMessage* message, HostHandler* target) override;
	void MessageReceived(HostMessage* message) override;

private:
	struct Outcome;

	void _LayOut();
	void _Press(int32 index);

	HostTextView* fTextView { nullptr };
	std::vector<HostAlertButton*> fButtons;
	std::vector<char> fShortcuts;
	host_button_width fWidthStyle;
	host_alert_type fType;
	std::unique_ptr<HostInvoker> fInvoker;
	std::shared_ptr<Outcome> fOutcome;
	bool fPressed { false };
};
