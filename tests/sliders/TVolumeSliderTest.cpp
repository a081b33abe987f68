// The volume slider: the thumb's x for its value, the ticks, the bar's picture enabled and
// disabled, and the mouse through the window's real event path sending 'vchg'.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "sliders/TVolumeSlider.h"
#include "support/SliderTestSupport.h"

namespace {

using slider_test::RecordingWindow;
using slider_test::Sent;

// The look without the thumb, so the ticks under it show.
class BareVolumeSlider : public TVolumeSlider {
public:
	using TVolumeSlider::TVolumeSlider;
	void DrawThumb() override {}
};

class VolumeSliderTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(HostRect(100, 100, 299, 159));
		// The window's: 85 wide, range 0...131072, 'vchg' both ways.
		fSlider = new TVolumeSlider(HostRect(10, 10, 95, 25), new HostMessage('vchg'), 0, 131072,
			TVolumeSlider::NewVolumeWidget(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP,
			HOST_WILL_DRAW | HOST_FRAME_EVENTS);
		fSlider->SetModificationMessage(new HostMessage('vchg'));
		fWindow->Panel()->AddChild(fSlider);
		fSlider->ResizeToPreferred();
		fBare = new BareVolumeSlider(HostRect(10, 30, 95, 45), nullptr, 0, 131072,
			TVolumeSlider::NewVolumeWidget(), HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		fWindow->Panel()->AddChild(fBare);
		fWindow->Show();
		fWindow->Settle();
	}
	void TearDown() override { fWindow->Quit(); }

	void Set(TVolumeSlider* slider, int32 value)
	{
		fWindow->Lock();
		slider->SetValue(value);
		fWindow->Unlock();
		fWindow->Settle();
	}

	RecordingWindow* fWindow { nullptr };
	TVolumeSlider* fSlider { nullptr };
	BareVolumeSlider* fBare { nullptr };
};

TEST_F(VolumeSliderTest, TheThumbStandsWhereItsValueLies)
{
	fWindow->Lock();
	EXPECT_EQ(fSlider->Bounds(), HostRect(0, 0, 85, 15));  // kept its width, 15 high
	EXPECT_EQ(fSlider->BarFrame(), HostRect(25, 0, 78, 14));
	fWindow->Unlock();
	struct Case {
		int32 value;
		float x;
	};
	const Case cases[] = {
		{ 0, 26 },           // bar.left + 1
		{ 131072, 77 },      // bar.right - 1
		{ 1, 27 },           // one step up rounds to the next pixel
		{ 65536, 52 },
		{ INT_MAX, 77 },     // clamped to the maximum
		{ -5, 26 },
	};
	for (const Case& test : cases) {
		fWindow->Lock();
		fSlider->SetValue(test.value);
		EXPECT_FLOAT_EQ(fSlider->ThumbPosition().x, test.x) << test.value;
		EXPECT_EQ(fSlider->ThumbFrame(), HostRect(test.x - 6, 2, test.x + 4, 12)) << test.value;
		// The pointer at the thumb's pixel gives back a value drawn there.
		int32 back = fSlider->ValueForPoint(HostPoint(test.x, 7));
		fWindow->Unlock();
		Set(fSlider, back);
		fWindow->Lock();
		EXPECT_FLOAT_EQ(fSlider->ThumbPosition().x, test.x) << test.value;
		fWindow->Unlock();
	}
}

TEST_F(VolumeSliderTest, TicksAtOrLeftOfTheThumbAreGreen)
{
	// bar.left 25: ticks at 29, 34, ... The value 7710 puts the thumb exactly on the first.
	Set(fBare, 7710);
	fWindow->Lock();
	ASSERT_EQ(fBare->ThumbPosition().x, 29);
	fWindow->Unlock();
	EXPECT_EQ(fWindow->Pixel(fBare, 29, 7), "102,152,102");
	EXPECT_EQ(fWindow->Pixel(fBare, 29, 8), "102,152,102");
	EXPECT_EQ(fWindow->Pixel(fBare, 34, 7), "128,128,128");
	EXPECT_EQ(fWindow->Pixel(fBare, 74, 8), "128,128,128");  // the last, at most bar.right
	EXPECT_EQ(fWindow->Pixel(fBare, 30, 7), "153,153,153");  // between ticks
	// At the minimum every tick is grey.
	Set(fBare, 0);
	EXPECT_EQ(fWindow->Pixel(fBare, 29, 7), "128,128,128");
	// A bar 6 pixels wide or less has none.
	fWindow->Lock();
	fBare->ResizeTo(38, 15);
	EXPECT_EQ(fBare->BarFrame().Width(), 6);
	fWindow->Unlock();
	fWindow->Settle();
	EXPECT_EQ(fWindow->Pixel(fBare, 29, 7), "153,153,153");
}

TEST_F(VolumeSliderTest, TheBarEnabledAndDisabled)
{
	Set(fSlider, 65536);  // thumb at 52
	slider_test::ExpectPixelsEnabledThenDisabled(fWindow, fSlider, {
		{ "filled part", 40, 8, "171,221,161", "213,238,208" },
		{ "its shading", 40, 2, "102,152,102", "178,203,178" },
		{ "empty part", 70, 10, "153,153,153", "204,204,204" },
		{ "top edge", 70, 0, "184,184,184", "219,219,219" },
		{ "under it", 70, 1, "0,0,0", "127,127,127" },
		{ "bottom light", 70, 13, "255,255,255", "255,255,255" },
		{ "bottom edge", 70, 14, "224,224,224", "239,239,239" },
		{ "tick left of the thumb", 39, 7, "102,152,102", "102,152,102" },
		{ "speaker", 5, 3, "232,232,232", "232,232,232" },
		{ "around the speaker: the panel", 8, 2, "216,216,216", "216,216,216" },
		{ "left end's rim", 23, 0, "200,200,200", "200,200,200" },
		{ "left end's green", 24, 8, "171,221,161", "171,221,161" },
		{ "right end's grey", 79, 6, "152,152,152", "152,152,152" },
		{ "thumb's highlight", 51, 2, "255,255,255", "255,255,255" },
		{ "right of the slider", 85, 8, "216,216,216", "216,216,216" },
	});
}

TEST_F(VolumeSliderTest, DraggingSendsTheVolumeAsItGoesAndOnRelease)
{
	Set(fSlider, 65536);
	fWindow->Press(fSlider, HostPoint(52, 7));
	fWindow->Move(fSlider, HostPoint(26, 7));
	fWindow->Move(fSlider, HostPoint(400, 300));  // out of the window: held at the maximum
	fWindow->Release(fSlider, HostPoint(400, 300));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'vchg', -1, 0 }, { 'vchg', -1, 131072 },
		{ 'vchg', -1, 131072 } }));
}

TEST(VolumeSliderShapeTest, WithoutAnIconAndWithoutARange)
{
	TVolumeSlider bare(HostRect(0, 0, 85, 15), nullptr, 3, 3, nullptr, HOST_FOLLOW_LEFT_TOP,
		HOST_WILL_DRAW);
	EXPECT_EQ(bare.BarFrame(), HostRect(6, 0, 78, 14));
	bare.SetValue(INT_MAX);
	EXPECT_EQ(bare.Value(), 3);
	EXPECT_FLOAT_EQ(bare.ThumbPosition().x, 7);
	float width = 0, height = 0;
	bare.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 85);
	EXPECT_EQ(height, 15);
	TVolumeSlider wide(HostRect(0, 0, 85, 15), nullptr, INT_MIN, INT_MAX, nullptr,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	wide.SetValue(INT_MAX);
	EXPECT_FLOAT_EQ(wide.ThumbPosition().x, 77);
	wide.ValueUpdated(0.0f);
	EXPECT_EQ(wide.Value(), INT_MIN);
}

} // namespace
