// A line between groups of items. It has no label and no message and can never be chosen.
#pragma once

#include "host/interface/HostMenuItem.h"

class HostSeparatorItem : public HostMenuItem {
public:
	HostSeparatorItem();
	~HostSeparatorItem() override;

	// A separator stays disabled.
	void SetEnabled(bool enabled) override;
	bool IsSeparator() const override { return true; }

	void GetContentSize(float* width, float* height) override;
	void DrawContent(HostView* menu) override;
};
