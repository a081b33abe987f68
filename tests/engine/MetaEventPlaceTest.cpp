// The place of the meta-event being delivered: the same number and time whether it comes in the
// pre-scan, in play, or passed over by a seek; nothing outside the callback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "support/EngineSongFixture.h"

using namespace fixture;

namespace {

struct Seen {
	std::string text;
	int32_t number;
	uint32_t microseconds;
	bool operator==(const Seen&) const = default;
};

struct Listener {
	BAEMidiSong* song { nullptr };
	std::vector<Seen> seen;
	static void Meta(void* reference, BAEMetaType type, void* text, int32_t length)
	{
		auto* self = static_cast<Listener*>(reference);
		BAEMetaEventPlace place;
		if (type != kBAEMetaText || !self->song->GetCurrentMetaEvent(&place))
			return;
		EXPECT_EQ(place.track, 0);
		self->seen.push_back({ std::string(static_cast<const char*>(text), size_t(length)), place.number,
			place.microseconds });
	}
};

TEST(MetaEventPlace, SameNumbersAndTimesInPreScanPlayAndSeeks)
{
	const std::string path = WriteSong("places", { Meta(0, 3, "Track"), Program(0, 0, 0), NoteOn(0, 0, 60),
		Meta(100, 1, "a"), Meta(200, 1, "b"), Meta(200, 1, "c"), Meta(300, 1, "d"), NoteOff(900, 0, 60) });
	OfflineMixer mixer;
	ASSERT_EQ(mixer.fOpenResult, kBAENoError);
	ASSERT_EQ(mixer.fMixer.SetOfflineMode(true), kBAENoError);
	BAEMidiSong song(&mixer.fMixer);
	ASSERT_EQ(song.LoadSongPath(path.c_str()), kBAENoError);
	Listener listener { &song, {} };
	song.SetMetaEventCallback(&Listener::Meta, &listener);
	const std::vector<Seen> all { { "a", 1, 100000 }, { "b", 2, 200000 }, { "c", 3, 200000 },
		{ "d", 4, 300000 } };

	// The pre-scan: paused, sought to the end.
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_EQ(song.Pause(), kBAENoError);
	ASSERT_EQ(song.SetMicrosecondPosition(song.GetMicrosecondLength()), kBAENoError);
	EXPECT_EQ(listener.seen, all);
	ASSERT_EQ(song.Stop(), kBAENoError);

	// Played, with a forward seek over "a".."c" after 50 ms: they come late but keep their places.
	listener.seen.clear();
	ASSERT_EQ(song.Start(), kBAENoError);
	ASSERT_EQ(mixer.fMixer.AdvanceOffline(50000), kBAENoError);
	ASSERT_EQ(song.SetMicrosecondPosition(250000), kBAENoError);
	for (int i = 0; i < 40 && song.IsPlaying(); i++)
		ASSERT_EQ(mixer.fMixer.AdvanceOffline(10000), kBAENoError);
	EXPECT_EQ(listener.seen, all);

	BAEMetaEventPlace place;
	EXPECT_FALSE(song.GetCurrentMetaEvent(&place));
	EXPECT_EQ(place.number, -1);
	EXPECT_FALSE(song.GetCurrentMetaEvent(nullptr));
}

}  // namespace
