// The multi-thumb slider: its value/position mapping, thumbs and their messages, the mouse
// through the window's real event path (press on a thumb, press on the bar, quick clicks, drags
// out of the window, a slider deleted mid-drag), the keys it swallows, and its drawing.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "sliders/TMultiThumbSlider.h"
#include "support/SliderTestSupport.h"

namespace {

using slider_test::RecordingWindow;
using slider_test::Sent;

HostMessage* Message(uint32 what, int32 thumb)
{
	auto* message = new HostMessage(what);
	message->AddInt32("parameter", thumb);
	return message;
}

TEST(MultiThumbMappingTest, ValuesAndPositions)
{
	struct Case {
		float right;  // of the bounds; the bar is 7 in from each side
		int32 min, max;
		float x;        // ValueForPoint of this x...
		int32 value;    // ...is this
		int32 placed;   // PointForValue of this value...
		float placedX;  // ...is this x
	};
	const Case cases[] = {
		{ 215, 0, 1000, 8, 0, 500, 108 },        // 8 + ceil(0.5 x 199)
		{ 215, 0, 1000, 207, 1000, 1000, 207 },
		{ 215, 0, 1000, 300, 1000, 2000, 207 },  // clamped both ways
		{ 215, 0, 1000, 0, 0, -50, 8 },
		{ 215, 0, 1000, 108, 503, 1, 9 },        // any value above the minimum rounds up
		{ 18, 0, 1, 9, 1, 1, 10 },               // exactly half-way rounds up
		{ 18, 0, 3, 9, 2, 2, 10 },               // 1.5 -> 2
		{ 215, -100, 100, 108, 1, 0, 108 },
		{ 215, 7, 7, 150, 7, 7, 8 },             // no range: everything at the minimum
		{ 12, 0, 1000, 5, 0, 800, 8 },           // bar with nothing between its ends
		{ 215, INT32_MIN, INT32_MAX, 207, INT32_MAX, INT32_MAX, 207 },
	};
	for (const Case& test : cases) {
		TMultiThumbSlider slider(HostRect(0, 0, test.right, 17), "s", nullptr, test.min, test.max,
			HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		SCOPED_TRACE(std::to_string(test.right) + " " + std::to_string(test.min) + "..."
			+ std::to_string(test.max));
		EXPECT_EQ(slider.ValueForPoint(HostPoint(test.x, 0)), test.value);
		EXPECT_EQ(slider.PointForValue(test.placed), HostPoint(test.placedX, 0));
	}
}

TEST(MultiThumbMappingTest, SettingsAndThumbList)
{
	TMultiThumbSlider slider(HostRect(0, 0, 215, 17), "s", nullptr, 0, 1000, HOST_FOLLOW_LEFT_TOP,
		HOST_WILL_DRAW);
	EXPECT_EQ(slider.SnoozeAmount(), 20000);
	for (auto [asked, kept] : { std::pair { 0, 5000 }, { 2000000, 1000000 }, { 5000, 5000 },
			{ 999999, 999999 }, { -7, 5000 } }) {
		slider.SetSnoozeAmount(asked);
		EXPECT_EQ(slider.SnoozeAmount(), kept) << asked;
	}
	HostColor colour { 1, 2, 3, 255 };
	slider.UseFillColor(true, &colour);
	HostColor other { 9, 9, 9, 255 };
	slider.UseFillColor(false, &other);
	HostColor out { 0, 0, 0, 0 };
	EXPECT_FALSE(slider.FillColor(&out));
	EXPECT_EQ(out, (HostColor { 0, 0, 0, 0 }));
	slider.UseFillColor(true);
	EXPECT_TRUE(slider.FillColor(&out));
	EXPECT_EQ(out, colour);

	// A value outside the range stays in the thumb; only its place is clamped.
	slider.AddThumb(10, nullptr, nullptr, nullptr);
	slider.AddThumb(20, Message('msg_', 1), nullptr, nullptr);
	slider.AddThumb(30, nullptr, nullptr, nullptr);
	slider.SetValueFor(5000, 0, true, true);
	EXPECT_EQ(slider.ValueFor(0), 5000);
	EXPECT_EQ(slider.Value(), 5000);
	EXPECT_EQ(slider.ThumbAt(0)->Location(), HostPoint(207, 0));
	EXPECT_FLOAT_EQ(slider.Position(0), 5.0f);
	EXPECT_FLOAT_EQ(slider.Position(7), -1.0f);
	EXPECT_EQ(slider.AddThumb(nullptr, 3), -1);
	// Taking a thumb out hands it over whole and shifts the later ones down.
	TThumb* taken = slider.RemoveThumb(1);
	ASSERT_NE(taken, nullptr);
	EXPECT_EQ(taken->MouseDownMessage()->what, static_cast<uint32>('msg_'));
	delete taken;
	EXPECT_EQ(slider.ThumbCount(), 2);
	EXPECT_EQ(slider.ValueFor(1), 30);
	EXPECT_EQ(slider.RemoveThumb(2), nullptr);
	EXPECT_EQ(slider.ValueFor(-1), -1);
	// A message for a thumb that does not exist stays the caller's.
	auto kept = std::make_unique<HostMessage>('keep');
	slider.SetMessageFor(kept.get(), 5);
	EXPECT_EQ(slider.MessageFor(5), nullptr);
	slider.SetPosition(0.25f, 1);
	EXPECT_EQ(slider.ValueFor(1), 250);
	slider.SetPosition(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(slider.Value(), 0);
}

// Records the keys that get past the slider.
class KeyPanel : public HostView {
public:
	KeyPanel(HostRect frame) : HostView(frame, "keys", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW) {}
	void KeyDown(const char* bytes, int32) override { fKeys += bytes[0]; }
	std::string fKeys;
};

class MultiThumbSliderTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(HostRect(100, 100, 339, 159));
		fKeys = new KeyPanel(HostRect(0, 0, 239, 59));
		fKeys->SetViewColor(216, 216, 216);
		fWindow->Panel()->AddChild(fKeys);
		fSlider = new TMultiThumbSlider(HostRect(10, 10, 225, 28), "slider", nullptr, 0, 1000,
			HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS);
		for (int32 i = 0; i < 3; i++) {
			fSlider->AddThumb(200 + 300 * i, Message('down', i), i == 2 ? nullptr : Message('msg_', i),
				Message('drag', i));
		}
		fSlider->SetSnoozeAmount(5000);
		fKeys->AddChild(fSlider);
		fWindow->Show();
		fWindow->Settle();
	}
	void TearDown() override { fWindow->Quit(); }

	float X(int32 index) { return slider_test::ThumbX(fWindow, fSlider, index); }
	int32 Value(int32 index)
	{
		fWindow->Lock();
		int32 value = fSlider->ValueFor(index);
		fWindow->Unlock();
		return value;
	}

	RecordingWindow* fWindow { nullptr };
	KeyPanel* fKeys { nullptr };
	TMultiThumbSlider* fSlider { nullptr };
};

TEST_F(MultiThumbSliderTest, DraggingAThumbKeepsItsDistanceToThePointer)
{
	float x = X(1);
	fWindow->Press(fSlider, HostPoint(x - 3, 5));  // the drag offset is +3
	fWindow->Move(fSlider, HostPoint(x + 17, 5));
	fWindow->Move(fSlider, HostPoint(x + 17, 9));  // same x: no move, no message
	fWindow->Move(fSlider, HostPoint(x + 37, 5));
	fWindow->Release(fSlider, HostPoint(x + 37, 5));
	fWindow->Lock();
	int32 expected = fSlider->ValueForPoint(HostPoint(x + 40, 0));
	// Placed where its value lies, which may be the pixel right of the pointer.
	float placed = fSlider->PointForValue(expected).x;
	EXPECT_EQ(fSlider->TrackingThumbIndex(), -1);
	fWindow->Unlock();
	EXPECT_EQ(Value(1), expected);
	EXPECT_FLOAT_EQ(X(1), placed);
	EXPECT_LE(placed - (x + 40), 1);
	std::vector<Sent> sent = fWindow->TakeSent();
	ASSERT_EQ(sent.size(), 4u) << slider_test::PrintSent(sent);
	// The control's value is the one last set on any thumb: at the press, thumb 2's.
	EXPECT_EQ(sent[0], (Sent { 'down', 1, 800 }));
	EXPECT_EQ(sent[1].what, static_cast<uint32>('drag'));
	EXPECT_EQ(sent[2], (Sent { 'drag', 1, expected }));
	EXPECT_EQ(sent[3], (Sent { 'msg_', 1, expected }));

	// A thumb without a message sends nothing at the release, and tracking still ends; a drag
	// that leaves the window holds the thumb at the bar's end.
	fWindow->Press(fSlider, HostPoint(X(2), 5));
	fWindow->Move(fSlider, HostPoint(5000, 400));
	fWindow->Release(fSlider, HostPoint(5000, 400));
	EXPECT_EQ(Value(2), 1000);
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 2, expected }, { 'drag', 2, 1000 } }));
}

