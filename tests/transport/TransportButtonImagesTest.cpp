// The transport images: their layout in the arrays, what each shows (lit only where lit,
// pressed shifted, disabled light), and which image a button puts on the screen in each state,
// with its transparent corners in the colour of the panel behind it.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostScreen.h"
#include "support/FakeTiming.h"
#include "support/TransportRow.h"
#include "transport/TransportButtonBitmaps.h"

namespace {

// One 8-bit indexed picture from the transport arrays, kHeight rows of `width` bytes; `lit` says
// whether it must contain kHostIndexLit.
struct Image {
	const char* name;
	const unsigned char* bits;
	int32 width;
	bool lit;
};

constexpr int32 kHeight = 22;
constexpr uint8 kSymbol = 3;  // the dark symbol's index

// Widths per button: play 48, stop 32, skip 40; each array holds its button's images back to back
// in this order.
const Image kImages[] = {
	{ "play", kPlayButtonBitmapBits, 48, false },
	{ "pressed play", kPressedPlayButtonBitmapBits, 48, false },
	{ "playing", kPlayingPlayButtonBitmapBits, 48, true },
	{ "pressed playing", kPressedPlayingPlayButtonBitmapBits, 48, true },
	{ "paused", kPausedPlayButtonBitmapBits, 48, true },
	{ "pressed paused", kPressedPausedPlayButtonBitmapBits, 48, true },
	{ "disabled play", kDisabledPlayButtonBitmapBits, 48, false },
	{ "stop", kStopButtonBitmapBits, 32, false },
	{ "pressed stop", kPressedStopButtonBitmapBits, 32, false },
	{ "disabled stop", kDisabledStopButtonBitmapBits, 32, false },
	{ "back", kSkipBackBitmapBits, 40, false },
	{ "pressed back", kPressedSkipBackBitmapBits, 40, false },
	{ "skipping back", kSkippingSkipBackBitmapBits, 40, true },
	{ "pressed skipping back", kPressedSkippingSkipBackBitmapBits, 40, true },
	{ "disabled back", kDisabledSkipBackBitmapBits, 40, false },
	{ "forward", kSkipForwardBitmapBits, 40, false },
	{ "pressed forward", kPressedSkipForwardBitmapBits, 40, false },
	{ "skipping forward", kSkippingSkipForwardBitmapBits, 40, true },
	{ "pressed skipping forward", kPressedSkippingSkipForwardBitmapBits, 40, true },
	{ "disabled forward", kDisabledSkipForwardBitmapBits, 40, false },
};

// A linear search by name; an unknown name records a failure and returns the first image, so the
// test goes on without reading out of range.
const Image& Find(const char* name)
{
	for (const Image& image : kImages) {
		if (std::string(image.name) == name)
			return image;
	}
	ADD_FAILURE() << "no image " << name;
	return kImages[0];
}

// The pixels of the symbol: dark or lit.
std::set<std::pair<int, int>> Symbol(const Image& image)
{
	// The set holds both dark and lit symbol pixels, so a pressed image is compared with its
	// normal one by shape alone.
	std::set<std::pair<int, int>> pixels;
	for (int y = 0; y < kHeight; y++) {
		for (int x = 0; x < image.width; x++) {
			// Row-major, one byte per pixel: pixel (3, 11) of a 48-wide image is byte 531.
			uint8 index = image.bits[y * image.width + x];
			if (index == kSymbol || index == kHostIndexLit)
				pixels.insert({ x, y });
		}
	}
	return pixels;
}

TEST(TransportImagesTest, ImagesLieBackToBackWithTheButtonsSizes)
{
	// 1056 = 48 × 22, the size of one play image.
	EXPECT_EQ(kPressedPlayButtonBitmapBits - kPlayButtonBitmapBits, 1056);
	const unsigned char* play[] = { kPlayButtonBitmapBits, kPressedPlayButtonBitmapBits,
		kPlayingPlayButtonBitmapBits, kPressedPlayingPlayButtonBitmapBits, kPausedPlayButtonBitmapBits,
		kPressedPausedPlayButtonBitmapBits, kDisabledPlayButtonBitmapBits };
	// Each play image begins one whole image after the one before it.
	for (size_t i = 1; i < std::size(play); i++)
		EXPECT_EQ(play[i] - play[i - 1], kPlayPauseBitmapWidth * kPlayPauseBitmapHeight) << i;
	// 6336 = 6 × 1056: the disabled play image is the seventh.
	EXPECT_EQ(kDisabledPlayButtonBitmapBits - kPlayButtonBitmapBits, 6336);
	// A stop image is 32 × 22 = 704 bytes; normal, pressed, then disabled.
	EXPECT_EQ(kDisabledStopButtonBitmapBits - kStopButtonBitmapBits, 2 * 704);
	// A skip image is 40 × 22 = 880 bytes; four images (normal, pressed, skipping, pressed
	// skipping) come before the disabled one.
	EXPECT_EQ(kDisabledSkipBackBitmapBits - kSkipBackBitmapBits, 4 * 880);
	// Measured from the skipping image, which is two before the disabled one.
	EXPECT_EQ(kDisabledSkipForwardBitmapBits - kSkippingSkipForwardBitmapBits, 2 * 880);
	// The sizes are the last pixel's coordinates: 48 × 22 gives (47, 21).
	EXPECT_EQ(kPlayButtonSize, HostPoint(47, 21));
	EXPECT_EQ(kStopButtonSize, HostPoint(31, 21));
	EXPECT_EQ(kSkipButtonSize, HostPoint(39, 21));
}

TEST(TransportImagesTest, EachImageShowsItsRole)
{
	// The screen's colour map turns an index into the colour it stands for.
	const HostScreen screen;
	for (const Image& image : kImages) {
		SCOPED_TRACE(image.name);
		const std::string name = image.name;
		// Disabled images are found by their name; each of their non-transparent pixels must have
		// red at least 168, a light picture.
		const bool disabled = name.starts_with("disabled");
		bool hasLit = false;
		int transparent = 0;
		for (int i = 0; i < image.width * kHeight; i++) {
			uint8 index = image.bits[i];
			hasLit |= index == kHostIndexLit;
			transparent += index == HOST_TRANSPARENT_8_BIT;
			if (disabled && index != HOST_TRANSPARENT_8_BIT) {
				EXPECT_GE(screen.ColorForIndex(index).red, 168) << "pixel " << i;
			}
		}
		EXPECT_EQ(hasLit, image.lit);
		// Rounded corners: the corner pixels, and only a few around them, are transparent.
		EXPECT_EQ(image.bits[0], HOST_TRANSPARENT_8_BIT);
		EXPECT_EQ(image.bits[image.width * kHeight - 1], HOST_TRANSPARENT_8_BIT);
		// Twenty transparent pixels: five at each of the four corners.
		EXPECT_EQ(transparent, 4 * 5);
		// Byte 10 × width is the first pixel of row 10, on the left outline.
		EXPECT_EQ(image.bits[10 * image.width], disabled ? 22 : 8);  // the outline on the left edge
		if (!disabled) {
			// Only enabled images must show a symbol.
			EXPECT_FALSE(Symbol(image).empty());
		}
	}
}

TEST(TransportImagesTest, APressedImageHasADarkerFaceAndItsSymbolOnePixelRightAndDown)
{
	const std::pair<const char*, const char*> pairs[] = {
		{ "play", "pressed play" },
		{ "playing", "pressed playing" },
		{ "paused", "pressed paused" },
		{ "stop", "pressed stop" },
		{ "skipping back", "pressed skipping back" },
		{ "skipping forward", "pressed skipping forward" },
	};
	const HostScreen screen;
	// Each pair is a normal image and the pressed image that stands for it.
	for (auto [normalName, pressedName] : pairs) {
		SCOPED_TRACE(pressedName);
		const Image& normal = Find(normalName);
		const Image& pressed = Find(pressedName);
		std::set<std::pair<int, int>> shifted;
		// Every symbol pixel moved one right and one down; the pressed symbol must equal this set
		// exactly, with no pixel added or lost.
		for (auto [x, y] : Symbol(normal))
			shifted.insert({ x + 1, y + 1 });
		EXPECT_EQ(Symbol(pressed), shifted);
		// The face at the middle of the left edge, clear of the symbol.
		int at = 11 * normal.width + 3;
		EXPECT_LT(screen.ColorForIndex(pressed.bits[at]).red, screen.ColorForIndex(normal.bits[at]).red);
	}
}

class ShownImageTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new TransportRowWindow(std::make_shared<FakeTiming>());
		fWindow->Show();
	}
	void TearDown() override { fWindow->Quit(); }

	void Post(const HostMessage& message) { ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK); }

	// Compares the button's pixels on the screen with the image, whose transparent pixels must
	// show the panel's colour as the colour map holds it.
	void ExpectShows(TransportButton* button, const char* imageName)
	{
		SCOPED_TRACE(imageName);
		// Posting a no-op and waiting lets pending redraws finish before the screen is read.
		Post(HostMessage('nop_'));
		const Image& image = Find(imageName);
		const HostScreen screen;
		const HostColor panel = screen.ColorForIndex(screen.IndexForColor(TransportRowWindow::kPanelColor));
		fWindow->Lock();
		HostPoint origin = button->ConvertToWindow(HostPoint(0, 0));
		fWindow->Unlock();
		int wrong = 0;
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < image.width; x++) {
				uint8 index = image.bits[y * image.width + x];
				HostColor expected = index == HOST_TRANSPARENT_8_BIT ? panel : screen.ColorForIndex(index);
				// Set to 255 so the comparison with the read pixel does not depend on the map's
				// alpha.
				expected.alpha = 255;
				HostColor shown = fWindow->PixelAt(int32(origin.x) + x, int32(origin.y) + y);
				// Every wrong pixel is counted but only the first three are reported, keeping the
				// output short; the final check still fails on any.
				if (shown != expected && wrong++ < 3)
					ADD_FAILURE() << "pixel " << x << "," << y << " is " << Rgb(shown) << ", not " << Rgb(expected);
			}
		}
		EXPECT_EQ(wrong, 0);
	}
	static std::string Rgb(HostColor c)
	{
		return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
	}
	template<typename Call>
	void Locked(Call call)
	{
		fWindow->Lock();
		// Unlike the play button test's helper, the call takes no argument and captures what it
		// needs.
		call();
		fWindow->Unlock();
	}

	TransportRowWindow* fWindow { nullptr };
};

