// Pixel rules of the painter, read back from headless windows and offscreen bitmaps, and
// shapes with wild coordinates that must stay inside their target.
// test-label: input
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostScreen.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Colours are compared through Rgb, which gives "r,g,b" text, as the invert test shows.
const HostColor kWhite { 255, 255, 255, 255 };
const HostColor kRed { 255, 0, 0, 255 };
const HostColor kBlue { 0, 0, 255, 255 };

// Draws `draw` in a 40 x 30 view on white at (0, 0) of a fresh window and returns the window.
class DrawingTest : public testing::Test {
protected:
	// Creates a new window on each call and stores it in fWindow for At and TearDown; the callback
	// runs within the view's Draw, after the white erase.
	void Paint(std::function<void(HostView*)> draw)
	{
		fWindow = OpenWindow(39, 29);
		ASSERT_TRUE(fWindow->Lock());
		auto* view = new ProbeView(HostRect(0, 0, 39, 29));
		view->SetViewColor(kWhite);
		// draw is captured by value because the view keeps the lambda after Paint returns.
		view->onDraw = [draw](ProbeView* v, HostRect) { draw(v); };
		fWindow->AddChild(view);
		fWindow->Unlock();
		Settle(fWindow);
	}
	// Reads from the window; this matches view coordinates because the view starts at 0,0.
	HostColor At(int32 x, int32 y) { return fWindow->PixelAt(x, y); }
	void TearDown() override { Close(fWindow); }

	HostWindow* fWindow { nullptr };
};

TEST_F(DrawingTest, RectanglesAndLinesIncludeBothEdges)
{
	Paint([](HostView* v) {
		v->SetHighColor(kRed);
		// Both corners are inclusive: (2,3)-(4,5) fills a 3 by 3 block, so (4,5) is red and (5,5)
		// is white.
		v->FillRect(HostRect(2, 3, 4, 5));
		v->SetHighColor(kBlue);
		v->StrokeLine(HostPoint(10, 10), HostPoint(14, 10));
		// The diagonal takes one pixel per step, so (22,12) and both end points are blue.
		v->StrokeLine(HostPoint(20, 10), HostPoint(24, 14));
	});
	struct { int32 x, y; HostColor expected; } cases[] = {
		{ 2, 3, kRed }, { 4, 5, kRed }, { 4, 3, kRed }, { 1, 3, kWhite }, { 5, 5, kWhite }, { 2, 6, kWhite },
		{ 10, 10, kBlue }, { 14, 10, kBlue }, { 15, 10, kWhite }, { 9, 10, kWhite },
		{ 20, 10, kBlue }, { 22, 12, kBlue }, { 24, 14, kBlue }, { 25, 15, kWhite },
	};
	for (const auto& c : cases)
		EXPECT_EQ(Rgb(At(c.x, c.y)), Rgb(c.expected)) << c.x << "," << c.y;
}

TEST_F(DrawingTest, InvalidRectangleDrawsNothing)
{
	Paint([](HostView* v) {
		v->SetHighColor(kRed);
		// A left of 10 past a right of 5 makes this rectangle invalid; the default HostRect is
		// checked the same way.
		v->FillRect(HostRect(10, 10, 5, 20));
		v->FillRect(HostRect());
	});
	for (int32 y = 0; y < 30; y++)
		for (int32 x = 0; x < 40; x++)
			ASSERT_EQ(Rgb(At(x, y)), Rgb(kWhite)) << x << "," << y;
}

TEST_F(DrawingTest, PatternsPickHighOrLowPerPixel)
{
	Paint([](HostView* v) {
		v->SetHighColor(kRed);
		v->SetLowColor(kBlue);
		// HOST_MIXED_COLORS mixes high and low pixel by pixel, and HOST_SOLID_LOW uses only the
		// low colour, so both pixels at row 4 are blue.
		v->FillRect(HostRect(0, 0, 3, 1), HOST_MIXED_COLORS);
		v->FillRect(HostRect(0, 4, 1, 4), HOST_SOLID_LOW);
	});
	// The checkerboard is aligned to pixels, even pixels (x + y) high.
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(1, 0)), Rgb(kBlue));
	EXPECT_EQ(Rgb(At(0, 1)), Rgb(kBlue));
	EXPECT_EQ(Rgb(At(1, 1)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(0, 4)), Rgb(kBlue));
	EXPECT_EQ(Rgb(At(1, 4)), Rgb(kBlue));
}

