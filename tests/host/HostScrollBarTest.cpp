// The scroll bar: arrows step by the small step, the trough by the big step, the thumb follows
// a drag, the value stays in its range, and the target scrolls with it.
#include <gtest/gtest.h>

#include "host/interface/HostScrollView.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

TEST(ScrollBarTest, ClicksAndDragsMoveTheValueAndScrollTheTarget)
{
	HostWindow* window = OpenWindow(100, 120);
	ASSERT_TRUE(window->Lock());
	auto* target = new ProbeView(HostRect(0, 0, 80, 99), "target");
	auto* scroll = new HostScrollView("scroll", target, HOST_FOLLOW_ALL_SIDES, 0, false, true, HOST_NO_BORDER);
	window->AddChild(scroll);
	HostScrollBar* bar = scroll->ScrollBar(HOST_VERTICAL);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->Frame(), HostRect(81, 0, 94, 99));
	bar->SetRange(0, 300);
	bar->SetSteps(10, 50);
	bar->SetProportion(0.25f);
	const HostRect frame = bar->Frame();
	window->Unlock();

	auto click = [&](float y) {
		window->PostAndWait(Mouse(HOST_MOUSE_DOWN, frame.left + 5, y, 1));
		window->PostAndWait(Mouse(HOST_MOUSE_UP, frame.left + 5, y, 0));
	};
	struct {
		float y;
		float expected;
	} steps[] = {
		{ frame.bottom - 2, 10 },  // down arrow
		{ frame.bottom - 2, 20 },
		{ frame.top + 2, 10 },     // up arrow
		{ frame.bottom - 20, 60 }, // trough below the thumb
		{ frame.top + 2, 50 },
		{ frame.top + 2, 40 },
	};
	for (const auto& step : steps) {
		click(step.y);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(bar->Value(), step.expected) << "click at " << step.y;
		EXPECT_EQ(target->Bounds().top, step.expected);
		window->Unlock();
	}

	// Drag the thumb to the bottom: the value ends at the maximum, not beyond.
	ASSERT_TRUE(window->Lock());
	HostRect thumb = bar->ThumbFrame();
	window->Unlock();
	float grab = frame.top + (thumb.top + thumb.bottom) / 2;
	window->PostAndWait(Mouse(HOST_MOUSE_DOWN, frame.left + 5, grab, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_MOVED, frame.left + 5, grab + 500, 1));
	window->PostAndWait(Mouse(HOST_MOUSE_UP, frame.left + 5, grab + 500, 0));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(bar->Value(), 300);
	bar->SetValue(-40);
	EXPECT_EQ(bar->Value(), 0);
	EXPECT_EQ(target->Bounds().top, 0);
	window->Unlock();
	Close(window);
}

} // namespace
