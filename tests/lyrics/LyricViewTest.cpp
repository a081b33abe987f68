// The lyric view in a headless window: finding fragments in order, marking and scrolling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/interface/HostRegion.h"
#include "host/interface/HostTextEncoding.h"
#include "host/interface/HostWindow.h"
#include "lyrics/LyricView.h"

namespace {

// A headless window holding one lyric view, 200 × 60: room for about two lines of 18 points.
class LyricViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new HostWindow(HostRect(0, 0, 199, 59), "lyrics", HOST_TITLED_WINDOW_LOOK,
			HOST_NORMAL_WINDOW_FEEL, 0);
		fView = new LyricView(HostRect(0, 0, 199, 59));
		fWindow->AddChild(fView);
		fWindow->Show();
	}

	void TearDown() override { fWindow->Quit(); }

	void SetText(const char* text)
	{
		ASSERT_TRUE(fWindow->Lock());
		fView->Reset();
		fView->Insert(text);
		fWindow->Unlock();
	}

	HostWindow* fWindow { nullptr };
	LyricView* fView { nullptr };
};

struct KaraokeStep {
	const char* fragment;
	int32 start;
	int32 end;
	int32 searchOffset;
};

// Each step: the fragment handed to Karaoke, then the highlight and the search position.
TEST_F(LyricViewTest, FindsFragmentsInOrder)
{
	//        0         1         2
	//        012345678901234567890123456
	SetText("la la la\nsing la\n\nla end");
	const std::vector<KaraokeStep> steps {
		{ "la", 0, 2, 2 },          // the first occurrence
		{ " la", 2, 5, 5 },         // repeated words in their order
		{ "la", 6, 8, 8 },
		{ "missing", 6, 8, 8 },     // not found: nothing changes
		{ "/sing ", 9, 14, 14 },    // the leading "/" is not searched for
		{ "\\la", 14, 16, 16 },     // nor a leading "\"
		{ "/", 16, 16, 16 },        // "/" alone: an empty range at the search position
		{ "@T header", 16, 16, 0 }, // "@": only the search restarts at the top
		{ "la", 0, 2, 2 },
		{ "Sing", 0, 2, 2 },        // case matters
		{ "end", 21, 24, 24 },
		{ "end", 21, 24, 24 },      // nothing after the last one
	};
	for (const KaraokeStep& step : steps) {
		fView->Karaoke(step.fragment);
		SCOPED_TRACE(step.fragment);
		EXPECT_EQ(fView->HighlightStart(), step.start);
		EXPECT_EQ(fView->HighlightEnd(), step.end);
		EXPECT_EQ(fView->SearchOffset(), step.searchOffset);
	}
}

TEST_F(LyricViewTest, ResetForgetsTextAndMarks)
{
	SetText("one two\nthree");
	fView->Karaoke("two");
	fView->Update();
	ASSERT_TRUE(fWindow->Lock());
	fView->Reset();
	EXPECT_EQ(fView->TextLength(), 0);
	EXPECT_EQ(fView->HighlightStart(), 0);
	EXPECT_EQ(fView->HighlightEnd(), 0);
	EXPECT_EQ(fView->SearchOffset(), 0);
	EXPECT_EQ(fView->ShownStart(), -1);
	EXPECT_EQ(fView->ShownEnd(), -1);
	fWindow->Unlock();
}

TEST_F(LyricViewTest, UpdateShowsTheFragmentOnceAndScrollsToTheNextLine)
{
	SetText("first\nsecond\nthird\nfourth\nfifth\nsixth");
	std::vector<std::pair<int32, int32>> updates;
	fView->SetUpdateListener([&updates](int32 start, int32 end) { updates.push_back({ start, end }); });

	// The first Update after Reset: an empty mark at 0, and the second line in view.
	fView->Update();
	ASSERT_EQ(updates.size(), 1u);
	EXPECT_EQ(updates[0], std::make_pair(0, 0));
	EXPECT_EQ(fView->ShownStart(), 0);
	fView->Update();  // nothing moved: nothing happens
	EXPECT_EQ(updates.size(), 1u);

	// A fragment on the fifth line: the sixth line must come into view.
	fView->Karaoke("fifth");
	fView->Update();
	ASSERT_EQ(updates.size(), 2u);
	ASSERT_TRUE(fWindow->Lock());
	int32 line = fView->LineAt(fView->HighlightStart());
	EXPECT_EQ(line, 4);
	float height = 0;
	HostPoint next = fView->PointAt(fView->OffsetAt(line + 1), &height);
	HostRect visible = fView->Bounds();
	EXPECT_GT(visible.top, 0);  // it did scroll
	EXPECT_GE(next.y, visible.top);
	EXPECT_LE(next.y + height - 1, visible.bottom + 1);
	fWindow->Unlock();

	// A longer fragment at the same place is a change of the screen too.
	fView->Karaoke("@");
	fView->Karaoke("fifth\nsixth");
	EXPECT_EQ(fView->HighlightStart(), fView->ShownStart());
	fView->Update();
	ASSERT_EQ(updates.size(), 3u);
	EXPECT_EQ(updates[2], std::make_pair(fView->HighlightStart(), fView->HighlightEnd()));
	fView->SetUpdateListener(nullptr);
}

