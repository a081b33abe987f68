// A push button of the platform's own open panel: a framed label that invokes its message
// when the pointer is released over it.
#pragma once

#include "host/interface/HostControl.h"

class HostFilePanelButton : public HostControl {
public:
	// Takes ownership of the message.
	HostFilePanelButton(HostRect frame, const char* name, const char* label, HostMessage* message,
		uint32 resizingMode);

	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;

private:
	bool fPressed { false };
};
