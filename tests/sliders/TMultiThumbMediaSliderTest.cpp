// The position slider as the window uses it: thumbs pushing each other with the messages they
// send, the read-out text, the drawn slider enabled, dragged and disabled, read-out placement,
// and frames too small for its bar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostInterfaceDefs.h"
#include "sliders/SliderImages.h"
#include "sliders/TMultiThumbMediaSlider.h"
#include "support/SliderTestSupport.h"

namespace {

using slider_test::RecordingWindow;
using slider_test::Sent;

HostMessage* Scrub(int32 phase)
{
	auto* message = new HostMessage('srub');
	message->AddInt32("parameter", phase);
	return message;
}

// The window's slider: range 0...1000, read-outs on the bar, thumbs at 100, 50 and 900 with
// the window's messages.
TMultiThumbMediaSlider* NewSlider(HostHandler* owner, HostRect frame = HostRect(4, 10, 219, 30))
{
	auto* slider = new TMultiThumbMediaSlider(owner, frame, "slider", "Position", 0, 1000,
		HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	slider->AddThumbs(100, 50, 900, Scrub(0), Scrub(1), Scrub(2), nullptr, nullptr,
		new HostMessage('ptin'), nullptr, nullptr, new HostMessage('pout'));
	slider->SetLabelPlacement(kLabelInside);
	return slider;
}

class MediaSliderTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(HostRect(100, 100, 323, 149));
		fSlider = NewSlider(fWindow);
		fWindow->Panel()->AddChild(fSlider);
		fWindow->Show();
		fWindow->Settle();
	}
	void TearDown() override { fWindow->Quit(); }

	float X(int32 index) { return slider_test::ThumbX(fWindow, fSlider, index); }
	std::vector<int32> Values()
	{
		fWindow->Lock();
		std::vector<int32> values { fSlider->ValueFor(0), fSlider->ValueFor(1), fSlider->ValueFor(2) };
		fWindow->Unlock();
		return values;
	}

	RecordingWindow* fWindow { nullptr };
	TMultiThumbMediaSlider* fSlider { nullptr };
};

TEST_F(MediaSliderTest, MovingAThumbPushesTheOthersAndEachPushedThumbReportsWhereItWent)
{
	struct Case {
		int32 value;
		int32 index;
		std::vector<int32> values;  // position, in-point, out-point afterwards
		std::vector<Sent> sent;
	};
	const std::vector<Case> cases {
		// The in-point past the position drags it along.
		{ 200, 1, { 200, 200, 900 }, { { 'srub', 2, 200, true } } },
		// Past the out-point too: the out-point stays one value ahead.
		{ 950, 1, { 950, 950, 951 }, { { 'srub', 2, 950, true }, { 'pout', -1, 951, true } } },
		// The position below the in-point takes it down, and leaves the out-point alone.
		{ 30, 0, { 30, 30, 951 }, { { 'ptin', -1, 30, true } } },
		{ 960, 0, { 960, 30, 960 }, { { 'pout', -1, 960, true } } },
		// The out-point below both.
		{ 10, 2, { 10, 10, 10 }, { { 'srub', 2, 10, true }, { 'ptin', -1, 10, true } } },
		// The first thumb of the list moved to where it is: nothing at all.
		{ 10, 0, { 10, 10, 10 }, {} },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::to_string(test.index) + " to " + std::to_string(test.value));
		fWindow->Lock();
		fSlider->SetValueFor(test.value, test.index, true, true);
		// The control's value is the moved thumb's, so its own message reports that.
		EXPECT_EQ(fSlider->Value(), test.value);
		fWindow->Unlock();
		EXPECT_EQ(Values(), test.values);
		std::vector<Sent> sent = fWindow->TakeSent();
		EXPECT_EQ(sent, test.sent) << slider_test::PrintSent(sent);
	}
	// The window's own settings notify nothing.
	fWindow->Lock();
	fSlider->SetValueFor(500, 2, false, true);
	fSlider->SetValueFor(600, 1, false, true);
	fWindow->Unlock();
	EXPECT_EQ(Values(), (std::vector<int32> { 600, 600, 601 }));
	EXPECT_TRUE(fWindow->TakeSent().empty());
}

