// The position slider as the window uses it: three thumbs, the value/position mapping, thumbs
// pushing each other along, their messages reaching the window, and a disabled slider.

#include <gtest/gtest.h>

#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "sliders/TMultiThumbMediaSlider.h"

namespace {

struct Sent {
	uint32 what;
	int32 parameter;  // -1 when the message has none
};

class RecordingWindow : public HostWindow {
public:
	RecordingWindow()
		:
		HostWindow(HostRect(0, 0, 299, 59), "slider", HOST_TITLED_WINDOW_LOOK,
			HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}

	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'srub' || message->what == 'ptin' || message->what == 'pout') {
			int32 parameter = -1;
			message->FindInt32("parameter", &parameter);
			fSent.push_back({ message->what, parameter });
		} else {
			HostWindow::MessageReceived(message);
		}
	}

	std::vector<Sent> fSent;
};

HostMessage*
Scrub(int32 phase)
{
	auto* message = new HostMessage('srub');
	message->AddInt32("parameter", phase);
	return message;
}

class MediaSliderTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow();
		fSlider = new TMultiThumbMediaSlider(fWindow, HostRect(0, 10, 215, 30), "slider",
			"Position", 0, 1000, HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW);
		fWindow->AddChild(fSlider);
		fSlider->AddThumbs(100, 50, 900, Scrub(0), Scrub(1), Scrub(2), nullptr, nullptr,
			new HostMessage('ptin'), nullptr, nullptr, new HostMessage('pout'));
		fSlider->SetLabelPlacement(kLabelInside);
		fWindow->Show();
	}

	void TearDown() override { fWindow->Quit(); }

	std::vector<Sent> Messages()
	{
		fWindow->PostAndWait(HostMessage('sync'));  // everything sent before has arrived
		fWindow->Lock();
		auto sent = fWindow->fSent;
		fWindow->fSent.clear();
		fWindow->Unlock();
		return sent;
	}

	RecordingWindow* fWindow { nullptr };
	TMultiThumbMediaSlider* fSlider { nullptr };
};

struct PushCase {
	int32 value;
	int32 index;
	int32 position, in, out;  // afterwards
	std::vector<uint32> sent;
};

TEST_F(MediaSliderTest, MovingAThumbPushesTheOthersInOrder)
{
	const std::vector<PushCase> cases {
		{ 200, 1, 200, 200, 900, { 'srub' } },  // in-point past the position drags it along
		{ 950, 1, 950, 950, 951, { 'srub' } },  // past the out-point: the out-point stays ahead
		{ 30, 0, 30, 30, 951, {} },             // position below the in-point moves it down
		{ 960, 0, 960, 30, 960, {} },           // position past the out-point moves it up
		{ 10, 2, 10, 10, 10, { 'srub' } },      // out-point below both
	};
	for (const PushCase& test : cases) {
		SCOPED_TRACE(test.value);
		fWindow->Lock();
		fSlider->SetValueFor(test.value, test.index, true, true);
		EXPECT_EQ(fSlider->ValueFor(0), test.position);
		EXPECT_EQ(fSlider->ValueFor(1), test.in);
		EXPECT_EQ(fSlider->ValueFor(2), test.out);
		fWindow->Unlock();
		std::vector<uint32> sent;
		for (const Sent& message : Messages())
			sent.push_back(message.what);
		EXPECT_EQ(sent, test.sent);
	}

	// The window's own settings notify nothing when it says so.
	fWindow->Lock();
	fSlider->SetValueFor(500, 1, false, true);
	fWindow->Unlock();
	EXPECT_TRUE(Messages().empty());
}

TEST_F(MediaSliderTest, ValuesMapOntoTheBar)
{
	fWindow->Lock();
	HostRect bar = fSlider->BarFrame();
	EXPECT_FLOAT_EQ(bar.left, 9);
	EXPECT_FLOAT_EQ(bar.right, 206);
	// Positions run from bar.left + 1 to bar.right - 1; half-way rounds up.
	EXPECT_FLOAT_EQ(fSlider->PointForValue(0).x, 10);
	EXPECT_FLOAT_EQ(fSlider->PointForValue(1000).x, 205);
	EXPECT_FLOAT_EQ(fSlider->PointForValue(500).x, 10 + 98);  // ceil(0.5 * 195)
	EXPECT_FLOAT_EQ(fSlider->PointForValue(-50).x, 10);
	EXPECT_FLOAT_EQ(fSlider->PointForValue(5000).x, 205);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(10, 0)), 0);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(205, 0)), 1000);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(300, 0)), 1000);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(0, 0)), 0);
	// A value outside the range is kept by the thumb, only its place is clamped.
	fSlider->SetValueFor(5000, 2, false, true);
	EXPECT_EQ(fSlider->ValueFor(2), 5000);
	EXPECT_FLOAT_EQ(fSlider->ThumbAt(2)->Location().x, 205);
	// The times are the window's to set.
	fSlider->UpdateTime(3723456789LL, 0);
	EXPECT_EQ(fSlider->TimeFor(0), 3723456789LL);
	fWindow->Unlock();
}

TEST_F(MediaSliderTest, DraggingTheInPointReportsItAndADisabledSliderIgnoresPresses)
{
	fWindow->Lock();
	float x = fSlider->ThumbAt(1)->Location().x;
	HostPoint inPoint = fSlider->ConvertToWindow(HostPoint(x, 5));
	HostPoint further = fSlider->ConvertToWindow(HostPoint(x + 40, 5));
	fWindow->Unlock();

	auto mouse = [this](uint32 what, HostPoint where) {
		HostMessage message(what);
		message.AddPoint("where", where);
		message.AddInt32("buttons", what == HOST_MOUSE_UP ? 0 : static_cast<int32>(HOST_PRIMARY_MOUSE_BUTTON));
		message.AddInt32("modifiers", 0);
		message.AddInt64("when", 0);
		message.AddInt32("clicks", 1);
		ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK);
	};
	// The position thumb, at 100, lies right of the in-point at 50: a press on the in-point
	// grabs the in-point.
	mouse(HOST_MOUSE_DOWN, inPoint);
	mouse(HOST_MOUSE_MOVED, further);
	mouse(HOST_MOUSE_UP, further);
	std::vector<Sent> sent = Messages();
	ASSERT_FALSE(sent.empty());
	EXPECT_EQ(sent.back().what, static_cast<uint32>('ptin'));
	fWindow->Lock();
	EXPECT_GT(fSlider->ValueFor(1), 50);
	fSlider->SetEnabled(false);
	int32 before = fSlider->ValueFor(1);
	fWindow->Unlock();

	mouse(HOST_MOUSE_DOWN, further);
	mouse(HOST_MOUSE_MOVED, inPoint);
	mouse(HOST_MOUSE_UP, inPoint);
	EXPECT_TRUE(Messages().empty());
	fWindow->Lock();
	EXPECT_EQ(fSlider->ValueFor(1), before);
	fWindow->Unlock();
}

}  // namespace
