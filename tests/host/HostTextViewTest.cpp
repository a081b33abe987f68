// The text view's geometry and marking: lines and offsets, regions of ranges, centred lines,
// appended inserts, styled runs, a highlight that a redraw restores, and least-distance
// scrolling with the scroll bar following.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "host/interface/HostScrollView.h"
#include "host/interface/HostTextView.h"
#include "support/UiTestSupport.h"

using namespace ui_test;

namespace {

// Returns a view the caller owns; each test either wraps it in a unique_ptr or hands it to a
// scroll view. It is stylable, so each run keeps its own font and colour, and it neither wraps,
// edits nor selects unless a test turns that back on.
HostTextView* MakeView(HostRect frame = HostRect(0, 0, 199, 99))
{
	// The text rectangle has the frame's size but starts at 0,0, in the view's own coordinates.
	// For the default frame both run 0 to 199 across, so the text is 200 pixels wide.
	HostRect text = frame.OffsetToCopy(0, 0);
	auto* view = new HostTextView(frame, "text", text, HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	view->SetStylable(true);
	view->SetWordWrap(false);
	view->MakeEditable(false);
	view->MakeSelectable(false);
	return view;
}

TEST(TextViewTest, LinesAndOffsets)
{
	std::unique_ptr<HostTextView> view(MakeView());
	view->SetText("one\ntwo\n\nfour");
	const int32 length = view->TextLength();
	ASSERT_EQ(length, 13);
	EXPECT_EQ(view->CountLines(), 4);
	// In "one\ntwo\n\nfour" each line starts one past the previous newline: at 0, 4, 8 and 9. A
	// line past the last, such as 4 or 9, gives the text length 13, and a negative line gives 0.
	struct { int32 line, offset; } starts[] = { { 0, 0 }, { 1, 4 }, { 2, 8 }, { 3, 9 }, { 4, 13 }, { 9, 13 }, { -1, 0 } };
	for (auto c : starts)
		EXPECT_EQ(view->OffsetAt(c.line), c.offset) << "line " << c.line;
	struct { int32 offset, line; } lines[] = { { 0, 0 }, { 3, 0 }, { 4, 1 }, { 8, 2 }, { 9, 3 }, { 13, 3 }, { 99, 3 }, { -5, 0 } };
	for (auto c : lines)
		EXPECT_EQ(view->LineAt(c.offset), c.line) << "offset " << c.offset;
	// Empty text still counts as one line, and a trailing newline opens a second, empty one.
	view->SetText("");
	EXPECT_EQ(view->CountLines(), 1);
	view->SetText("end\n");
	EXPECT_EQ(view->CountLines(), 2);
}

TEST(TextViewTest, InsertsAppendAfterThePreviousInsert)
{
	std::unique_ptr<HostTextView> view(MakeView());
	view->SetText("");
	// Inserts without an offset go after the previous insert: "ab" then "cd\n" gives "abcd\n", and
	// the length 1 keeps only the "e" of "ef".
	view->Insert("ab");
	view->Insert("cd\n");
	view->Insert("ef", 1);
	EXPECT_STREQ(view->Text(), "abcd\ne");
	// SetText moves the insert point to the end of the new text, so "z" lands after "xy".
	view->SetText("xy");
	view->Insert("z");
	EXPECT_STREQ(view->Text(), "xyz");
	// Bytes of the upper half are text like any other.
	view->Insert("\xe9\xff\x80");
	// The three bytes added to "xyz" make 6, and none of them counts as a line break.
	EXPECT_EQ(view->TextLength(), 6);
	EXPECT_EQ(view->CountLines(), 1);
}

TEST(TextViewTest, StyledRunsKeepTheirColours)
{
	std::unique_ptr<HostTextView> view(MakeView());
	const HostColor red { 255, 0, 0, 0 }, grey { 200, 200, 200, 0 };
	HostFont big = *host_plain_font;
	big.SetSize(18);
	// The 18-point font is applied once with HOST_FONT_ALL. The colour-only calls after it leave
	// that size on both runs, as the checks at offsets 1 and 5 confirm.
	view->SetFontAndColor(&big, HOST_FONT_ALL);
	view->SetFontAndColor(nullptr, 0, &red);
	view->Insert("red ");
	view->SetFontAndColor(host_plain_font, 0, &grey); // mask 0: the font stays
	view->Insert("grey");
	HostFont font;
	HostColor color;
	// Offset 1 lies in "red " (bytes 0 to 3) and offset 5 lies in "grey" (bytes 4 to 7).
	view->GetFontAndColor(1, &font, &color);
	EXPECT_EQ(Rgb(color), Rgb(red));
	EXPECT_EQ(font.Size(), 18);
	view->GetFontAndColor(5, &font, &color);
	EXPECT_EQ(Rgb(color), Rgb(grey));
	EXPECT_EQ(font.Size(), 18);
}

TEST(TextViewTest, InsertsAndDeletesInTheMiddleKeepRunsInPlace)
{
	std::unique_ptr<HostTextView> view(MakeView());
	const HostColor black { 0, 0, 0, 255 }, red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 };
	view->SetFontAndColor(nullptr, 0, &black);
	view->Insert("aaaa");
	view->SetFontAndColor(nullptr, 0, &red);
	// An insert at an offset gives the new bytes the colour set last, not the colour of their
	// neighbours: "aaaa" becomes "aXXaaa", then "BaXXaaa".
	view->Insert(1, "XX", 2);
	view->SetFontAndColor(nullptr, 0, &blue);
	view->Insert(0, "B", 1);
	ASSERT_STREQ(view->Text(), "BaXXaaa");
	auto colourAt = [&](int32 offset) {
		HostColor colour;
		view->GetFontAndColor(offset, nullptr, &colour);
		return Rgb(colour);
	};
	// One entry per byte: the blue B, the first black a, the red XX, and the three black a's that
	// the middle insert pushed right.
	const char* expected[] = { "0,0,255", "0,0,0", "255,0,0", "255,0,0", "0,0,0", "0,0,0", "0,0,0" };
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(colourAt(i), expected[i]) << i;
	view->Delete(1, 3); // "a" and one "X"
	ASSERT_STREQ(view->Text(), "BXaaa");
	// After offsets 1 and 2 go, B stays blue, the surviving X stays red and the a's stay black;
	// the runs shrink without moving colours onto other bytes.
	EXPECT_EQ(colourAt(0), "0,0,255");
	EXPECT_EQ(colourAt(1), "255,0,0");
	EXPECT_EQ(colourAt(2), "0,0,0");
	// Both ends are clamped to 0 and 5, so the whole of "BXaaa" goes.
	view->Delete(-5, 99);
	EXPECT_STREQ(view->Text(), "");
	EXPECT_EQ(view->CountLines(), 1);
}

class RandomEdits : public testing::TestWithParam<bool> {};

TEST_P(RandomEdits, MatchASimpleModel)
{
	// Text and per-byte colours against a plain string and vector, through inserts, deletes and
	// recolourings at random places, including offsets outside the text; with and without wrap.
	const bool wrap = GetParam();
	std::unique_ptr<HostTextView> view(MakeView(HostRect(0, 0, 60, 99)));
	view->SetWordWrap(wrap);
	const HostColor palette[3] = { { 0, 0, 0, 255 }, { 255, 0, 0, 255 }, { 0, 0, 255, 255 } };
	std::string text;
	std::vector<int> colours;
	int current = 0;
	view->SetFontAndColor(nullptr, 0, &palette[0]);
	// The fixed seed makes every run replay the same 2000 steps, so a failing step number can be
	// reproduced.
	std::mt19937 random(99);
	const char* pieces[] = { "ab", "\n", "x\ny", "\xe9\xff", "long piece ", "" };
	for (int step = 0; step < 2000; step++) {
		int32 length = int32(text.size());
		// Both ends run from -2 to length + 2, so the view sees offsets beyond either end of the
		// text; the model clamps them to 0..length itself.
		int32 a = int32(random() % (length + 5)) - 2;
		int32 b = int32(random() % (length + 5)) - 2;
		switch (random() % 4) {
			case 0: {
				const char* piece = pieces[random() % std::size(pieces)];
				// The view gets the raw offset. The model places the piece at the clamped offset
				// in the colour set last, as the view is expected to.
				int32 at = std::clamp(a, 0, length);
				view->Insert(a, piece, int32(strlen(piece)));
				text.insert(at, piece);
				colours.insert(colours.begin() + at, strlen(piece), current);
				break;
			}
			case 1:
				view->Delete(a, b);
				// If the clamped range is empty or reversed, such as 5 to 2, the view must delete
				// nothing either.
				if (std::clamp(a, 0, length) < std::clamp(b, 0, length)) {
					text.erase(std::clamp(a, 0, length), std::clamp(b, 0, length) - std::clamp(a, 0, length));
					colours.erase(colours.begin() + std::clamp(a, 0, length), colours.begin() + std::clamp(b, 0, length));
				}
				break;
			case 2: {
				int c = int(random() % 3);
				view->SetFontAndColor(a, b, nullptr, 0, &palette[c]);
				// Only bytes inside both the range and the text are recoloured.
				for (int32 i = std::max(a, 0); i < std::min(b, length); i++)
					colours[i] = c;
				break;
			}
			case 3:
				current = int(random() % 3);
				// Moving the selection to the end before setting the colour makes that colour the
				// one later inserts take, wherever they land.
				view->Select(view->TextLength(), view->TextLength());
				view->SetFontAndColor(nullptr, 0, &palette[current]);
				break;
		}
		ASSERT_EQ(std::string(view->Text()), text) << "step " << step;
		// Every 20th step checks each byte's colour and the line table. Without wrap the line
		// count must equal the newlines plus one; in both modes each line start must map back to
		// its own line and lie after the previous start.
		if (step % 20 == 0) {
			for (int32 i = 0; i < int32(text.size()); i++) {
				HostColor colour;
				view->GetFontAndColor(i, nullptr, &colour);
				ASSERT_EQ(Rgb(colour), Rgb(palette[colours[i]])) << "step " << step << " offset " << i;
			}
			std::string lines;
			for (int32 line = 0; line < view->CountLines(); line++)
				lines += std::to_string(view->OffsetAt(line)) + " ";
			if (!wrap) {
				ASSERT_EQ(view->CountLines(), int32(std::count(text.begin(), text.end(), '\n')) + 1)
					<< "text [" << text << "] line starts " << lines;
			}
			for (int32 line = 0; line < view->CountLines(); line++) {
				ASSERT_EQ(view->LineAt(view->OffsetAt(line)), line) << lines;
				if (line > 0) {
					ASSERT_GT(view->OffsetAt(line), view->OffsetAt(line - 1)) << lines;
				}
			}
		}
	}
}

// Runs the model test once without word wrap and once with it.
INSTANTIATE_TEST_SUITE_P(TextView, RandomEdits, testing::Bool());

TEST(TextViewTest, RegionOfARangeLiesOnItsLineAndIsEmptyForEmptyRanges)
{
	std::unique_ptr<HostTextView> view(MakeView());
	view->SetAlignment(HOST_ALIGN_CENTER);
	view->SetText("first line\nsecond");
	HostRegion region;
	view->GetTextRegion(11, 14, &region); // "sec"
	ASSERT_EQ(region.CountRects(), 1);
	HostRect r = region.RectAt(0);
	float height = 0;
	HostPoint start = view->PointAt(11, &height);
	// Region edges are inclusive pixels. The rect spans from the point of offset 11 to one pixel
	// left of offset 14, and from the line's top to its top plus its height minus 1.
	EXPECT_EQ(r.left, start.x);
	EXPECT_EQ(r.top, start.y);
	EXPECT_EQ(r.bottom, start.y + height - 1);
	EXPECT_EQ(r.right, view->PointAt(14).x - 1);
	EXPECT_EQ(start.y, view->LineHeight(0));
	// Centred: the line's middle is the text rectangle's middle.
	float width = view->LineWidth(1);
	// The text rectangle 0..199 is 200 pixels wide, so its middle is at 100.
	EXPECT_NEAR(start.x + width / 2, 100, 1);
	// An empty range (-1,-1 or 3,3), a reversed range (5,2) and a range past the 17 bytes (40,50)
	// all give no rectangles.
	for (auto range : { std::pair { -1, -1 }, std::pair { 3, 3 }, std::pair { 5, 2 }, std::pair { 40, 50 } }) {
		view->GetTextRegion(range.first, range.second, &region);
		EXPECT_EQ(region.CountRects(), 0) << range.first << "," << range.second;
	}
}

// Re-marks its range after each redraw, as a karaoke view does.
class MarkingView : public HostTextView {
public:
	// The frame and the text rectangle are both 200 x 60 at 0,0. markStart and markEnd start out
	// equal, so Draw marks nothing until a test sets them.
	MarkingView() : HostTextView(HostRect(0, 0, 199, 59), "mark", HostRect(0, 0, 199, 59), HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW) {}
	void Draw(HostRect update) override
	{
		HostTextView::Draw(update);
		// Highlighting after the base draw puts the mark back each time a redraw paints plain text
		// over it.
		Highlight(markStart, markEnd);
	}
	int32 markStart { 0 };
	int32 markEnd { 0 };
};

TEST(TextViewTest, HighlightInvertsAndSurvivesARedraw)
{
	HostWindow* window = OpenWindow(199, 59);
	ASSERT_TRUE(window->Lock());
	auto* view = new MarkingView;
	view->SetText("abc def");
	window->AddChild(view);
	window->Unlock();
	Settle(window);
	ASSERT_TRUE(window->Lock());
	HostRegion region;
	view->GetTextRegion(4, 7, &region);
	// The top-left pixel of the rect of "def" (offsets 4 to 7) is sampled before and after
	// marking.
	HostRect mark = region.RectAt(0);
	int32 x = int32(mark.left), y = int32(mark.top);
	window->Unlock();
	EXPECT_EQ(Rgb(window->PixelAt(x, y)), "255,255,255");
	ASSERT_TRUE(window->Lock());
	view->markStart = 4;
	view->markEnd = 7;
	view->Highlight(4, 7); // at once, outside Draw
	window->Unlock();
	Settle(window);
	// A highlight drawn outside Draw still reaches the screen, inverting the white pixel to black.
	EXPECT_EQ(Rgb(window->PixelAt(x, y)), "0,0,0");
	ASSERT_TRUE(window->Lock());
	// A full redraw paints plain text, and Draw then marks 4..7 again. The pixel stays black,
	// while the pixel three to the right of the mark stays white.
	view->Invalidate();
	window->Unlock();
	Settle(window);
	EXPECT_EQ(Rgb(window->PixelAt(x, y)), "0,0,0");
	EXPECT_EQ(Rgb(window->PixelAt(int32(mark.right) + 3, y)), "255,255,255");
	Close(window);
}

TEST(TextViewTest, ScrollingToTheNextLineMovesTheLeastDistance)
{
	HostWindow* window = OpenWindow(220, 120);
	ASSERT_TRUE(window->Lock());
	// The frame 10,10 to 150,49 shows 40 rows, fewer than the 20 inserted lines need.
	HostTextView* view = MakeView(HostRect(10, 10, 150, 49));
	auto* scroll = new HostScrollView("scroll", view, HOST_FOLLOW_ALL_SIDES, 0, false, true);
	window->AddChild(scroll);
	for (int i = 0; i < 20; i++)
		view->Insert(("line " + std::to_string(i) + "\n").c_str());
	const float lineHeight = view->LineHeight(0);
	ASSERT_GT(lineHeight, 0);
	// Height() is bottom minus top, one less than the number of rows shown, hence the + 1.
	const float visible = view->Bounds().Height() + 1;
	view->ScrollToOffset(view->OffsetAt(0));
	EXPECT_EQ(view->Bounds().top, 0);
	view->ScrollToOffset(view->OffsetAt(5));
	// Line 5's bottom is now the last visible row.
	EXPECT_EQ(view->Bounds().bottom, 6 * lineHeight - 1);
	// The vertical scroll bar's value tracks the view's top after each scroll.
	EXPECT_EQ(scroll->ScrollBar(HOST_VERTICAL)->Value(), view->Bounds().top);
	view->ScrollToOffset(view->OffsetAt(4)); // already visible: no move
	EXPECT_EQ(view->Bounds().bottom, 6 * lineHeight - 1);
	view->ScrollToOffset(view->OffsetAt(1));
	EXPECT_EQ(view->Bounds().top, lineHeight);
	view->ScrollToOffset(view->TextLength());
	EXPECT_EQ(view->Bounds().bottom, view->TextHeight(0, view->CountLines() - 1) - 1);
	EXPECT_GT(visible, lineHeight);
	// The wheel scrolls through the scroll bar.
	float before = view->Bounds().top;
	window->Unlock();
	HostMessage wheel(HOST_MOUSE_WHEEL_CHANGED);
	wheel.AddPoint("where", HostPoint(30, 20));
	// The point 30,20 lies inside the view's frame. A delta of −1 scrolls up, so the top must
	// decrease.
	wheel.AddFloat("wheel_delta_y", -1);
	window->PostAndWait(wheel);
	ASSERT_TRUE(window->Lock());
	EXPECT_LT(view->Bounds().top, before);
	window->Unlock();
	Close(window);
}

TEST(TextViewTest, TextRectKeepsItsOriginAndCentresOnTheNewWidth)
{
	std::unique_ptr<HostTextView> view(MakeView());
	view->SetAlignment(HOST_ALIGN_CENTER);
	view->SetText("centred");
	float before = view->PointAt(0).x;
	// Widening the text rectangle from 200 to 300 pixels keeps its left at 0, so a centred line
	// moves right by half of the extra 100, about 50 pixels.
	view->SetTextRect(HostRect(0, 0, 299, 99));
	EXPECT_NEAR(view->PointAt(0).x - before, 50, 1);
}

TEST(TextViewTest, WrappingAndPointingKeepMultibyteCharactersWhole)
{
	// UTF-8 (the font's default): twenty Japanese characters of three bytes each and no space, in
	// a rectangle narrower than them all.
	std::unique_ptr<HostTextView> view(MakeView(HostRect(0, 0, 99, 99)));
	view->SetWordWrap(true);
	std::string text;
	// Twenty characters of three bytes give 60 bytes with no space, so wrapping has to cut between
	// characters.
	for (int i = 0; i < 20; i++)
		text += i % 2 == 0 ? "\xe6\x97\xa5" : "\xe8\xaa\x9e";	// 日, 語
	view->SetText(text.c_str());
	ASSERT_GT(view->CountLines(), 1);
	for (int32 line = 0; line < view->CountLines(); line++) {
		// Every line must start on a character boundary (a multiple of 3), hold at least one
		// character and fit within the 100-pixel-wide rectangle.
		EXPECT_EQ(view->OffsetAt(line) % 3, 0) << "line " << line;
		EXPECT_LE(view->LineWidth(line), 100) << "line " << line;
		EXPECT_GT(view->LineWidth(line), 0) << "line " << line;
	}
	const float height = view->LineHeight(0);
	for (float x = 0; x < 100; x += 3)
		EXPECT_EQ(view->OffsetAt(HostPoint(x, height / 2)) % 3, 0) << "x " << x;
}

TEST(TextViewTest, LongAppendedTextStaysCheap)
{
	std::unique_ptr<HostTextView> view(MakeView());
	std::string line(60, 'x');
	line += '\n';
	// Alternating colours, so every line is a run of its own.
	const HostColor colours[2] = { { 0, 0, 0, 255 }, { 200, 200, 200, 255 } };
	// Builds 20,000 lines of 61 bytes (60 x's and a newline); lines with an even i are black and
	// lines with an odd i are grey.
	for (int i = 0; i < 20000; i++) {
		view->SetFontAndColor(nullptr, 0, &colours[i % 2]);
		view->Insert(line.c_str());
	}
	HostColor colour;
	view->GetFontAndColor(61 * 3 + 5, nullptr, &colour);
	EXPECT_EQ(Rgb(colour), "200,200,200");
	EXPECT_EQ(view->CountLines(), 20001);
	EXPECT_EQ(view->OffsetAt(12345), 12345 * 61);
}

} // namespace