// The usual layout puts the first sung fragment at offset 0, where the empty mark of the song's
// start stood: it is marked, and when the next one comes its old mark is cleared.
TEST_F(LyricViewTest, FirstFragmentAtOffsetZeroIsMarkedAndCleared)
{
	SetText("Twin twin\nlittle");
	auto darkPixels = [this](int32 start, int32 end) {
		EXPECT_TRUE(fWindow->Lock());
		fWindow->UpdateIfNeeded();
		HostRegion region;
		fView->GetTextRegion(start, end, &region);
		HostRect area = fView->ConvertToWindow(region.RectAt(0));
		fWindow->Unlock();
		int count = 0;
		for (int32 y = static_cast<int32>(area.top); y <= static_cast<int32>(area.bottom); y++) {
			for (int32 x = static_cast<int32>(area.left); x <= static_cast<int32>(area.right); x++) {
				HostColor pixel = fWindow->PixelAt(x, y);
				count += pixel.red + pixel.green + pixel.blue < 3 * 128;
			}
		}
		return count * 2 > static_cast<int>((area.Width() + 1) * (area.Height() + 1));
	};
	fView->Update();  // the song starts: an empty mark at 0
	fView->Karaoke("Twin");
	fView->Update();
	EXPECT_EQ(fView->ShownStart(), 0);
	EXPECT_EQ(fView->ShownEnd(), 4);
	EXPECT_TRUE(darkPixels(0, 4));
	fView->Karaoke(" twin");
	fView->Update();
	EXPECT_FALSE(darkPixels(0, 4));
	EXPECT_TRUE(darkPixels(4, 9));
}

TEST_F(LyricViewTest, MarkSurvivesARedraw)
{
	SetText("alpha beta\ngamma");
	fView->Karaoke("beta");
	fView->Update();
	ASSERT_TRUE(fWindow->Lock());
	HostRegion region;
	fView->GetTextRegion(fView->HighlightStart(), fView->HighlightEnd(), &region);
	ASSERT_GT(region.CountRects(), 0);
	HostRect mark = fView->ConvertToWindow(region.RectAt(0));
	fWindow->UpdateIfNeeded();
	fWindow->Unlock();

	// Marked means inverted: on the white view most of the mark's pixels are dark.
	auto darkPixels = [this, mark]() {
		int count = 0;
		for (int32 y = static_cast<int32>(mark.top); y <= static_cast<int32>(mark.bottom); y++) {
			for (int32 x = static_cast<int32>(mark.left); x <= static_cast<int32>(mark.right); x++) {
				HostColor pixel = fWindow->PixelAt(x, y);
				count += pixel.red + pixel.green + pixel.blue < 3 * 128;
			}
		}
		return count;
	};
	int area = static_cast<int>((mark.Width() + 1) * (mark.Height() + 1));
	int before = darkPixels();
	EXPECT_GT(before, area / 2);

	// A full redraw lays the mark again over the fresh text: the same pixels come out.
	ASSERT_TRUE(fWindow->Lock());
	fView->Invalidate();
	fWindow->UpdateIfNeeded();
	fWindow->Unlock();
	EXPECT_EQ(darkPixels(), before);
}

// Bytes found across two characters of a double-byte text are marked as the whole characters:
// here the trail byte of the first and the lead byte of the second of "あいう" in Shift-JIS.
TEST_F(LyricViewTest, AMarkNeverSplitsACharacter)
{
	ASSERT_TRUE(fWindow->Lock());
	fView->Reset();
	fView->SetEncoding(HOST_SHIFT_JIS);
	fView->Insert("\x82\xa0\x82\xa2\x82\xa4");
	fWindow->Unlock();
	fView->Karaoke("\xa0\x82");
	EXPECT_EQ(fView->HighlightStart(), 1);  // the bytes are where they were found
	EXPECT_EQ(fView->HighlightEnd(), 3);
	fView->Update();
	ASSERT_TRUE(fWindow->Lock());
	fWindow->UpdateIfNeeded();
	HostRegion whole;
	fView->GetTextRegion(0, 4, &whole);
	HostRegion third;
	fView->GetTextRegion(4, 6, &third);
	HostRect marked = fView->ConvertToWindow(whole.RectAt(0));
	HostRect unmarked = fView->ConvertToWindow(third.RectAt(0));
	fWindow->Unlock();
	// The first two characters are inverted all over (most of their area dark), the third not.
	auto darkShare = [this](HostRect area) {
		int dark = 0;
		int all = 0;
		for (int32 y = static_cast<int32>(area.top); y <= static_cast<int32>(area.bottom); y++) {
			for (int32 x = static_cast<int32>(area.left); x <= static_cast<int32>(area.right); x++) {
				HostColor pixel = fWindow->PixelAt(x, y);
				dark += pixel.red + pixel.green + pixel.blue < 3 * 128;
				all++;
			}
		}
		return static_cast<double>(dark) / all;
	};
	EXPECT_GT(darkShare(marked), 0.6);
	EXPECT_LT(darkShare(unmarked), 0.4);
}

TEST_F(LyricViewTest, ResizingKeepsTheTextOriginAndTakesTheNewSize)
{
	SetText("centred");
	ASSERT_TRUE(fWindow->Lock());
	HostRect before = fView->TextRect();
	fView->ResizeTo(299, 79);
	HostRect after = fView->TextRect();
	fWindow->Unlock();
	EXPECT_EQ(after.LeftTop(), before.LeftTop());
	EXPECT_FLOAT_EQ(after.Width(), 299);
	EXPECT_FLOAT_EQ(after.Height(), 79);
}

TEST(LyricViewOutsideWindow, KaraokeAndUpdateDoNothingWithoutAWindow)
{
	LyricView view(HostRect(0, 0, 99, 49));
	view.Insert("la la");
	view.Karaoke("la");
	view.Update();
	EXPECT_EQ(view.HighlightEnd(), 0);
	EXPECT_EQ(view.ShownStart(), -1);
}

}  // namespace