TEST_F(MediaSliderTest, DraggingTheInPointPastThePositionReportsBoth)
{
	float in = X(1);
	fWindow->Press(fSlider, HostPoint(in - 4, 8));
	float target = X(0) + 30;
	fWindow->Move(fSlider, HostPoint(target - 4, 8));
	// While dragged, the in-point's read-out box stands right of it in the tracking colours.
	EXPECT_EQ(fWindow->Pixel(fSlider, X(1) + 25, 3), "48,48,241");
	fWindow->Release(fSlider, HostPoint(target - 4, 8));
	std::vector<int32> values = Values();
	EXPECT_EQ(values[0], values[1]);
	std::vector<Sent> sent = fWindow->TakeSent();
	// The position's message says it was pushed; the dragged in-point's own does not.
	EXPECT_EQ(sent,
		(std::vector<Sent> { { 'srub', 2, values[0], true }, { 'ptin', -1, values[1] } }))
		<< slider_test::PrintSent(sent);
	// The release took the box away at once.
	EXPECT_NE(fWindow->Pixel(fSlider, X(1) + 25, 3), "48,48,241");

	// The position thumb, on top, wins where it covers the in-point: a press there scrubs.
	fWindow->Press(fSlider, HostPoint(X(0), 8));
	fWindow->Release(fSlider, HostPoint(X(0), 8));
	EXPECT_EQ(fWindow->TakeSent(), (std::vector<Sent> { { 'srub', 0, values[0] }, { 'srub', 1, values[0] } }));
}

TEST_F(MediaSliderTest, ADragQueuesAtMostOneRedraw)
{
	float x = X(0);
	fWindow->Press(fSlider, HostPoint(x, 8));
	int32 most = 0;
	for (int i = 1; i <= 200; i++) {
		fWindow->PostInput(RecordingWindow::MouseMessage(HOST_MOUSE_MOVED,
			HostPoint(100 + 4 + x + (i % 100), 18), HOST_PRIMARY_MOUSE_BUTTON));
		most = std::max(most, fWindow->PendingRedraws());
	}
	fWindow->Release(fSlider, HostPoint(x, 8));
	EXPECT_LE(most, 1);
}

TEST_F(MediaSliderTest, TheBarShowsTheRangeInGreenBetweenGreyAndItsEnds)
{
	fWindow->Lock();
	fSlider->SetValueFor(800, 2, false, true);
	fSlider->SetValueFor(200, 1, false, true);
	fSlider->SetValueFor(400, 0, false, true);
	HostRect bar = fSlider->BarFrame();
	fWindow->Unlock();
	fWindow->Settle();
	EXPECT_EQ(bar, HostRect(9, 0, 206, 16));  // 18 high with the read-outs on the bar
	float in = X(1), out = X(2), position = X(0);
	// 10 + ceil(fraction x 195), the fraction a 32-bit float: 0.2 x 195 comes out a hair
	// above 39, and so on.
	ASSERT_EQ(in, 50);
	ASSERT_EQ(position, 89);  // its read-out box spans 64...114
	ASSERT_EQ(out, 167);
	struct Case {
		const char* what;
		float x, y;
		const char* rgb;
	};
	const Case cases[] = {
		{ "grey left of the in-point", 30, 15, "153,153,153" },
		{ "green range", 55, 15, "171,221,161" },
		{ "groove edge at the in-point", in + 1, 13, "144,186,136" },
		{ "groove line along the top", 150, 3, "144,186,136" },
		{ "no groove at the out-point", out, 3, "255,255,255" },  // the end tab's flat edge
		{ "grey right of the out-point", 190, 15, "153,153,153" },
		{ "top edge", 30, 0, "184,184,184" },
		{ "black below it", 30, 1, "0,0,0" },
		{ "bottom edge", 30, 16, "255,255,255" },
		{ "left end's rim", 0, 6, "184,184,184" },
		{ "left end's inside", 4, 8, "152,152,152" },
		{ "right end's highlight", 213, 8, "255,255,255" },
		{ "panel around the end", 0, 0, "216,216,216" },
		{ "position's read-out box", position + 20, 8, "216,216,216" },
		{ "position's marker", position, 2, "214,48,36" },
		{ "first groove mark in the range: dark", 54, 9, "144,186,136" },
		{ "and light", 55, 9, "169,224,158" },
		{ "a mark outside it", 30, 9, "128,128,128" },
	};
	for (const Case& test : cases)
		EXPECT_EQ(fWindow->Pixel(fSlider, test.x, test.y), test.rgb) << test.what;

	// Half the bar available (to x 107.5): the range beyond it is chequered green and purple,
	// and its marks there are a deeper green; the strip it repaints is all that changes.
	fSlider->SetEnabledPortion(0.5f);
	fWindow->Settle();
	const Case half[] = {
		{ "green range before the middle", 60, 15, "171,221,161" },
		{ "chequered beyond it", 130, 15, "144,136,186" },
		{ "and its neighbour", 131, 15, "171,221,161" },
		{ "and the row below", 130, 14, "171,221,161" },
		{ "a mark before the middle: dark", 54, 9, "144,186,136" },
		{ "a mark beyond it: deeper dark", 132, 9, "124,166,116" },
		{ "and deeper light", 133, 9, "189,244,178" },
		{ "grey right of the out-point", 190, 15, "153,153,153" },
		{ "a mark outside the range", 192, 9, "128,128,128" },
	};
	for (const Case& test : half)
		EXPECT_EQ(fWindow->Pixel(fSlider, test.x, test.y), test.rgb) << test.what;
}