TEST_F(DrawingTest, ClippingLimitsDrawingAndPopStateRestoresIt)
{
	Paint([](HostView* v) {
		HostRegion clip(HostRect(5, 5, 9, 9));
		v->PushState();
		// The clip is set inside a pushed state, so PopState removes it together with the red high
		// colour.
		v->ConstrainClippingRegion(&clip);
		v->SetHighColor(kRed);
		v->FillRect(HostRect(0, 0, 20, 20));
		v->PopState();
		v->SetHighColor(kBlue);
		v->FillRect(HostRect(30, 20, 31, 21));
		// Checked within the callback: after PopState, the blue set later is the current high
		// colour.
		EXPECT_EQ(Rgb(v->HighColor()), Rgb(kBlue));
	});
	EXPECT_EQ(Rgb(At(5, 5)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(9, 9)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(4, 5)), Rgb(kWhite));
	EXPECT_EQ(Rgb(At(10, 9)), Rgb(kWhite));
	EXPECT_EQ(Rgb(At(31, 21)), Rgb(kBlue)); // outside the popped clipping
}

TEST_F(DrawingTest, EraseIgnoresTheViewsOwnOriginAndClipping)
{
	// A view that keeps an origin and a clipping between redraws is still erased whole.
	fWindow = OpenWindow(39, 29);
	ASSERT_TRUE(fWindow->Lock());
	auto* view = new ProbeView(HostRect(0, 0, 39, 29));
	view->SetViewColor(kBlue);
	view->SetOrigin(HostPoint(20, 20));
	HostRegion clip(HostRect(0, 0, 1, 1));
	view->ConstrainClippingRegion(&clip);
	fWindow->AddChild(view);
	fWindow->Unlock();
	Settle(fWindow);
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kBlue));
	// (39,29) is the window's far corner, well outside the 0,0-1,1 clip.
	EXPECT_EQ(Rgb(At(39, 29)), Rgb(kBlue));
}

TEST_F(DrawingTest, OriginMovesDrawingAndStatesStack)
{
	Paint([](HostView* v) {
		v->PushState();
		v->SetOrigin(HostPoint(10, 10));
		v->PushState();
		// Origins add up across pushed states: 10,10 plus 5,0 puts the red pixel at (15,10); after
		// both pops the origin is 0,0 again.
		v->SetOrigin(HostPoint(5, 0));
		v->SetHighColor(kRed);
		v->FillRect(HostRect(0, 0, 0, 0));
		v->PopState();
		v->PopState();
		v->SetHighColor(kBlue);
		v->FillRect(HostRect(0, 0, 0, 0));
	});
	EXPECT_EQ(Rgb(At(15, 10)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kBlue));
}

TEST_F(DrawingTest, Cmap8BitmapsGoThroughTheColourMapAndOverSkipsTransparency)
{
	// 4 x 1: white, transparent, index 52 (the lit colour), transparent.
	HostBitmap bitmap(HostRect(0, 0, 3, 0), HOST_CMAP8);
	const uint8 bits[4] = { kHostIndexWhite, HOST_TRANSPARENT_8_BIT, kHostIndexLit, HOST_TRANSPARENT_8_BIT };
	ASSERT_EQ(bitmap.SetBits(bits, 4, 0, HOST_CMAP8), HOST_OK);
	// The expected colour of the lit index is read from the screen's colour map, not written as a
	// literal.
	const HostColor lit = HostScreen().ColorForIndex(kHostIndexLit);
	Paint([&](HostView* v) {
		v->SetHighColor(kRed);
		v->FillRect(HostRect(0, 0, 39, 1));
		v->SetDrawingMode(HOST_OP_OVER);
		v->DrawBitmap(&bitmap, HostPoint(0, 0));
		v->SetDrawingMode(HOST_OP_COPY);
		// Scaled from a source rectangle (the two right pixels) into 4 x 1.
		v->DrawBitmap(&bitmap, HostRect(2, 0, 3, 0), HostRect(10, 1, 13, 1));
	});
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kWhite));
	EXPECT_EQ(Rgb(At(1, 0)), Rgb(kRed)); // transparent: skipped in over mode
	EXPECT_EQ(Rgb(At(2, 0)), Rgb(lit));
	EXPECT_EQ(Rgb(At(3, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(10, 1)), Rgb(lit));
	EXPECT_EQ(Rgb(At(11, 1)), Rgb(lit));
	// (14,1) lies just past the destination rectangle, which spans x 10 to 13.
	EXPECT_EQ(Rgb(At(14, 1)), Rgb(kRed));
}

