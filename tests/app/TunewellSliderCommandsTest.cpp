// The window's sliders driven by the mouse through the window's real event path: the in- and
// out-point thumbs set the window's loop, the position thumb of a stopped song (released, or
// pushed along by the loop's ends) sets where the next start begins, and the volume slider sets
// the song's volume.
#include <gtest/gtest.h>

#include <memory>

#include "app/TunewellWindow.h"
#include "host/interface/HostInterfaceDefs.h"
#include "support/KarFixture.h"
#include "support/OfflineWindowTest.h"
#include "support/TunewellWindowTestAccess.h"

namespace {

class TunewellSliderCommandsTest : public OfflineWindowTest {
protected:
	void SetUp() override
	{
		OfflineWindowTest::SetUp();
		ASSERT_EQ(fWindow->Loadsong(fFile.Path()), 0);
	}

	// Press at a point of the view, move to another, release there.
	void Drag(HostView* view, HostPoint from, HostPoint to)
	{
		fWindow->Lock();
		HostPoint a = view->ConvertToWindow(from);
		HostPoint b = view->ConvertToWindow(to);
		fWindow->Unlock();
		auto mouse = [this](uint32 what, HostPoint where, uint32 buttons) {
			HostMessage message(what);
			message.AddPoint("where", where);
			message.AddInt32("buttons", static_cast<int32>(buttons));
			message.AddInt32("modifiers", 0);
			ASSERT_EQ(fWindow->PostAndWait(message), HOST_OK);
		};
		mouse(HOST_MOUSE_DOWN, a, HOST_PRIMARY_MOUSE_BUTTON);
		mouse(HOST_MOUSE_MOVED, b, HOST_PRIMARY_MOUSE_BUTTON);
		mouse(HOST_MOUSE_UP, b, 0);
		ASSERT_EQ(fWindow->PostAndWait(HostMessage('nop_')), HOST_OK);
	}

	float ThumbX(int32 index)
	{
		fWindow->Lock();
		float x = fAccess->PositionSlider()->ThumbAt(index)->Location().x;
		fWindow->Unlock();
		return x;
	}