TEST_F(MediaSliderTest, DisabledItInvitesADropAndShowsNoThumbs)
{
	fWindow->Lock();
	fSlider->SetEnabled(false);
	fWindow->Unlock();
	fWindow->Settle();
	const std::string marker = fWindow->Pixel(fSlider, X(0), 2);
	EXPECT_NE(marker, "214,48,36");
	EXPECT_EQ(fWindow->Pixel(fSlider, 4, 8), "96,96,96");        // the ends' inside darkened
	EXPECT_EQ(fWindow->Pixel(fSlider, 100, 0), "184,184,184");   // the three edge lines
	EXPECT_EQ(fWindow->Pixel(fSlider, 100, 1), "0,0,0");
	EXPECT_EQ(fWindow->Pixel(fSlider, 100, 16), "255,255,255");
	// The label box of the drop picture in the middle, with dark letters in it.
	int dark = 0;
	for (float x = 60; x < 160; x++)
		dark += fWindow->Pixel(fSlider, x, 8) == "0,0,0";
	EXPECT_GT(dark, 10);
	EXPECT_EQ(fWindow->Pixel(fSlider, 60, 5), "240,240,240");
	// Presses do nothing.
	fWindow->Press(fSlider, HostPoint(X(1), 8));
	fWindow->Release(fSlider, HostPoint(X(1) + 50, 8));
	EXPECT_TRUE(fWindow->TakeSent().empty());
}

// The read-out's pixels, drawn into a bitmap, as columns of the digit font.
std::vector<std::string> ReadOut(TMultiThumbMediaSlider& slider, int64 time)
{
	HostBitmap bitmap(HostRect(0, 0, 59, 13), HOST_RGB32, true);
	auto* view = new HostView(bitmap.Bounds(), "v", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	bitmap.AddChild(view);
	bitmap.Lock();
	view->SetHighColor(255, 255, 255);
	view->FillRect(view->Bounds());
	slider.DrawText(view, HostRect(0, 0, 50, 14), false, time, { 255, 255, 255, 255 });
	view->Sync();
	bitmap.Unlock();
	std::vector<std::string> rows;
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 y = 0; y < 14; y++) {
		std::string row;
		for (int32 x = 0; x < 60; x++)
			row += bits[y * bitmap.BytesPerRow() + 4 * x] == 0 ? '#' : '.';
		if (row.find('#') != std::string::npos)
			rows.push_back(row);
	}
	return rows;
}

// The same text set from the font's rows: two-digit fields with a pixel after each tens digit.
std::vector<std::string> Expected(const std::string& text)
{
	std::vector<std::string> rows(5, std::string(3, '.'));
	bool tens = true;
	for (char c : text) {
		bool colon = c == ':';
		int32 column = colon ? 0 : 3 + 4 * (c - '0');
		int32 width = colon ? 3 : 4;
		for (int32 y = 0; y < 5; y++) {
			for (int32 x = 0; x < width; x++)
				rows[y] += kNumberStrip[y * 44 + column + x] == 0 ? '#' : '.';
			if (!colon && tens)
				rows[y] += '.';
		}
		if (!colon)
			tens = !tens;
	}
	for (std::string& row : rows)
		row.resize(60, '.');
	return rows;
}

