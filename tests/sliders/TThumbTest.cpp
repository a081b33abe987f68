// The five thumb kinds: frames, hit tests point by point (the image thumbs by their visible
// pixels), their pictures through the colour map, and message ownership.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostView.h"
#include "sliders/TCenterThumb.h"
#include "sliders/TLeftThumb.h"
#include "sliders/TMultiThumbSlider.h"
#include "sliders/TRightThumb.h"
#include "support/SliderTestSupport.h"

namespace {

// A slider whose bar runs from top 0 to bottom 17, for thumbs placed by hand.
std::unique_ptr<TMultiThumbSlider> Slider()
{
	return std::make_unique<TMultiThumbSlider>(HostRect(0, 0, 215, 17), "slider", nullptr, 0, 1000,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
}

enum class Kind { kPlain, kTime, kLeft, kRight, kCenter };

std::unique_ptr<TThumb> Make(Kind kind, TMultiThumbSlider* slider)
{
	switch (kind) {
		case Kind::kPlain: return std::make_unique<TThumb>(slider, nullptr, nullptr, nullptr);
		case Kind::kTime: return std::make_unique<TimeThumb>(slider, nullptr, nullptr, nullptr);
		case Kind::kLeft: return std::make_unique<TLeftThumb>(slider, nullptr, nullptr, nullptr);
		case Kind::kRight: return std::make_unique<TRightThumb>(slider, nullptr, nullptr, nullptr);
		case Kind::kCenter: return std::make_unique<TCenterThumb>(slider, nullptr, nullptr, nullptr);
	}
	return nullptr;
}

TEST(ThumbTest, FramesAndHitTestsAtX100)
{
	struct Case {
		Kind kind;
		HostRect frame;
		std::vector<std::pair<HostPoint, bool>> points;
	};
	const Case cases[] = {
		// y is not looked at; the frame's edges are inside.
		{ Kind::kPlain, { 94, 0, 106, 17 }, { { { 94, 500 }, true }, { { 106.5f, 5 }, false },
			{ { 106, -3 }, true }, { { 93.9f, 5 }, false } } },
		{ Kind::kTime, { 94, 0, 106, 17 }, { { { 100, 8 }, true }, { { 107, 8 }, false } } },
		// Only the tab's visible pixels: the image covers x 91...99, y 2...15.
		{ Kind::kLeft, { 91, 0, 101, 17 }, { { { 95, 2 }, true }, { { 91, 2 }, false },
			{ { 100, 8 }, false }, { { 95, 1 }, false }, { { 99, 15 }, true }, { { 91, 15 }, false },
			{ { 91.9f, 5.5f }, true }, { { 99, 16 }, false } } },
		{ Kind::kRight, { 100, 0, 109, 17 }, { { { 100, 2 }, true }, { { 104, 2 }, true },
			{ { 105, 2 }, false }, { { 108, 6 }, true }, { { 108, 5 }, false }, { { 109, 8 }, false } } },
		// The whole frame, the clear middle rows included.
		{ Kind::kCenter, { 96, 0, 104, 18 }, { { { 100, 8 }, true }, { { 105, 8 }, false },
			{ { 96, 18 }, true }, { { 100, 18.5f }, false } } },
	};
	auto slider = Slider();
	for (const Case& test : cases) {
		auto thumb = Make(test.kind, slider.get());
		thumb->SetLocation(HostPoint(100, 0));
		SCOPED_TRACE(static_cast<int>(test.kind));
		EXPECT_EQ(thumb->Frame(), test.frame);
		for (const auto& [point, hit] : test.points)
			EXPECT_EQ(thumb->HitTest(point), hit) << point.x << "," << point.y;
	}
}

TEST(ThumbTest, MessagesAreOwnedAndTimesStartAtZero)
{
	auto slider = Slider();
	auto* first = new HostMessage('msg_');
	TimeThumb thumb(slider.get(), nullptr, first, nullptr);
	EXPECT_EQ(thumb.TimeValue(), 0);
	EXPECT_EQ(thumb.Image(), nullptr);
	thumb.SetMessage(first);  // the same pointer again is kept, not deleted
	EXPECT_EQ(thumb.Message(), first);
	EXPECT_EQ(thumb.Message()->what, static_cast<uint32>('msg_'));
	auto* second = new HostMessage('drag');
	thumb.SetMessage(second);  // replaces and deletes the first (ASan sees a leak otherwise)
	EXPECT_EQ(thumb.Message(), second);
	thumb.SetMessage(nullptr);
	EXPECT_EQ(thumb.Message(), nullptr);
	thumb.SetTimeValue(4294967295LL);
	EXPECT_EQ(thumb.TimeValue(), 4294967295LL);
}

// The plain thumb drawn by itself into a bitmap, so every one of its six lines is read,
// also those below the slider's own bottom that no window shows: disabled, the base and the
// lower highlight are lightened twice, the other lines once.
TEST(ThumbTest, ThePlainThumbsLinesEnabledAndDisabled)
{
	struct Case {
		const char* what;
		int32 x, y;  // from the location's X and the bar's bottom B
		std::string enabled, disabled;
	};
	const Case cases[] = {
		{ "face", 0, 0, "235,235,235", "245,245,245" },
		{ "right edge", 3, 0, "0,0,0", "127,127,127" },
		{ "shadow below the base", 0, 4, "0,0,0", "127,127,127" },
		{ "left edge", -3, 0, "120,120,120", "187,187,187" },
		{ "base", 0, 3, "120,120,120", "221,221,221" },
		{ "base's left end", -6, 3, "120,120,120", "221,221,221" },
		{ "inner highlight along the right edge", 2, 0, "200,200,200", "227,227,227" },
		{ "lower highlight", 0, 2, "200,200,200", "241,241,241" },
		{ "lower highlight's left end", -3, 2, "200,200,200", "241,241,241" },
		{ "beside the thumb", 8, 3, "50,100,150", "50,100,150" },
	};
	constexpr int32 kX = 14;
	constexpr int32 kBottom = 10;
	auto slider = Slider();
	TThumb thumb(slider.get(), nullptr, nullptr, nullptr);
	thumb.SetLocation(HostPoint(kX, 0));
	for (bool enabled : { true, false }) {
		slider->SetEnabled(enabled);
		HostBitmap bitmap(HostRect(0, 0, 29, 19), HOST_RGB32, true);
		auto* view = new HostView(bitmap.Bounds(), "v", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
		bitmap.AddChild(view);
		ASSERT_TRUE(bitmap.Lock());
		view->SetHighColor(50, 100, 150);
		view->FillRect(view->Bounds());
		thumb.Draw(view, HostRect(0, 0, 29, kBottom));
		view->Sync();
		bitmap.Unlock();
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		for (const Case& test : cases) {
			const uint8* p = bits + (kBottom + test.y) * bitmap.BytesPerRow() + (kX + test.x) * 4;
			EXPECT_EQ(slider_test::Rgb(HostColor { p[2], p[1], p[0], 255 }),
				enabled ? test.enabled : test.disabled)
				<< test.what << (enabled ? "" : ", disabled");
		}
	}
}

// A slider on a window with one thumb of each kind, drawn through the window's paint pass.
class ThumbPictureTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new slider_test::RecordingWindow(HostRect(100, 100, 339, 139));
		fSlider = new TMultiThumbSlider(HostRect(10, 10, 225, 28), "slider", nullptr, 0, 1000,
			HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		fSlider->AddThumb(new TThumb(fSlider, nullptr, nullptr, nullptr), 100);
		fSlider->AddThumb(new TLeftThumb(fSlider, nullptr, nullptr, nullptr), 400);
		fSlider->AddThumb(new TRightThumb(fSlider, nullptr, nullptr, nullptr), 600);
		fSlider->AddThumb(new TCenterThumb(fSlider, nullptr, nullptr, nullptr), 900);
		fWindow->Panel()->AddChild(fSlider);
		fWindow->Show();
		fWindow->Settle();
	}
	void TearDown() override { fWindow->Quit(); }

	float X(int32 index) { return slider_test::ThumbX(fWindow, fSlider, index); }

	slider_test::RecordingWindow* fWindow { nullptr };
	TMultiThumbSlider* fSlider { nullptr };
};

TEST_F(ThumbPictureTest, EachKindDrawsItsPictureAndOnlyThePlainOneDims)
{
	// The bar's bottom is y 18, the slider's own bottom (it takes its preferred height, 18),
	// so the plain thumb's lower half lies outside it.
	// The plain thumb has a disabled look; the image thumbs keep theirs.
	float plain = X(0), left = X(1), right = X(2), center = X(3);
	slider_test::ExpectPixelsEnabledThenDisabled(fWindow, fSlider, {
		{ "plain face", plain, 17, "235,235,235", "245,245,245" },
		{ "plain right edge", plain + 3, 18, "0,0,0", "127,127,127" },
		{ "plain left edge", plain - 2, 17, "120,120,120", "187,187,187" },
		{ "start tab's flat edge", left - 1, 2 + 5, "96,96,96", "96,96,96" },
		{ "start tab's white dot", left - 6, 2 + 4, "255,255,255", "255,255,255" },
		{ "end tab's flat edge", right, 2 + 5, "255,255,255", "255,255,255" },
		{ "marker's black rim", center - 4, 0, "0,0,0", "0,0,0" },
		{ "marker's body", center, 2, "214,48,36", "214,48,36" },
		{ "marker's bottom row", center + 4, 17, "255,255,255", "255,255,255" },
	});
}

} // namespace
