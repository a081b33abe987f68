// test-label: input
// The window's song loading on the headless display: the lyric collector and its rules, the
// controls' state after a load, a file that is not a song, the volume cap.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/TunewellWindow.h"
#include "host/support/HostEntryRef.h"
#include "lyrics/LyricView.h"
#include "support/KarFixture.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TextEvent;

namespace {

// The window is built as the player builds it, then put on the engine's offline clock so that
// nothing plays by itself.
class TunewellWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new TunewellWindow();
		// Offline mode is set before any song is loaded, so positions and play states read later
		// are those the window set and have not moved on.
		fWindow->Mixer()->SetOfflineMode(true);
		fAccess = std::make_unique<TunewellWindowTestAccess>(fWindow);
	}

	// The window is ended through Quit, not deleted; fAccess still holds its pointer afterwards
	// and must not be used past this point.
	void TearDown() override { fWindow->Quit(); }

	// Copies the lyric view's text under the window's lock, using its explicit length so that
	// bytes 0x80-0xFF come back unchanged; "<no lock>" makes a failed lock show up as a mismatched
	// expectation.
	std::string LyricText()
	{
		if (!fWindow->Lock())
			return "<no lock>";
		std::string text(fWindow->Lyrics()->Text(), static_cast<size_t>(fWindow->Lyrics()->TextLength()));
		fWindow->Unlock();
		return text;
	}

	// Text events one millisecond apart, then the end of the song a second later.
	static std::vector<uint8_t> SongOf(const std::vector<std::string>& texts)
	{
		std::vector<TextEvent> events;
		// Events start at 10 and step by one. For example, three texts land at 10, 11 and 12, time
		// ends at 13, and the song ends at 1013.
		uint32_t time = 10;
		for (const std::string& text : texts)
			events.push_back({ time++, text });
		return MakeSong(events, time + 1000);
	}

	TunewellWindow* fWindow { nullptr };
	std::unique_ptr<TunewellWindowTestAccess> fAccess;
};

struct CollectCase {
	const char* name;
	std::vector<std::string> texts;
	// The whole text the lyric view should hold after the load, compared byte for byte.
	std::string expected;
};

TEST_F(TunewellWindowTest, CollectsLyricLinesByTheKaraokeRules)
{
	// A line may hold up to 254 bytes. A fragment that would push it past that is dropped, but the
	// line break it opens still counts.
	const std::string longLine(254, 'x');
	const std::vector<CollectCase> cases {
		{ "karaoke markers and header lines",
			{ "@KMIDI KARAOKE FILE", "@TTitle", "\\Twin", "kle ", "twin", "kle", "/lit", "tle ",
				"star", "/How ", "I ", "won", "der", "\\Up ", "a", "bove", "/the ", "world" },
			// the header line is not inserted, nor are the newlines its closing would add
			"Twinkle twinkle\nlittle star\nHow I wonder\n\nUp above\nthe world" },
		{ "no header, the last line unclosed",
			{ "Hello ", "/World", "/Foo", "/Bar", "/Baz" },
			"Hello \nWorld\nFoo\nBar\nBaz" },
		{ "a line with @ in its middle is left out",
			{ "/a@b", "/one", "/two", "/three", "/four", "/five" },
			"\none\ntwo\nthree\nfour\nfive" },
		{ "a fragment making the line longer than 254 bytes is dropped",
			{ "/" + std::string(200, 'a'), std::string(60, 'b'), "c", "/" + longLine,
				"/" + longLine + "y", "/q", "/r", "/s" },
			"\n" + std::string(200, 'a') + "c\n" + longLine + "\n\nq\nr\ns" },
		{ "bytes 0x80-0xFF pass unchanged",
			{ "/caf\xe9 ", "\xff\x80", "/na\xefve", "/\xa0", "/x", "/y" },
			"\ncaf\xe9 \xff\x80\nna\xefve\n\xa0\nx\ny" },
	};
	// Every case loads into the same window, so exact equality also shows that each load replaces
	// the earlier song's lyrics rather than adding to them.
	for (const CollectCase& test : cases) {
		SCOPED_TRACE(test.name);
		TempFile file(SongOf(test.texts));
		ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
		EXPECT_EQ(LyricText(), test.expected);
	}
}

TEST_F(TunewellWindowTest, OtherMetaEventsAreNotLyrics)
{
	std::vector<TextEvent> events;
	uint32_t time = 0;
	for (const char* text : { "/one", "/two", "/three", "/four", "/five" })
		events.push_back({ ++time, text, 0x06 });  // markers
	events.push_back({ ++time, "/only", 0x01 });
	TempFile file(MakeSong(events, time + 100));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	EXPECT_EQ(LyricText(), "\nNo Lyric");
}

