// The view tree: attaching hooks in order, names, coordinates through scrolled parents,
// hiding, moving and resizing with their hooks, preferred sizes, and children that go away.
#include <gtest/gtest.h>

#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Logs its attach, detach and move hooks to a vector the test owns, which must outlive the view,
// and reports a fixed preferred size of 33 x 15.
class HookView : public HostView {
public:
	HookView(HostRect frame, const char* name, std::vector<std::string>* log)
		:
		HostView(frame, name, HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS),
		fLog(log)
	{
	}
	void AttachedToWindow() override { fLog->push_back(std::string("attached ") + Name()); }
	void AllAttached() override { fLog->push_back(std::string("all attached ") + Name()); }
	void DetachedFromWindow() override { fLog->push_back(std::string("detached ") + Name()); }
	// Only the new left edge goes into the log.
	void FrameMoved(HostPoint p) override { fLog->push_back(std::string("moved ") + Name() + " " + std::to_string(int(p.x))); }
	void GetPreferredSize(float* width, float* height) override
	{
		*width = 33;
		*height = 15;
	}

private:
	std::vector<std::string>* fLog;
};

TEST(ViewTest, HooksRunParentsFirstAndNamesAreFound)
{
	std::vector<std::string> log;
	HostWindow* window = OpenWindow(99, 99);
	ASSERT_TRUE(window->Lock());
	auto* parent = new HookView(HostRect(10, 10, 60, 60), "parent", &log);
	auto* child = new HookView(HostRect(5, 5, 20, 20), "child", &log);
	parent->AddChild(child);
	EXPECT_EQ(child->Window(), nullptr);
	window->AddChild(parent);
	// All of this runs inside window->AddChild: AttachedToWindow goes parent first and AllAttached
	// goes child first. Before that call the child had no window.
	EXPECT_EQ(log, (std::vector<std::string> { "attached parent", "attached child", "all attached child",
		"all attached parent" }));
	EXPECT_EQ(window->FindView("child"), child);
	EXPECT_EQ(window->FindView("nobody"), nullptr);
	EXPECT_EQ(child->Window(), window);
	EXPECT_EQ(child->Looper(), window);
	EXPECT_EQ(child->Parent(), parent);
	EXPECT_EQ(parent->Parent(), nullptr); // a top view of the window has no parent view
	log.clear();
	// Removal detaches only the child. A second removal fails because it is no longer a child, and
	// the caller still owns it and deletes it.
	EXPECT_TRUE(parent->RemoveChild(child));
	EXPECT_EQ(log, (std::vector<std::string> { "detached child" }));
	EXPECT_EQ(child->Window(), nullptr);
	EXPECT_EQ(child->Looper(), nullptr);
	EXPECT_FALSE(parent->RemoveChild(child));
	delete child;
	window->Unlock();
	Close(window);
}

TEST(ViewTest, CoordinatesFollowFramesAndScrolling)
{
	HostWindow* window = OpenWindow(199, 199);
	ASSERT_TRUE(window->Lock());
	auto* outer = new ProbeView(HostRect(10, 20, 110, 120), "outer");
	auto* inner = new ProbeView(HostRect(5, 5, 25, 25), "inner");
	window->AddChild(outer);
	outer->AddChild(inner);
	// Inner's origin is outer's 10,20 plus its own 5,5. Scrolling outer to 0,3 shifts everything
	// inside up by 3, to 15,22.
	EXPECT_EQ(inner->ConvertToWindow(HostPoint(0, 0)), HostPoint(15, 25));
	outer->ScrollTo(HostPoint(0, 3));
	EXPECT_EQ(outer->Bounds(), HostRect(0, 3, 100, 103));
	EXPECT_EQ(inner->ConvertToWindow(HostPoint(0, 0)), HostPoint(15, 22));
	EXPECT_EQ(inner->ConvertFromWindow(HostPoint(15, 22)), HostPoint(0, 0));
	EXPECT_EQ(window->FindView(HostPoint(16, 23)), inner);
	EXPECT_EQ(window->FindView(HostPoint(100, 100)), outer);
	// Scrolled out of its parent's area, a child is not hit.
	outer->ScrollTo(HostPoint(0, 40));
	// With outer scrolled to 40, inner's rows 5 to 25 lie above outer's visible rows, so the point
	// 16,21 hits outer.
	EXPECT_EQ(window->FindView(HostPoint(16, 21)), outer);
	outer->ScrollTo(HostPoint(0, 3));
	inner->Hide();
	EXPECT_TRUE(inner->IsHidden());
	// Point lookup skips a hidden child and falls through to its parent.
	EXPECT_EQ(window->FindView(HostPoint(16, 23)), outer);
	outer->Hide();
	inner->Show();
	EXPECT_TRUE(inner->IsHidden()); // hidden with its parent
	window->Unlock();
	Close(window);
}

