// The platform slider: its drawing hooks in their order through the offscreen view, the value
// mapping against the thumb's pixel, dragging and keys through the window's event path, and
// limits that leave nothing to divide by.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "host/interface/HostSlider.h"
#include "host/interface/HostWindow.h"
#include "support/UiTestSupport.h"

namespace {

using ui_test::Mouse;

class RecordingWindow : public HostWindow {
public:
	RecordingWindow()
		:
		HostWindow(HostRect(100, 100, 299, 139), "slider", HOST_TITLED_WINDOW_LOOK,
			HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}

	void MessageReceived(HostMessage* message) override
	{
		if (message->what == 'mod_' || message->what == 'done') {
			std::string text = message->what == 'mod_' ? "mod " : "done ";
			fSent.push_back(text + std::to_string(message->GetInt32("host:value", -1)));
			return;
		}
		HostWindow::MessageReceived(message);
	}

	std::vector<std::string> fSent;
};

// Records each hook with what it could draw into, and paints a pixel of its own colour.
class ProbeSlider : public HostSlider {
public:
	using HostSlider::HostSlider;

	void DrawBar() override { HostSlider::DrawBar(); _Note("bar", { 255, 0, 0, 255 }, 0); }
	void DrawHashMarks() override { _Note("hash", { 0, 255, 0, 255 }, 1); }
	void DrawThumb() override { _Note("thumb", { 0, 0, 255, 255 }, 2); }
	void DrawFocusMark() override { _Note("focus", { 255, 255, 0, 255 }, 3); }

	std::vector<std::string> fCalls;

private:
	void _Note(const char* hook, HostColor color, float x)
	{
		HostView* view = OffscreenView();
		bool ready = view != nullptr && OffscreenBitmap() != nullptr && OffscreenBitmap()->IsLocked();
		fCalls.push_back(std::string(hook) + (ready ? "" : " without its bitmap"));
		if (view != nullptr) {
			view->SetHighColor(color);
			view->FillRect(HostRect(x, 0, x, 0));
		}
	}
};

class HostSliderTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow();
		fSlider = new HostSlider(HostRect(10, 10, 189, 29), "volume", nullptr, new HostMessage('done'),
			0, 131072);
		fSlider->SetModificationMessage(new HostMessage('mod_'));
		fWindow->AddChild(fSlider);
		fWindow->Show();
	}

	void TearDown() override { fWindow->Quit(); }

	std::vector<std::string> Sent()
	{
		ui_test::Settle(fWindow);
		fWindow->Lock();
		auto sent = fWindow->fSent;
		fWindow->fSent.clear();
		fWindow->Unlock();
		return sent;
	}

	// Window coordinates of a point of the slider.
	HostPoint At(float x, float y)
	{
		fWindow->Lock();
		HostPoint point = fSlider->ConvertToWindow(HostPoint(x, y));
		fWindow->Unlock();
		return point;
	}

	void Post(uint32 what, HostPoint where)
	{
		uint32 buttons = what == HOST_MOUSE_UP ? uint32(0) : uint32(HOST_PRIMARY_MOUSE_BUTTON);
		ASSERT_EQ(fWindow->PostAndWait(Mouse(what, where.x, where.y, buttons)), HOST_OK);
	}

	RecordingWindow* fWindow { nullptr };
	HostSlider* fSlider { nullptr };
};

TEST_F(HostSliderTest, HooksDrawInOrderIntoTheOffscreenViewWhichReachesTheScreenAtOnce)
{
	auto* probe = new ProbeSlider(HostRect(10, 30, 109, 39), "probe", nullptr, nullptr, 0, 10);
	fWindow->Lock();
	fWindow->AddChild(probe);
	fWindow->Unlock();
	ui_test::Settle(fWindow);

	fWindow->Lock();
	std::vector<std::string> calls = probe->fCalls;
	ASSERT_GE(calls.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
		(std::vector<std::string> { "bar", "hash", "thumb", "focus" }));
	EXPECT_EQ(calls.size() % 4, 0u);
	HostPoint origin = probe->ConvertToWindow(HostPoint(0, 0));
	fWindow->Unlock();
	// What each hook painted into the offscreen picture is on the screen, in its place.
	const char* expected[] = { "255,0,0", "0,255,0", "0,0,255", "255,255,0" };
	for (int x = 0; x < 4; x++) {
		EXPECT_EQ(ui_test::Rgb(fWindow->PixelAt(int32(origin.x) + x, int32(origin.y))), expected[x])
			<< "hook " << x;
	}

	// Out of the window there is no offscreen view, and the hooks draw nothing.
	fWindow->Lock();
	fWindow->RemoveChild(probe);
	EXPECT_EQ(probe->OffscreenView(), nullptr);
	probe->fCalls.clear();
	probe->DrawSlider();
	EXPECT_TRUE(probe->fCalls.empty());
	// Back in a window it has its offscreen view again (and the window deletes it).
	fWindow->AddChild(probe);
	EXPECT_NE(probe->OffscreenView(), nullptr);
	fWindow->Unlock();
}