TEST_F(DrawingTest, TransparentHighColourDrawsNothingInOverMode)
{
	Paint([](HostView* v) {
		v->SetDrawingMode(HOST_OP_OVER);
		// In over mode a fully transparent high colour leaves the white erase as it was.
		v->SetHighColor(HOST_TRANSPARENT_32_BIT);
		v->FillRect(HostRect(0, 0, 10, 10));
	});
	EXPECT_EQ(Rgb(At(5, 5)), Rgb(kWhite));
}

TEST_F(DrawingTest, InvertTwiceRestores)
{
	Paint([](HostView* v) {
		v->SetHighColor(HostColor { 10, 100, 200, 255 });
		v->FillRect(HostRect(0, 0, 9, 9));
		// Inverting replaces each component c with 255 - c, so 10,100,200 becomes 245,155,55;
		// columns 0-1 are inverted twice and restored, columns 2-4 once, and 5-9 never.
		v->InvertRect(HostRect(0, 0, 4, 9));
		v->InvertRect(HostRect(0, 0, 1, 9));
	});
	EXPECT_EQ(Rgb(At(0, 0)), "10,100,200");
	EXPECT_EQ(Rgb(At(3, 0)), "245,155,55");
	EXPECT_EQ(Rgb(At(6, 0)), "10,100,200");
}

TEST_F(DrawingTest, TrianglesAndLineArraysIncludeTheirEdges)
{
	Paint([](HostView* v) {
		v->SetHighColor(kRed);
		// The filled triangle includes its edges: its corners and (4,4) on the long side are red,
		// and (6,6) beyond that side is white.
		v->FillTriangle(HostPoint(0, 0), HostPoint(8, 0), HostPoint(0, 8));
		// Each line in the array carries its own colour, whatever the high colour is.
		v->BeginLineArray(2);
		v->AddLine(HostPoint(20, 0), HostPoint(20, 5), kBlue);
		v->AddLine(HostPoint(22, 0), HostPoint(25, 0), kRed);
		v->EndLineArray();
	});
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(8, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(0, 8)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(4, 4)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(6, 6)), Rgb(kWhite));
	EXPECT_EQ(Rgb(At(20, 5)), Rgb(kBlue));
	EXPECT_EQ(Rgb(At(25, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(21, 0)), Rgb(kWhite));
}

TEST_F(DrawingTest, TransparentViewColourIsNotErased)
{
	fWindow = OpenWindow(39, 29);
	ASSERT_TRUE(fWindow->Lock());
	auto* back = new ProbeView(HostRect(0, 0, 39, 29), "back");
	back->SetViewColor(kBlue);
	auto* front = new ProbeView(HostRect(0, 0, 9, 9), "front");
	// With a transparent view colour the front view is not erased first, so outside its one red
	// pixel the blue of back remains.
	front->SetViewColor(HOST_TRANSPARENT_COLOR);
	front->onDraw = [](ProbeView* v, HostRect) {
		v->SetHighColor(kRed);
		v->FillRect(HostRect(0, 0, 0, 0));
	};
	fWindow->AddChild(back);
	back->AddChild(front);
	fWindow->Unlock();
	Settle(fWindow);
	EXPECT_EQ(Rgb(At(0, 0)), Rgb(kRed));
	EXPECT_EQ(Rgb(At(5, 5)), Rgb(kBlue)); // the parent's colour shows through
}