	// A 2-second song with a text event; the window's range is 0...1000 thousandths of it.
	karfixture::TempFile fFile { karfixture::MakeSong({ { 100, "la" } }, 2000) };
};

TEST_F(TunewellSliderCommandsTest, TheThumbsSetTheLoopAndTheStartingPoint)
{
	TMultiThumbMediaSlider* slider = fAccess->PositionSlider();
	uint32 length = fAccess->Length();
	ASSERT_GT(length, 0u);
	// The in-point tab lies left of its location, beyond the position marker that covers 4
	// pixels either side of the same place; the out-point tab right of its location.
	Drag(slider, HostPoint(ThumbX(1) - 6, 8), HostPoint(ThumbX(1) + 60, 8));
	Drag(slider, HostPoint(ThumbX(2) + 4, 8), HostPoint(ThumbX(2) - 40, 8));
	fWindow->Lock();
	int32 in = slider->ValueFor(1);
	int32 out = slider->ValueFor(2);
	int32 position = slider->ValueFor(0);
	EXPECT_GT(in, 0);
	EXPECT_LT(out, 1000);
	// The in-point pushed the position along; each thumb's time is what the window holds.
	EXPECT_EQ(position, in);
	EXPECT_EQ(fAccess->InPoint(), static_cast<uint32>(in / 1000.0 * length));
	EXPECT_EQ(fAccess->OutPoint(), static_cast<uint32>(out / 1000.0 * length));
	EXPECT_EQ(slider->TimeFor(1), fAccess->InPoint());
	EXPECT_EQ(slider->TimeFor(2), fAccess->OutPoint());
	fWindow->Unlock();

	// A stopped song keeps the released position as the place its next start begins.
	Drag(slider, HostPoint(ThumbX(0), 8), HostPoint(ThumbX(0) + 20, 8));
	fWindow->Lock();
	int32 released = slider->ValueFor(0);
	EXPECT_GT(released, in);
	EXPECT_EQ(fAccess->Position(), static_cast<uint32>(released / 1000.0 * length));
	EXPECT_EQ(slider->TimeFor(0), fAccess->Position());
	fWindow->Unlock();
}

// The position thumb pushed along by the in-point or the out-point is where the song stands:
// a stopped song starts there (each time it is started from the in-point), a paused one
// resumes there.
TEST_F(TunewellSliderCommandsTest, APushedPositionThumbIsWhereTheSongStartsAndResumes)
{
	TMultiThumbMediaSlider* slider = fAccess->PositionSlider();
	auto post = [this](uint32 what) {
		ASSERT_EQ(fWindow->PostAndWait(HostMessage(what)), HOST_OK);
	};
	auto advance = [this](bigtime_t time) {
		for (bigtime_t played = 0; played < time; played += 10000)
			ASSERT_EQ(fWindow->Mixer()->AdvanceOffline(10000), kBAENoError);
	};
	auto expectStartedAtTheInPoint = [this]() {
		uint32 at = fWindow->Song()->GetMicrosecondPosition();
		EXPECT_GE(at, fAccess->InPoint());
		EXPECT_LT(at, fAccess->InPoint() + 20000);
	};

	// Stopped: the in-point drags the position along, and the window's position follows.
	Drag(slider, HostPoint(ThumbX(1) - 6, 8), HostPoint(ThumbX(1) + 60, 8));
	fWindow->Lock();
	ASSERT_GT(fAccess->InPoint(), 0u);
	EXPECT_EQ(fAccess->Position(), fAccess->InPoint());
	EXPECT_EQ(slider->TimeFor(0), fAccess->Position());
	fWindow->Unlock();
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	expectStartedAtTheInPoint();
	advance(100000);
	post('stop');
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	expectStartedAtTheInPoint();

	// Paused before the in-point's new place: the push moves the song, which resumes there.
	advance(100000);
	post('play');
	ASSERT_TRUE(fWindow->Song()->IsPaused());
	uint32 pausedAt = fWindow->Song()->GetMicrosecondPosition();
	Drag(slider, HostPoint(ThumbX(1) - 6, 8), HostPoint(ThumbX(1) + 60, 8));
	ASSERT_GT(fAccess->InPoint(), pausedAt);
	post('play');
	ASSERT_FALSE(fWindow->Song()->IsPaused());
	expectStartedAtTheInPoint();
	fWindow->Lock();
	EXPECT_EQ(slider->TimeFor(0), fAccess->InPoint());
	fWindow->Unlock();
	post('stop');

	// Stopped again, the out-point pushing a position it passes back to itself.
	Drag(slider, HostPoint(ThumbX(0), 8), HostPoint(ThumbX(0) + 20, 8));
	uint32 released = fAccess->Position();
	ASSERT_GT(released, fAccess->InPoint());
	Drag(slider, HostPoint(ThumbX(2) + 4, 8), HostPoint(ThumbX(0) - 6, 8));
	fWindow->Lock();
	EXPECT_LT(fAccess->OutPoint(), released);
	EXPECT_GT(fAccess->OutPoint(), fAccess->InPoint());
	EXPECT_EQ(fAccess->Position(), fAccess->OutPoint());
	EXPECT_EQ(slider->TimeFor(0), fAccess->Position());
	fWindow->Unlock();

	// On past the in-point: the pushed in-point is the window's too. The tab is taken beyond
	// the position marker that now covers 4 pixels either side of it.
	Drag(slider, HostPoint(ThumbX(2) + 6, 8), HostPoint(ThumbX(1) - 20, 8));
	fWindow->Lock();
	EXPECT_EQ(slider->ValueFor(1), slider->ValueFor(2));
	EXPECT_EQ(fAccess->InPoint(), fAccess->OutPoint());
	EXPECT_EQ(fAccess->Position(), fAccess->InPoint());
	EXPECT_EQ(slider->TimeFor(1), fAccess->InPoint());
	EXPECT_EQ(slider->TimeFor(0), fAccess->Position());
	fWindow->Unlock();
}

TEST_F(TunewellSliderCommandsTest, TheVolumeSliderSetsTheSongsVolume)
{
	TVolumeSlider* volume = fAccess->VolumeSlider();
	fWindow->Lock();
	HostPoint thumb = volume->ThumbPosition();
	fWindow->Unlock();
	Drag(volume, HostPoint(thumb.x - 1, 7), HostPoint(-500, 7));
	fWindow->Lock();
	EXPECT_EQ(volume->Value(), 0);
	EXPECT_EQ(fWindow->Song()->SongVolume(), 0);
	fWindow->Unlock();
	Drag(volume, HostPoint(26, 7), HostPoint(500, 7));
	fWindow->Lock();
	EXPECT_EQ(volume->Value(), 131072);
	EXPECT_EQ(fWindow->Song()->SongVolume(), 131072);
	fWindow->Unlock();
}

} // namespace