TEST_F(MultiThumbSliderTest, APressOnTheBarMakesThumbZeroJump)
{
	// Between thumbs 0 (x 48) and 1: thumb 0 comes to the pointer while the button is down.
	float x = X(0) + 40;
	fWindow->Press(fSlider, HostPoint(x, 5));
	fWindow->Lock();
	EXPECT_TRUE(fSlider->IsTracking());
	int32 jumped = fSlider->ValueForPoint(HostPoint(x, 0));
	fWindow->Unlock();
	EXPECT_EQ(X(0), x);
	fWindow->Release(fSlider, HostPoint(x, 5));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 0, 800 }, { 'drag', 0, jumped },
		{ 'msg_', 0, jumped } }));

	// A click released before the slider first looks: the press's two messages, no jump, no
	// tracking, nothing at the release.
	fWindow->Lock();
	fWindow->PostInput(slider_test::RecordingWindow::MouseMessage(HOST_MOUSE_DOWN,
		fSlider->ConvertToWindow(HostPoint(x + 50, 5)), HOST_PRIMARY_MOUSE_BUTTON));
	fWindow->PostInput(slider_test::RecordingWindow::MouseMessage(HOST_MOUSE_UP,
		fSlider->ConvertToWindow(HostPoint(x + 50, 5)), 0));
	fWindow->Unlock();
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 0, jumped }, { 'drag', 0, jumped } }));
	EXPECT_EQ(X(0), x);
	fWindow->Lock();
	EXPECT_FALSE(fSlider->IsTracking());
	EXPECT_EQ(fSlider->TrackingThumbIndex(), 0);
	fWindow->Unlock();
}