TEST_F(DrawingTest, TextDrawsInTheHighColourAndMeasuresLatin1)
{
	Paint([](HostView* v) {
		v->SetHighColor(0, 0, 0);
		v->DrawString("\xc9t\xe9", HostPoint(2, 20)); // "Été" in ISO 8859-1
	});
	// Counts pixels whose red is below 128; black text on white makes only glyph pixels count, and
	// more than 10 means glyphs were drawn.
	int32 dark = 0;
	for (int32 y = 0; y < 30; y++)
		for (int32 x = 0; x < 40; x++)
			dark += At(x, y).red < 128 ? 1 : 0;
	EXPECT_GT(dark, 10);
	HostFont font = *host_plain_font;
	EXPECT_GT(font.StringWidth("\xc9"), 0);
	EXPECT_EQ(font.StringWidth("\x01\x02"), 0); // control bytes have no width
	host_font_height height {};
	font.GetHeight(&height);
	EXPECT_GT(height.ascent, 0);
	EXPECT_GT(height.descent, 0);
	HostFont fixed = *host_fixed_font;
	// In a fixed font narrow and wide letters have the same width, so both strings measure alike.
	EXPECT_EQ(fixed.StringWidth("iii"), fixed.StringWidth("WWW"));
}

TEST(OffscreenBitmapTest, ChildViewsDrawIntoTheBitmap)
{
	// The third argument lets the bitmap accept child views; the plain bitmap below, made without
	// it, ignores them.
	auto bitmap = std::make_unique<HostBitmap>(HostRect(0, 0, 9, 9), HOST_RGB32, true);
	auto* view = new HostView(HostRect(0, 0, 9, 9), "offscreen", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	bitmap->AddChild(view);
	ASSERT_EQ(bitmap->CountChildren(), 1);
	// Drawing happens under the bitmap's lock, and Sync finishes it before the bits are read.
	ASSERT_TRUE(bitmap->Lock());
	view->SetHighColor(kRed);
	view->FillRect(HostRect(0, 0, 9, 9));
	view->SetHighColor(kBlue);
	view->FillRect(HostRect(3, 3, 3, 3));
	view->Sync();
	bitmap->Unlock();
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	auto pixel = [&](int x, int y) {
		const uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
		// RGB32 stores bytes in blue, green, red order, so they are swapped back here before
		// comparing.
		return Rgb(HostColor { p[2], p[1], p[0], 255 });
	};
	EXPECT_EQ(pixel(0, 0), Rgb(kRed));
	EXPECT_EQ(pixel(3, 3), Rgb(kBlue));
	EXPECT_EQ(view->Window(), nullptr);
	// A bitmap that does not accept views ignores them (the caller keeps the view).
	HostBitmap plain(HostRect(0, 0, 3, 3), HOST_RGB32);
	HostView loose(HostRect(0, 0, 3, 3), "loose", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	plain.AddChild(&loose);
	EXPECT_EQ(plain.CountChildren(), 0);
	// The bitmap deletes its views with itself.
	bitmap.reset();
}

TEST(OffscreenBitmapTest, WildShapesStayInsideTheBitmap)
{
	// Every primitive with coordinates from far outside to NaN, into both pixel layouts; the
	// sanitizer builds catch any write past the pixels.
	std::mt19937 random(1234);
	// Extreme finite values, small values around the edges of the 9 by 7 bitmap, NaN and infinity.
	const float wild[] = { -1e9f, -1e6f, -40, -1, 0, 0.5f, 3, 7, 8, 9, 40, 1e6f, 1e9f, NAN, INFINITY };
	auto pick = [&] { return wild[random() % std::size(wild)]; };
	HostBitmap source(HostRect(0, 0, 4, 2), HOST_CMAP8);
	const uint8 bits[8 * 3] = {};
	source.SetBits(bits, sizeof(bits), 0, HOST_CMAP8);
	for (host_color_space space : { HOST_RGB32, HOST_CMAP8 }) {
		auto bitmap = std::make_unique<HostBitmap>(HostRect(0, 0, 8, 6), space, true);
		auto* view = new HostView(HostRect(0, 0, 8, 6), "wild", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
		bitmap->AddChild(view);
		for (int i = 0; i < 3000; i++) {
			HostRect rect(pick(), pick(), pick(), pick());
			HostPoint a(pick(), pick()), b(pick(), pick()), c(pick(), pick());
			// The mode index is i % 3, with 2 replaced by HOST_OP_INVERT.
			view->SetDrawingMode(static_cast<host_drawing_mode>(i % 3 == 2 ? HOST_OP_INVERT : i % 3));
			switch (i % 9) {
				case 0: view->FillRect(rect, HOST_MIXED_COLORS); break;
				case 1: view->StrokeRect(rect); break;
				case 2: view->StrokeLine(a, b); break;
				case 3: view->FillTriangle(a, b, c); break;
				case 4: view->DrawBitmap(&source, rect, HostRect(pick(), pick(), pick(), pick())); break;
				case 5: view->DrawString("\xe9t\xe9 \x85\xff", a); break;
				case 6: view->FillEllipse(rect); break;
				case 7: {
					// PushState and PopState undo this clip and origin, so the next iteration does
					// not inherit them.
					HostRegion clip(rect);
					view->PushState();
					view->SetOrigin(a);
					view->ConstrainClippingRegion(&clip);
					view->FillRect(HostRect(b, c));
					view->PopState();
					break;
				}
				case 8:
					// Unlike case 7, scrolling, moving and resizing persist into every later
					// iteration.
					view->ScrollTo(a);
					view->MoveTo(b);
					view->ResizeTo(pick(), pick());
					break;
			}
		}
	}
}

TEST(OffscreenBitmapTest, BitmapWithoutDataDrawsNothing)
{
	// A right and bottom of -1 leave no pixels, so the bitmap has no data and is invalid.
	HostBitmap empty(HostRect(0, 0, -1, -1), HOST_CMAP8);
	ASSERT_FALSE(empty.IsValid());
	auto target = std::make_unique<HostBitmap>(HostRect(0, 0, 3, 3), HOST_RGB32, true);
	auto* view = new HostView(HostRect(0, 0, 3, 3), "v", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	target->AddChild(view);
	// Invalid and null bitmaps must draw nothing; the test passes if these calls return without a
	// sanitizer report.
	view->DrawBitmap(&empty, HostPoint(0, 0));
	view->DrawBitmap(nullptr, HostPoint(0, 0));
	view->DrawBitmap(&empty, HostRect(0, 0, 3, 3), HostRect(0, 0, 3, 3));
}

} // namespace

namespace {

// A pattern's first column and row fall on the view's own left-top pixel wherever the view
// lies in its window, so a view draws the same whether it sits at an even or an odd place.
TEST(PatternAlignmentTest, PatternsStartAtTheViewsOwnOrigin)
{
	// Column 0 set, the rest clear, in every row.
	const host_pattern kFirstColumn { { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 } };
	HostWindow* window = OpenWindow(39, 29);
	ASSERT_TRUE(window->Lock());
	for (float left : { 0.0f, 3.0f, 13.0f }) {
		// Each view's left-top lies at (left, left / 2); for 3 and 13 that top is fractional, and
		// the check below truncates it.
		auto* view = new ProbeView(HostRect(left, left / 2, left + 15, left / 2 + 7));
		view->onDraw = [&](ProbeView* v, HostRect) {
			v->SetHighColor(kRed);
			v->SetLowColor(kWhite);
			v->FillRect(v->Bounds(), kFirstColumn);
		};
		window->AddChild(view);
	}
	window->Unlock();
	Settle(window);
	for (float left : { 0.0f, 3.0f, 13.0f }) {
		int32 x = static_cast<int32>(left), y = static_cast<int32>(left / 2);
		// The pattern repeats every 8 pixels, so its set first column shows at x and x + 8 but not
		// at x + 1.
		EXPECT_EQ(Rgb(window->PixelAt(x, y + 1)), "255,0,0") << left;
		EXPECT_EQ(Rgb(window->PixelAt(x + 8, y + 1)), "255,0,0") << left;
		EXPECT_EQ(Rgb(window->PixelAt(x + 1, y + 1)), "255,255,255") << left;
	}
	Close(window);
}

} // namespace
