// One window with every slider look side by side, written as a PNG for a person to look at
// (sliders.png in the test's working folder, or in $TUNEWELL_SNAPSHOT_DIR), and checked where
// the colour map decides what the fixed images look like: dark outlines, a shaded round thumb,
// green and grey bars.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostScreen.h"
#include "sliders/KnobSwitch.h"
#include "sliders/TMultiThumbMediaSlider.h"
#include "sliders/TVolumeSlider.h"
#include "support/SliderTestSupport.h"

namespace {

using slider_test::RecordingWindow;

HostColor Colour(uint8 index)
{
	return HostScreen().ColorForIndex(index);
}

int Brightness(HostColor color)
{
	return (color.red + color.green + color.blue) / 3;
}

bool IsGreen(HostColor color)
{
	return color.green > color.red + 20 && color.green > color.blue + 20;
}

TEST(SliderScreenshotTest, EverySliderLookThroughTheColourMap)
{
	auto* window = new RecordingWindow(HostRect(100, 100, 339, 249));
	HostView* panel = window->Panel();
	auto add = [&](float top, bool enabled, int32 in, int32 position, int32 out) {
		auto* slider = new TMultiThumbMediaSlider(window, HostRect(4, top, 235, top + 20), "slider",
			"Position", 0, 1000, HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW);
		slider->AddThumbs(position, in, out, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
			nullptr, nullptr, nullptr);
		slider->SetLabelPlacement(kLabelInside);
		slider->UpdateTime(3723456789LL, 0);
		slider->SetEnabled(enabled);
		panel->AddChild(slider);
		return slider;
	};
	add(4, true, 200, 450, 800);
	TMultiThumbMediaSlider* dragged = add(28, true, 0, 900, 1000);
	add(52, false, 0, 0, 1000);
	auto addVolume = [&](float left, float top, int32 value, bool enabled) {
		auto* volume = new TVolumeSlider(HostRect(left, top, left + 110, top + 15), nullptr, 0, 131072,
			TVolumeSlider::NewVolumeWidget(), HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		volume->SetValue(value);
		volume->SetEnabled(enabled);
		panel->AddChild(volume);
		return volume;
	};
	TVolumeSlider* volume = addVolume(4, 80, 90000, true);
	addVolume(120, 80, 40000, false);
	addVolume(4, 100, 0, true);
	addVolume(120, 100, 131072, true);
	KnobSwitch* knobs[3];
	for (int i = 0; i < 3; i++) {
		knobs[i] = new KnobSwitch(HostRect(8 + 24 * i, 124, 8 + 24 * i + 15, 144), "knob",
			HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW);
		panel->AddChild(knobs[i]);
	}
	window->Show();
	window->Settle();
	// The second slider shows the tracking read-out of an in-point being dragged, the third
	// knob is down, the second half-way (pressed).
	window->Lock();
	float in = dragged->ThumbAt(1)->Location().x;
	window->Unlock();
	window->Press(dragged, HostPoint(in - 4, 8));
	window->Move(dragged, HostPoint(in + 40, 8));
	window->Lock();
	knobs[2]->SetValue(1);
	window->Unlock();
	window->Press(knobs[1], HostPoint(7, 10));
	window->Settle();

	const char* folder = std::getenv("TUNEWELL_SNAPSHOT_DIR");
	std::string path = std::string(folder != nullptr ? folder : ".") + "/sliders.png";
	EXPECT_EQ(window->WriteSnapshot(path.c_str()), HOST_OK);

	// The volume bar's ends continue the green and grey parts, and the thumb is lit from the
	// top left with a dark rim at the bottom right.
	EXPECT_TRUE(IsGreen(Colour(0x68)));
	EXPECT_TRUE(IsGreen(Colour(0x8f)));
	EXPECT_TRUE(IsGreen(Colour(0xb6)));
	EXPECT_LT(Brightness(Colour(0x8f)), Brightness(Colour(0x68)));  // the shading is darker
	EXPECT_EQ(slider_test::Rgb(Colour(0x68)), "171,221,161");       // the bar's own green
	EXPECT_EQ(slider_test::Rgb(Colour(0x13)), "152,152,152");       // the grey end ~ (153, 153, 153)
	EXPECT_GT(Brightness(Colour(0x3f)), Brightness(Colour(0x1d)));  // highlight over the face
	EXPECT_LT(Brightness(Colour(0x0e)), Brightness(Colour(0x1d)) - 80);  // dark lower rim
	EXPECT_LT(Brightness(Colour(0x00)), 10);                         // the marker's outline
	EXPECT_LT(Brightness(Colour(0x0c)), Brightness(Colour(0x1b)));   // tabs' dark flat edge
	// On the screen: the volume thumb's white highlight, its face, and its dark lower rim.
	window->Lock();
	HostRect thumb = volume->ThumbFrame().OffsetByCopy(volume->Frame().LeftTop());
	window->Unlock();
	EXPECT_EQ(slider_test::Rgb(window->PixelAt(int32(thumb.left) + 5, int32(thumb.top))), "255,255,255");
	EXPECT_EQ(slider_test::Rgb(window->PixelAt(int32(thumb.left) + 5, int32(thumb.top) + 10)), "112,112,112");
	window->Quit();
}

} // namespace
