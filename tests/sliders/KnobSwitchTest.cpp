// The knob switch: its thirds, clicks and drags through the window's real event path, the
// picture of each state, and its preferred size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "sliders/KnobSwitch.h"
#include "support/SliderTestSupport.h"

namespace {

using slider_test::RecordingWindow;
using slider_test::Sent;

TEST(KnobSwitchShapeTest, ThirdsAndPreferredSize)
{
	KnobSwitch knob(HostRect(0, 0, 15, 21), "knob", HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	// h = 21: the top third ends before 7, the bottom third starts after 14.
	struct Case {
		float y;
		KnobSwitch::State state;
	};
	const Case cases[] = {
		{ -40, KnobSwitch::kUp }, { 0, KnobSwitch::kUp }, { 6.9f, KnobSwitch::kUp },
		{ 7, KnobSwitch::kMiddle }, { 14, KnobSwitch::kMiddle }, { 14.1f, KnobSwitch::kDown },
		{ 21, KnobSwitch::kDown }, { 300, KnobSwitch::kDown },
	};
	for (const Case& test : cases)
		EXPECT_EQ(knob.StateForPosition(HostPoint(500, test.y)), test.state) << test.y;
	float width = 0, height = 0;
	knob.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 15);
	EXPECT_EQ(height, 20);
	knob.SetValue(5);
	EXPECT_EQ(knob.ShownState(), KnobSwitch::kDown);
	knob.SetValue(0);
	EXPECT_EQ(knob.ShownState(), KnobSwitch::kUp);
}

class KnobSwitchTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(HostRect(100, 100, 199, 159));
		fKnob = new KnobSwitch(HostRect(10, 10, 25, 31), "knob", HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		fKnob->SetMessage(new HostMessage('knob'));
		fWindow->Panel()->AddChild(fKnob);
		fWindow->Show();
		fWindow->Settle();
	}
	void TearDown() override { fWindow->Quit(); }

	KnobSwitch::State Shown()
	{
		fWindow->Lock();
		KnobSwitch::State state = fKnob->ShownState();
		fWindow->Unlock();
		return state;
	}

	// The knob's top rows: the up picture has its lever there, the others the panel grey.
	std::string Top() { return fWindow->Pixel(fKnob, 7, 3); }

	RecordingWindow* fWindow { nullptr };
	KnobSwitch* fKnob { nullptr };
};

TEST_F(KnobSwitchTest, ClicksAndDrags)
{
	const std::string upTop = Top();
	// A click that moves exactly 2 pixels: half-way while pressed, then down, and the message.
	fWindow->Press(fKnob, HostPoint(7, 3));
	EXPECT_EQ(Shown(), KnobSwitch::kMiddle);
	EXPECT_NE(Top(), upTop);
	fWindow->Move(fKnob, HostPoint(9, 5));
	fWindow->Release(fKnob, HostPoint(9, 5));
	EXPECT_EQ(Shown(), KnobSwitch::kDown);
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'knob', -1, 1 } }));

	struct Case {
		const char* what;
		std::vector<HostPoint> path;  // press, moves..., release
		int32 value;
		bool sent;
	};
	const Case cases[] = {
		// Down at the press: a drag that ends in the bottom third changes nothing.
		{ "drag back to the bottom", { { 7, 18 }, { 7, 10 }, { 7, 19 } }, 1, false },
		// 2.5 pixels is a drag; ending in the middle third, away from the bottom: toggles.
		{ "drag to the middle", { { 7, 18 }, { 7, 15.5f }, { 7, 10 } }, 0, true },
		{ "drag up that ends below the control", { { 7, 2 }, { 7, 40 }, { 7, 40 } }, 1, true },
		// Released without a move into the starting third: the knob shows its value again.
		{ "drag ending in the start third", { { 7, 18 }, { 7, 10 }, { 7, 20 } }, 1, false },
	};
	for (const Case& test : cases) {
		fWindow->Press(fKnob, test.path.front());
		for (size_t i = 1; i + 1 < test.path.size(); i++)
			fWindow->Move(fKnob, test.path[i]);
		fWindow->Release(fKnob, test.path.back());
		fWindow->Lock();
		EXPECT_EQ(fKnob->Value(), test.value) << test.what;
		EXPECT_EQ(fKnob->ShownState(), test.value ? KnobSwitch::kDown : KnobSwitch::kUp) << test.what;
		fWindow->Unlock();
		EXPECT_EQ(fWindow->TakeSent().size(), test.sent ? 1u : 0u) << test.what;
	}
	fWindow->Lock();
	fKnob->SetValue(0);
	fKnob->SetEnabled(false);
	fWindow->Unlock();
	fWindow->Settle();
	EXPECT_EQ(Top(), upTop);
	fWindow->Press(fKnob, HostPoint(7, 3));
	fWindow->Release(fKnob, HostPoint(7, 3));
	EXPECT_EQ(Shown(), KnobSwitch::kUp);
	EXPECT_TRUE(fWindow->TakeSent().empty());
}

} // namespace