TEST_F(TunewellWindowTest, FourLinesOrFewerShowNoLyricInGrey)
{
	// The leading "/" opens an empty first line, so three texts make four lines. That is within
	// the limit, so the placeholder replaces them.
	TempFile file(SongOf({ "/one", "/two", "/three" }));  // "\none\ntwo\nthree": four lines
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	EXPECT_EQ(LyricText(), "\nNo Lyric");
	ASSERT_TRUE(fWindow->Lock());
	HostColor color {};
	// Offset 3 lies inside the placeholder text.
	fWindow->Lyrics()->GetFontAndColor(3, nullptr, &color);
	fWindow->Unlock();
	EXPECT_EQ(color.red, 200);
	EXPECT_EQ(color.green, 200);
	EXPECT_EQ(color.blue, 200);

	// The next song with lyrics is black again.
	TempFile lyrics(SongOf({ "/one", "/two", "/three", "/four", "/five" }));
	// A song with five lines is checked at the same offset, so the grey must not carry over from
	// the earlier load.
	ASSERT_EQ(fWindow->Loadsong(lyrics.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	fWindow->Lyrics()->GetFontAndColor(3, nullptr, &color);
	fWindow->Unlock();
	EXPECT_EQ(color.red, 0);
	EXPECT_EQ(color.green, 0);
	EXPECT_EQ(color.blue, 0);
}

TEST_F(TunewellWindowTest, ALoadSetsThumbsTitleAndReverbMark)
{
	TempFile file(SongOf({ "/one", "/two", "/three", "/four", "/five" }), "First Song.kar");
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);

	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(fWindow->Title(), "First Song.kar");
	EXPECT_STREQ(fAccess->SongPath(), file.Path());
	uint32 length = fWindow->Song()->GetMicrosecondLength();
	EXPECT_GT(length, 1000000u);
	EXPECT_EQ(fAccess->Length(), length);
	EXPECT_EQ(fAccess->OutPoint(), length);
	EXPECT_EQ(fAccess->InPoint(), 0u);
	EXPECT_EQ(fAccess->Position(), 0u);
	TMultiThumbMediaSlider* slider = fAccess->PositionSlider();
	// The first two thumbs sit at the start. The third, the out-point, sits at the slider's top
	// value of 1000, which maps back to the song's full length in microseconds.
	EXPECT_EQ(slider->ValueFor(0), 0);
	EXPECT_EQ(slider->ValueFor(1), 0);
	EXPECT_EQ(slider->ValueFor(2), 1000);
	EXPECT_EQ(slider->TimeFor(2), static_cast<int64>(length));
	EXPECT_TRUE(slider->IsEnabled());
	EXPECT_TRUE(fAccess->PlayButton()->IsEnabled());
	// The mark's index is the mixer's reverb type less one.
	EXPECT_EQ(fAccess->ReverbMark(), fWindow->Mixer()->GetReverbType() - 1);
	EXPECT_EQ(fAccess->VolumeSlider()->Value(), fWindow->Song()->SongVolume());
	fWindow->Unlock();
}

TEST_F(TunewellWindowTest, ANonSongDisablesTheControlsAndTheNextSongLoads)
{
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_FALSE(fAccess->PlayButton()->IsEnabled());  // nothing loaded yet
	fWindow->Unlock();

	TempFile good(SongOf({ "/one", "/two", "/three", "/four", "/five" }), "good.kar");
	ASSERT_EQ(fWindow->Loadsong(good.Path()), 0);
	std::string shown = LyricText();

	const std::vector<std::vector<uint8_t>> bad {
		{},                                                   // empty
		{ 'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g' }, // text
		{ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 1, 0xE0 }, // no tracks
	};
	for (const std::vector<uint8_t>& bytes : bad) {
		TempFile file(bytes, "bad.mid");
		// Each failed load returns -1 and disables all five controls. It leaves the title, the
		// path and the lyric text of the good song in place.
		EXPECT_EQ(fWindow->Loadsong(file.Path()), -1);
		ASSERT_TRUE(fWindow->Lock());
		for (HostControl* control : std::initializer_list<HostControl*> { fAccess->BackButton(),
				 fAccess->StopButton(), fAccess->PlayButton(), fAccess->ForwardButton(),
				 fAccess->PositionSlider() })
			EXPECT_FALSE(control->IsEnabled()) << control->Name();
		// What the window showed stays.
		EXPECT_STREQ(fWindow->Title(), "good.kar");
		EXPECT_STREQ(fAccess->SongPath(), good.Path());
		fWindow->Unlock();
		EXPECT_EQ(LyricText(), shown);
		// StartPlaying also fails, so the good song was unloaded even though the window still
		// shows it.
		EXPECT_EQ(fWindow->StartPlaying(), -1);  // no song is left loaded
	}
	EXPECT_EQ(fWindow->Loadsong("/nonexistent/song.mid"), -1);

	TempFile next(SongOf({ "/a", "/b", "/c", "/d", "/e" }), "next.kar");
	// A valid song after failures enables the controls again and retitles the window.
	ASSERT_EQ(fWindow->Loadsong(next.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_TRUE(fAccess->PlayButton()->IsEnabled());
	EXPECT_TRUE(fAccess->PositionSlider()->IsEnabled());
	EXPECT_STREQ(fWindow->Title(), "next.kar");
	fWindow->Unlock();
}

TEST_F(TunewellWindowTest, LoadsByEntryReference)
{
	TempFile file(SongOf({ "/one", "/two", "/three", "/four", "/five" }), "by ref.kar");
	HostEntryRef ref;
	ASSERT_EQ(HostEntryRef::FromPath(file.Path(), &ref), HOST_OK);
	EXPECT_EQ(fWindow->Loadsong(ref), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(fWindow->Title(), "by ref.kar");
	fWindow->Unlock();

	// A reference that does not resolve gives the entry's own status, and loads nothing.
	HostEntryRef missing(12345, 67890, "song.kar");  // no such folder
	status_t status = fWindow->Loadsong(missing);
	EXPECT_LT(status, 0);
	EXPECT_NE(status, -1);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(fWindow->Title(), "by ref.kar");
	fWindow->Unlock();
}

TEST_F(TunewellWindowTest, TheDemoSongShowsItsVersesWithoutHeaders)
{
	ASSERT_EQ(fWindow->Loadsong(TUNEWELL_SOURCE_DIR "/data/demo.kar"), 0);
	std::string text = LyricText();
	EXPECT_EQ(text.rfind("Twinkle twinkle little star,\nHow I wonder what you are!\n", 0), 0u);
	EXPECT_EQ(text.find('@'), std::string::npos);
	// Three verses, an empty line between them.
	size_t paragraphs = 0;
	// Each search restarts just past the last "\n\n" found, so two separators mean three verses.
	for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 2))
		paragraphs++;
	EXPECT_EQ(paragraphs, 2u);
	EXPECT_EQ(text.substr(text.size() - 26), "How I wonder what you are!");
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Lyrics()->CountLines(), 20);
	EXPECT_GT(fWindow->Song()->GetMicrosecondLength(), 60000000u);
	fWindow->Unlock();
}

// A song object whose volume the test chooses.
class LoudSong : public BAEMidiSong {
public:
	// Overrides SongVolume so the test can choose the value the window reads when it sets the
	// volume slider.
	LoudSong(BAEOutputMixer* mixer, int32_t volume) : BAEMidiSong(mixer), fVolume(volume) {}
	int32_t SongVolume() const override { return fVolume; }

private:
	int32_t fVolume;
};

TEST_F(TunewellWindowTest, VolumeAboveTheSliderRangeIsCapped)
{
	TempFile file(SongOf({ "/one", "/two", "/three", "/four", "/five" }));
	const std::vector<std::pair<int32_t, int32>> cases {
		{ 65536, 65536 }, { 131072, 131072 }, { 131073, 131072 }, { 400000, 131072 },
		{ -1, 131072 },  // compared unsigned
	};
	// Values up to 131072 are shown as they are, and anything above is capped. -1 compared as
	// unsigned is the largest value, so it is capped too.
	for (auto [volume, shown] : cases) {
		SCOPED_TRACE(volume);
		ASSERT_TRUE(fWindow->Lock());
		// The song is replaced before Loadsong, so the load reads the overridden volume.
		fAccess->ReplaceSong(std::make_unique<LoudSong>(fWindow->Mixer(), volume));
		fWindow->Unlock();
		ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fAccess->VolumeSlider()->Value(), shown);
		fWindow->Unlock();
	}
}

TEST_F(TunewellWindowTest, AMegabyteOfTextKeepsTheRules)
{
	// 8192 lines of 127 bytes, and one of 300 bytes that cannot be kept.
	std::vector<TextEvent> events;
	std::string line(126, 'w');
	uint32_t time = 1;
	for (int i = 0; i < 8192; i++)
		events.push_back({ time++, "/" + line });
	events.push_back({ time++, "/" + std::string(300, 'z') });
	events.push_back({ time++, "/last" });
	TempFile file(MakeSong(events, time + 10));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	std::string text = LyricText();
	// 8192 lines each add "\n" plus 126 bytes, 127 bytes each, for 1,040,384. The 300-byte line
	// adds only its "\n". "/last" adds 5 more, for 1,040,390 in all.
	EXPECT_EQ(text.size(), 1 + 8192 * 127 + 1 + 4u);
	EXPECT_EQ(text.find('z'), std::string::npos);
	// The dropped line leaves an empty line directly before "last".
	EXPECT_EQ(text.substr(text.size() - 6), "\n\nlast");
}

}  // namespace