TEST_F(MultiThumbSliderTest, OverlappingThumbsGiveTheFirstAndDisabledIgnoresPresses)
{
	fWindow->Lock();
	fSlider->SetValueFor(500, 0, false, true);  // onto thumb 1
	fWindow->Unlock();
	fWindow->Press(fSlider, HostPoint(X(1), 5));
	fWindow->Release(fSlider, HostPoint(X(1), 5));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 0, 500 }, { 'msg_', 0, 500 } }));

	fWindow->Lock();
	fSlider->SetEnabled(false);
	fWindow->Unlock();
	fWindow->Press(fSlider, HostPoint(X(2), 5));
	fWindow->Move(fSlider, HostPoint(X(2) - 50, 5));
	fWindow->Release(fSlider, HostPoint(X(2) - 50, 5));
	EXPECT_TRUE(fWindow->TakeSent().empty());
	EXPECT_EQ(Value(2), 800);
}

TEST_F(MultiThumbSliderTest, ASliderTakenAwayMidDragSendsTheReleaseMessageOnce)
{
	// Deleted while still in the window.
	fWindow->Press(fSlider, HostPoint(X(1), 5));
	fWindow->Lock();
	delete fSlider;
	fSlider = new TMultiThumbSlider(HostRect(10, 10, 225, 28), "slider", nullptr, 0, 1000,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	fSlider->AddThumb(200, Message('down', 0), Message('msg_', 0), Message('drag', 0));
	fKeys->AddChild(fSlider);
	fWindow->Unlock();
	fWindow->Release(fKeys, HostPoint(5, 5));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 1, 800 }, { 'msg_', 1, 800 } }));

	// Taken out of the window first, then deleted.
	float x = X(0);
	fWindow->Press(fSlider, HostPoint(x, 5));
	fWindow->Move(fSlider, HostPoint(x + 20, 5));
	fWindow->Lock();
	int32 value = fSlider->ValueFor(0);
	fSlider->RemoveSelf();
	delete fSlider;
	fWindow->Unlock();
	// The release that follows finds no slider.
	fWindow->Release(fKeys, HostPoint(x + 30, 15));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'down', 0, 200 }, { 'drag', 0, value },
		{ 'msg_', 0, value } }));
}

