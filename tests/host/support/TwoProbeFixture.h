// A shown headless window with two probe views side by side, for tests of how a window routes
// the pointer and keys between its views.
#pragma once

#include <gtest/gtest.h>

#include "support/UiTestSupport.h"

namespace ui_test {

struct TwoProbeFixture : testing::Test {
	void SetUp() override
	{
		window = OpenWindow(99, 59);
		ASSERT_TRUE(window->Lock());
		left = new ProbeView(HostRect(0, 0, 19, 19), "left");
		right = new ProbeView(HostRect(40, 0, 59, 19), "right");
		window->AddChild(left);
		window->AddChild(right);
		window->Unlock();
		Settle(window);
	}
	void TearDown() override { Close(window); }

	HostWindow* window { nullptr };
	ProbeView* left { nullptr };
	ProbeView* right { nullptr };
};

} // namespace ui_test
