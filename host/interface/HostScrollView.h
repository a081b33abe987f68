// A frame around a target view with scroll bars that scroll it. The scroll view takes the
// target's place in the tree: its frame is the target's frame enlarged by the border and by the
// bars; the target moves inside, follows all of the scroll view's sides, and the bars follow
// the edges they sit on.
#pragma once

#include "host/interface/HostScrollBar.h"
#include "host/interface/HostView.h"

class HostScrollView : public HostView {
public:
	HostScrollView(const char* name, HostView* target, uint32 resizingMode, uint32 flags,
		bool horizontal, bool vertical, host_border_style border = HOST_FANCY_BORDER);
	~HostScrollView() override;

	HostScrollBar* ScrollBar(host_orientation orientation) const;
	HostView* Target() const { return fTarget; }
	host_border_style Border() const { return fBorder; }
	static float BorderSize(host_border_style border);

	void Draw(HostRect updateRect) override;
	void AttachedToWindow() override;

private:
	HostView* fTarget;
	HostScrollBar* fVertical { nullptr };
	HostScrollBar* fHorizontal { nullptr };
	host_border_style fBorder;
};