TEST_F(ShownImageTest, ThePlayButtonShowsTheImageOfEachState)
{
	PlayPauseButton* play = fWindow->fPlay;
	ExpectShows(play, "play");
	// From stopped, holding space shows what the release will do, pressed playing; the release
	// plays. The second press shows pressed paused and its release pauses.
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
	ExpectShows(play, "pressed playing");
	Post(KeyOf(HOST_KEY_UP, HOST_SPACE));
	ExpectShows(play, "playing");
	Post(KeyOf(HOST_KEY_DOWN, HOST_SPACE));
	ExpectShows(play, "pressed paused");
	Post(KeyOf(HOST_KEY_UP, HOST_SPACE));
	ExpectShows(play, "paused");
	// Disabled, the button shows the disabled play image even though it was paused.
	Locked([&] { play->SetEnabled(false); });
	ExpectShows(play, "disabled play");
	// Enabled again and stopped, it returns to the plain play image.
	Locked([&] { play->SetEnabled(true); play->SetStopped(); });
	ExpectShows(play, "play");
}

TEST_F(ShownImageTest, StopAndSkipButtonsShowNormalPressedAndDisabled)
{
	struct Case {
		TransportButton* button;
		int32 key;
		const char* normal;
		const char* pressed;
		const char* disabled;
	};
	const Case cases[] = {
		{ fWindow->fStop, '.', "stop", "pressed stop", "disabled stop" },
		{ fWindow->fBack, HOST_LEFT_ARROW, "back", "pressed skipping back", "disabled back" },
		{ fWindow->fForward, HOST_RIGHT_ARROW, "forward", "pressed skipping forward", "disabled forward" },
	};
	for (const Case& c : cases) {
		ExpectShows(c.button, c.normal);
		// A press at the button's centre shows the pressed image; for the skip buttons that is the
		// pressed skipping one.
		Post(MouseAt(HOST_MOUSE_DOWN, CentreOf(c.button), HOST_PRIMARY_MOUSE_BUTTON));
		ExpectShows(c.button, c.pressed);
		// Disabled while the mouse holds it: no image of its own, the disabled one stands in.
		Locked([&] { c.button->SetEnabled(false); });
		ExpectShows(c.button, c.disabled);
		// Released outside the button at (178, 38); the button stays disabled, so the disabled
		// image remains.
		Post(MouseAt(HOST_MOUSE_UP, HostPoint(178, 38), 0));
		ExpectShows(c.button, c.disabled);
		// Enabling again restores the normal image, so the next case starts from the plain look.
		Locked([&] { c.button->SetEnabled(true); });
		ExpectShows(c.button, c.normal);
	}
}

}  // namespace
