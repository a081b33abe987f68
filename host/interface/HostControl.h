// A view that is also an invoker: it has a value, a label, an enabled state and sends its
// message (with "host:value", "when" and "source") to its target, by default its window.
#pragma once

#include <string>

#include "host/app/HostInvoker.h"
#include "host/interface/HostView.h"

class HostControl : public HostView, public HostInvoker {
public:
	// Takes ownership of the message.
	HostControl(HostRect frame, const char* name, const char* label, HostMessage* message,
		uint32 resizingMode, uint32 flags);
	~HostControl() override;

	// Redraws when the value changes.
	virtual void SetValue(int32 value);
	void SetValueNoUpdate(int32 value) { fValue = value; }
	int32 Value() const { return fValue; }
	// Redraws when the state changes.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }

	// Sends a copy of `message` (or of the control's own, if null) with the control's value in
	// "host:value". Nothing is sent, and HOST_BAD_VALUE returned, without a message.
	status_t Invoke(HostMessage* message = nullptr) override;
	HostMessenger Messenger() const override;

	void AttachedToWindow() override;
	void WindowActivated(bool active) override;
	void MakeFocus(bool focus = true) override;

private:
	int32 fValue { 0 };
	bool fEnabled { true };
	bool fTracking { false };
	std::string fLabel;
};