TEST(ViewTest, MovingAndPreferredSizes)
{
	std::vector<std::string> log;
	HostWindow* window = OpenWindow(99, 99);
	ASSERT_TRUE(window->Lock());
	auto* view = new HookView(HostRect(0, 0, 10, 10), "v", &log);
	window->AddChild(view);
	log.clear();
	view->MoveTo(7, 8);
	view->MoveTo(7, 8); // no change, no hook
	view->ResizeToPreferred();
	// ResizeToPreferred adds the preferred 33 x 15 to the left and top: 7 + 33 = 40 and 8 + 15 =
	// 23.
	EXPECT_EQ(view->Frame(), HostRect(7, 8, 40, 23));
	EXPECT_EQ(log, (std::vector<std::string> { "moved v 7" }));
	view->ResizeTo(-5, -5); // clamped: a view is never smaller than a pixel
	EXPECT_EQ(view->Bounds(), HostRect(0, 0, 0, 0));
	window->Unlock();
	Close(window);
}

TEST(ViewTest, ScrollingMovesPixelsAndRedrawsOnlyWhatComesIntoView)
{
	HostWindow* window = OpenWindow(99, 79);
	ASSERT_TRUE(window->Lock());
	auto* view = new ProbeView(HostRect(10, 10, 69, 49), "stripes");
	// Each row's colour depends on its y in view coordinates, so scrolled content and a fresh draw
	// must match pixel for pixel.
	view->onDraw = [](ProbeView* v, HostRect update) {
		for (float y = update.top; y <= update.bottom; y++) {
			v->SetHighColor(uint8(int(y) * 5), uint8(255 - int(y) * 3), 100);
			v->StrokeLine(HostPoint(update.left, y), HostPoint(update.right, y));
		}
	};
	auto* child = new ProbeView(HostRect(10, 10, 19, 19), "child");
	child->SetViewColor(0, 200, 0);
	view->AddChild(child);
	window->AddChild(view);
	window->Unlock();
	Settle(window);

	auto frame = [&] {
		EXPECT_TRUE(window->Lock());
		const HostBitmap* buffer = window->FrameBuffer();
		std::vector<uint8> pixels(static_cast<const uint8*>(buffer->Bits()),
			static_cast<const uint8*>(buffer->Bits()) + buffer->BitsLength());
		window->Unlock();
		return pixels;
	};
	// The view is 60 x 40 (10..69 by 10..49). Each entry bounds the redrawn area: 7 down exposes
	// 60 x 7, 5 right exposes a 5 x 40 strip, and a diagonal move exposes two strips, up to the
	// whole view.
	struct { float dx, dy, redrawnWidth, redrawnHeight; } scrolls[] = {
		{ 0, 7, 60, 7 }, { 0, -3, 60, 3 }, { 5, 0, 5, 40 }, { -5, 2, 60, 40 },
	};
	for (const auto& scroll : scrolls) {
		ASSERT_TRUE(window->Lock());
		view->updates.clear();
		view->ScrollBy(scroll.dx, scroll.dy);
		window->Unlock();
		Settle(window);
		std::vector<uint8> scrolled = frame();
		ASSERT_TRUE(window->Lock());
		HostRect redrawn;
		for (HostRect r : view->updates)
			redrawn = redrawn | r;
		// Width() and Height() are one less than the pixel count, hence the + 1.
		EXPECT_LE(redrawn.Width() + 1, scroll.redrawnWidth) << scroll.dx << "," << scroll.dy;
		EXPECT_LE(redrawn.Height() + 1, scroll.redrawnHeight) << scroll.dx << "," << scroll.dy;
		// A full redraw of the same scroll position gives the frame that the moved pixels must
		// equal.
		view->Invalidate();
		window->Unlock();
		Settle(window);
		EXPECT_TRUE(scrolled == frame()) << "moved pixels differ from a full redraw after "
										 << scroll.dx << "," << scroll.dy;
	}
	Close(window);
}

TEST(ViewTest, ViewsOutsideAWindowCanBeBuiltAndDeleted)
{
	auto* parent = new ProbeView(HostRect(0, 0, 50, 50), "parent");
	auto* child = new ProbeView(HostRect(0, 0, 5, 5), "child");
	parent->AddChild(child);
	parent->AddChild(parent); // a view cannot hold itself
	child->AddChild(parent);  // nor an ancestor
	EXPECT_EQ(parent->CountChildren(), 1);
	EXPECT_EQ(child->CountChildren(), 0);
	// Without a window, invalidating, drawing and reading the mouse do nothing, and GetMouse
	// reports no buttons even though the variable held 7.
	child->Invalidate();
	child->FillRect(HostRect(0, 0, 5, 5)); // nowhere to draw: nothing happens
	HostPoint where;
	uint32 buttons = 7;
	child->GetMouse(&where, &buttons);
	EXPECT_EQ(buttons, 0u);
	delete parent; // deletes the child too
}

} // namespace