TEST(MediaSliderTextTest, TheReadOutReadsHoursMinutesSecondsHundredths)
{
	TMultiThumbMediaSlider slider(nullptr, HostRect(0, 0, 215, 17), "s", nullptr, 0, 1000,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	struct Case {
		int64 time;
		const char* text;
	};
	const Case cases[] = {
		{ 3723456789LL, "01:02:03:45" },
		{ 0, "00:00:00:00" },
		{ 4294967295LL, "01:11:34:96" },  // the engine's longest time
		{ -3723456789LL, "00:00:00:00" },  // negative fields show as 00
		{ 359999990000LL, "99:59:59:99" },
	};
	for (const Case& test : cases) {
		std::vector<std::string> expected = Expected(test.text);
		// 45 pixels wide from x 3.
		EXPECT_EQ(expected[0].find_last_not_of('.') <= 47, true);
		EXPECT_EQ(ReadOut(slider, test.time), expected) << test.text;
	}
}

TEST(MediaSliderGeometryTest, PlacementsAndReadOutBoxes)
{
	TMultiThumbMediaSlider slider(nullptr, HostRect(0, 0, 215, 17), "s", nullptr, 0, 1000,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	struct Placement {
		label_placement placement;
		HostRect bar;
		float height;
	};
	// Each placement resizes the slider to its preferred height first.
	const Placement placements[] = {
		{ kLabelNone, { 9, 0, 206, 16 }, 18 },
		{ kLabelAbove, { 9, 11, 206, 27 }, 28 },
		{ kLabelInside, { 9, 0, 206, 16 }, 18 },
		{ kLabelInsideTrackingOnly, { 9, 0, 206, 16 }, 18 },
		{ kLabelBelow, { 9, 0, 206, 17 }, 28 },
	};
	for (const Placement& test : placements) {
		slider.SetLabelPlacement(test.placement);
		slider.ResizeToPreferred();
		EXPECT_EQ(slider.BarFrame(), test.bar) << test.placement;
		EXPECT_FLOAT_EQ(slider.Bounds().Height(), test.height) << test.placement;
	}
	slider.SetLabelPlacement(kLabelInside);
	slider.ResizeToPreferred();
	HostRect bar = slider.BarFrame();
	struct Box {
		int32 index;
		float x;
		HostRect box;
	};
	const Box boxes[] = {
		{ 1, 100, { 100, 0.5f, 150, 14.5f } },             // right of the in-point
		{ 2, 100, { 50, 0.5f, 100, 14.5f } },              // left of the out-point
		{ 0, 100, { 75, 0.5f, 125, 14.5f } },              // centred on the position
		{ 1, 196, { 156, 0.5f, 206, 14.5f } },             // held on the bar at its right end
		{ 2, 20, { 9, 0.5f, 59, 14.5f } },                 // and at its left end
	};
	for (const Box& test : boxes)
		EXPECT_EQ(slider.TrackingLabelRect(test.index, bar, HostPoint(test.x, 0)), test.box) << test.index;
}

TEST(MediaSliderGeometryTest, FramesTooSmallForTheBarAndThreeMissingThumbs)
{
	RecordingWindow* window = new RecordingWindow(HostRect(100, 100, 323, 149));
	auto* tiny = NewSlider(window, HostRect(4, 4, 14, 20));
	auto* bare = new TMultiThumbMediaSlider(window, HostRect(4, 24, 219, 40), "bare", nullptr, 0, 0,
		HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
	window->Panel()->AddChild(tiny);
	window->Panel()->AddChild(bare);
	window->Show();
	window->Settle();
	// Attaching widened it to 32; narrower again now.
	window->Lock();
	tiny->ResizeTo(10, 18);
	window->Unlock();
	window->Press(tiny, HostPoint(5, 5));
	window->Move(tiny, HostPoint(50, 5));
	window->Release(tiny, HostPoint(50, 5));
	window->Press(bare, HostPoint(50, 5));
	window->Release(bare, HostPoint(50, 5));
	window->Lock();
	// A bar with no room: every thumb stands at its left end, every pointer maps to 0.
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(tiny->ThumbAt(i)->Location().x, tiny->BarFrame().left + 1) << i;
	EXPECT_EQ(tiny->ValueForPoint(HostPoint(50, 0)), 0);
	EXPECT_EQ(bare->FillRect(bare->BarFrame()), HostRect(0, 0, 0, 0));
	tiny->SetEnabled(false);
	bare->UpdateMainTime(5);
	bare->SetEnabledPortion(0.5f);
	window->Unlock();
	window->Settle();
	window->Quit();
}

} // namespace
