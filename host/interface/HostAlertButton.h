// A push button of an alert: a framed label that sends its message when a click on it ends
// inside it. The default button (the alert's last) has a heavier frame.
#pragma once

#include "host/interface/HostControl.h"

class HostAlertButton : public HostControl {
public:
	// Takes ownership of the message.
	HostAlertButton(HostRect frame, const char* label, HostMessage* message, bool isDefault);
	~HostAlertButton() override;

	bool IsDefault() const { return fDefault; }
	void GetPreferredSize(float* width, float* height) override;

	void Draw(HostRect updateRect) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;

private:
	bool fDefault;
	bool fPressed { false };
};
