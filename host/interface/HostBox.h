// A plain rectangle with a border (fancy: an engraved line; plain: a line; none) and an
// optional label on its top edge, used to group and back other views.
#pragma once

#include <string>

#include "host/interface/HostView.h"

class HostBox : public HostView {
public:
	HostBox(HostRect frame, const char* name = nullptr, uint32 resizingMode = HOST_FOLLOW_LEFT_TOP,
		uint32 flags = HOST_WILL_DRAW | HOST_FRAME_EVENTS | HOST_NAVIGABLE_JUMP,
		host_border_style border = HOST_FANCY_BORDER);
	~HostBox() override;

	void SetBorder(host_border_style border);
	host_border_style Border() const { return fBorder; }
	void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }

	void Draw(HostRect updateRect) override;
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;

private:
	host_border_style fBorder;
	std::string fLabel;
};