TEST_F(MultiThumbSliderTest, NavigationKeysAreSwallowedOthersPassOn)
{
	fWindow->Lock();
	fSlider->MakeFocus(true);
	fWindow->Unlock();
	const char keys[] = { 0x0a, 0x1c, 0x1d, 0x1e, 0x1f, 0x20, 'a', 0x1b };
	for (char key : keys)
		ASSERT_EQ(fWindow->PostAndWait(slider_test::RecordingWindow::KeyMessage(key)), HOST_OK);
	fWindow->Lock();
	EXPECT_EQ(fKeys->fKeys, std::string("a\x1b"));
	EXPECT_EQ(fSlider->ValueFor(0), 200);
	fSlider->SetEnabled(false);
	fKeys->fKeys.clear();
	fWindow->Unlock();
	ASSERT_EQ(fWindow->PostAndWait(slider_test::RecordingWindow::KeyMessage('a')), HOST_OK);
	fWindow->Lock();
	EXPECT_EQ(fKeys->fKeys, "");
	fWindow->Unlock();
}

TEST_F(MultiThumbSliderTest, SettingAnUnchangedValueRedrawsNothing)
{
	fWindow->Lock();
	fSlider->SetValueFor(200, 0, false, true);
	EXPECT_EQ(fWindow->PendingRedraws(), 0);
	fSlider->SetValueFor(200, 0, false, false);
	EXPECT_EQ(fWindow->PendingRedraws(), 1);
	fWindow->Unlock();
}

TEST_F(MultiThumbSliderTest, TheBarIsASunkenTroughAndDisabledItLightens)
{
	// Bar 7...208 in a slider 18 high: bar top 0, bottom 18.
	slider_test::ExpectPixelsEnabledThenDisabled(fWindow, fSlider, {
		{ "corner", 7, 0, "184,184,184", "219,219,219" },
		{ "top", 100, 0, "144,144,144", "199,199,199" },
		{ "inner shadow", 100, 1, "0,0,0", "127,127,127" },
		{ "highlight", 100, 18, "255,255,255", "255,255,255" },
		{ "inside", 100, 8, "153,153,153", "204,204,204" },
	});
}

TEST(MultiThumbDegenerateTest, NoRangeDrawsNoThumbs)
{
	RecordingWindow* window = new RecordingWindow(HostRect(100, 100, 339, 159));
	auto* slider = new TMultiThumbSlider(HostRect(10, 10, 225, 28), "slider", nullptr, 5, 5,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	slider->AddThumb(5, nullptr, nullptr, nullptr);
	window->Panel()->AddChild(slider);
	// Narrower than the bar's ends: drawn without a bar to speak of.
	auto* narrow = new TMultiThumbSlider(HostRect(10, 30, 14, 48), "narrow", nullptr, 0, 1000,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	narrow->AddThumb(500, nullptr, nullptr, nullptr);
	window->Panel()->AddChild(narrow);
	window->Show();
	window->Settle();
	// The thumb would stand at x 8 with its face at y 17.
	EXPECT_EQ(window->Pixel(slider, 10, 17), "153,153,153");
	window->Press(narrow, HostPoint(2, 5));
	window->Release(narrow, HostPoint(2, 5));
	window->Quit();
}

} // namespace