TEST_F(HostSliderTest, ThePointerAndTheThumbAgreeOnEveryPixel)
{
	struct Case {
		int32 min, max;
	};
	for (Case test : { Case { 0, 131072 }, Case { 0, 10 }, Case { -50, 50 }, Case { INT_MIN, INT_MAX } }) {
		SCOPED_TRACE(std::to_string(test.min) + "..." + std::to_string(test.max));
		fWindow->Lock();
		fSlider->SetLimits(test.min, test.max);
		HostRect bar = fSlider->BarFrame();
		fSlider->SetValue(test.min);
		EXPECT_FLOAT_EQ(fSlider->ThumbPosition().x, bar.left + 1);
		fSlider->SetValue(test.max);
		EXPECT_FLOAT_EQ(fSlider->ThumbPosition().x, bar.right - 1);
		EXPECT_EQ(fSlider->ValueForPoint(HostPoint(bar.left - 100, 0)), test.min);
		EXPECT_EQ(fSlider->ValueForPoint(HostPoint(bar.right + 100, 0)), test.max);
		// With more values than pixels a value for every pixel is drawn right there.
		if (int64(test.max) - test.min >= bar.Width()) {
			for (float x = bar.left + 1; x <= bar.right - 1; x++) {
				fSlider->SetValue(fSlider->ValueForPoint(HostPoint(x, 0)));
				ASSERT_FLOAT_EQ(fSlider->ThumbPosition().x, x);
			}
		}
		fWindow->Unlock();
	}
}

TEST_F(HostSliderTest, DraggingSendsModificationsThenTheMessageOnRelease)
{
	fWindow->Lock();
	fSlider->SetLimits(0, 100);
	fSlider->SetValue(0);
	HostRect bar = fSlider->BarFrame();
	float span = bar.Width() - 2;
	fWindow->Unlock();

	// A press on the thumb, two pixels off its middle: the thumb keeps that distance.
	Post(HOST_MOUSE_DOWN, At(bar.left + 3, 9));
	EXPECT_TRUE(Sent().empty());
	Post(HOST_MOUSE_MOVED, At(bar.left + 3 + span / 2, 9));
	// Leaving the window keeps the drag; the value stops at the maximum.
	Post(HOST_MOUSE_MOVED, At(bar.right + 500, 300));
	Post(HOST_MOUSE_UP, At(bar.right + 500, 300));
	EXPECT_EQ(Sent(), (std::vector<std::string> { "mod 50", "mod 100", "done 100" }));

	// A press beside the thumb jumps there; a release without a move sends the message once.
	float quarter = bar.left + 1 + std::round(span / 4);
	Post(HOST_MOUSE_DOWN, At(quarter, 9));
	Post(HOST_MOUSE_UP, At(quarter, 9));
	EXPECT_EQ(Sent(), (std::vector<std::string> { "mod 25", "done 25" }));

	// Disabled, the slider ignores the mouse.
	fWindow->Lock();
	fSlider->SetEnabled(false);
	fWindow->Unlock();
	Post(HOST_MOUSE_DOWN, At(bar.left + 1, 9));
	Post(HOST_MOUSE_UP, At(bar.left + 1, 9));
	EXPECT_TRUE(Sent().empty());
	fWindow->Lock();
	EXPECT_EQ(fSlider->Value(), 25);
	fWindow->Unlock();
}

TEST_F(HostSliderTest, KeysStepByTheIncrementWithinTheLimits)
{
	fWindow->Lock();
	fSlider->SetLimits(0, 20);
	fSlider->SetValue(10);
	fSlider->SetKeyIncrementValue(4);
	fSlider->MakeFocus(true);
	fWindow->Unlock();
	struct Case {
		uint8 key;
		int32 value;
	};
	const Case cases[] = {
		{ HOST_RIGHT_ARROW, 14 }, { HOST_UP_ARROW, 18 }, { HOST_UP_ARROW, 20 }, { HOST_UP_ARROW, 20 },
		{ HOST_LEFT_ARROW, 16 }, { HOST_DOWN_ARROW, 12 }, { HOST_HOME, 0 }, { HOST_END, 20 },
	};
	for (const Case& test : cases) {
		ASSERT_EQ(fWindow->PostAndWait(ui_test::Key(HOST_KEY_DOWN, test.key, 0)), HOST_OK);
		fWindow->Lock();
		EXPECT_EQ(fSlider->Value(), test.value) << "key " << int(test.key);
		fWindow->Unlock();
	}
	// A key that changes nothing sends nothing.
	EXPECT_EQ(Sent(), (std::vector<std::string> { "done 14", "done 18", "done 20", "done 16",
		"done 12", "done 0", "done 20" }));
}

TEST_F(HostSliderTest, DegenerateLimitsAndFramesGiveTheMinimum)
{
	fWindow->Lock();
	fSlider->SetLimits(7, 7);
	fSlider->SetValue(INT_MAX);
	EXPECT_EQ(fSlider->Value(), 7);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(100, 0)), 7);
	EXPECT_FLOAT_EQ(fSlider->Position(), 0);
	// A maximum below the minimum is raised to it.
	fSlider->SetLimits(5, -5);
	EXPECT_EQ(fSlider->MaxValue(), 5);
	// A slider narrower than its thumb still draws and maps.
	fSlider->SetLimits(0, 100);
	fSlider->ResizeTo(6, 19);
	EXPECT_EQ(fSlider->ValueForPoint(HostPoint(3, 0)), 0);
	fSlider->SetPosition(0.5f);
	EXPECT_EQ(fSlider->Value(), 50);
	fWindow->Unlock();
	ui_test::Settle(fWindow);
}

} // namespace
