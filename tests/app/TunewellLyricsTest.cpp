// test-label: input
// Lyrics on the window's real callbacks and the engine's offline clock: the mark is a function
// of the song's time whatever way playback got there; the words track; lyric events; the
// song's own encoding; bad lyric input.

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TunewellWindow.h"
#include "engine/MidiByteWriter.h"
#include "host/interface/HostTextEncoding.h"
#include "lyrics/LyricView.h"
#include "support/KarFixture.h"
#include "support/OfflineWindowTest.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TextEvent;

namespace {

// A format 1 song of several tracks of meta-events (one tick is one millisecond, as in
// MakeSong); track 0 also holds the tempo and a note held to the end.
std::vector<uint8_t> MakeTracks(const std::vector<std::vector<TextEvent>>& tracks, uint32_t endMillisecond)
{
	std::vector<uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 };
	MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(tracks.size()), 2);  // track count
	MidiByteWriter::AppendBigEndian(file, 500, 2);                                    // ticks per quarter
	for (size_t index = 0; index < tracks.size(); index++) {
		std::vector<uint8_t> body;
		if (index == 0) {
			body.insert(body.end(), { 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 });  // tempo 500000
			body.insert(body.end(), { 0x00, 0xC0, 0x00, 0x00, 0x90, 60, 40 });     // piano, note on
		}
		uint32_t last = 0;
		for (const TextEvent& event : tracks[index]) {
			MidiByteWriter::AppendVariableLength(body, event.fMillisecond - last);
			body.push_back(0xFF);
			body.push_back(event.fMetaType);
			MidiByteWriter::AppendVariableLength(body, static_cast<uint32_t>(event.fText.size()));
			body.insert(body.end(), event.fText.begin(), event.fText.end());
			last = event.fMillisecond;
		}
		MidiByteWriter::AppendVariableLength(body, endMillisecond - last);
		if (index == 0)
			body.insert(body.end(), { 0x80, 60, 0, 0x00 });  // note off
		body.insert(body.end(), { 0xFF, 0x2F, 0x00 });       // end of track
		file.insert(file.end(), { 'M', 'T', 'r', 'k' });
		MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(body.size()), 4);
		file.insert(file.end(), body.begin(), body.end());
	}
	return file;
}

// No "@" header lines (the kind whose replay showed nothing), the first fragment at offset 0,
// repeated words, a fragment every 100 ms from 100 ms to 1.6 s; the song ends at 2 s.
std::vector<uint8_t> PlainSong()
{
	std::vector<TextEvent> events;
	const char* fragments[] { "Twin", "kle ", "twin", "kle ", "/lit", "tle ", "star", "/how ", "I ",
		"won", "der", "\\what ", "you ", "are", "/twin", "kle" };
	uint32_t time = 100;
	for (const char* fragment : fragments) {
		events.push_back({ time, fragment });
		time += 100;
	}
	return MakeSong(events, 2000);
}

// The UTF-8 text in the named encoding, as iconv writes it.
std::string Encode(const std::string& utf8, const char* encoding)
{
	iconv_t converter = iconv_open(encoding, "UTF-8");
	if (converter == reinterpret_cast<iconv_t>(-1))
		return {};
	std::string out(utf8.size() * 4, '\0');
	char* in = const_cast<char*>(utf8.data());
	size_t inLeft = utf8.size();
	char* to = out.data();
	size_t outLeft = out.size();
	size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
	iconv_close(converter);
	EXPECT_NE(result, static_cast<size_t>(-1)) << encoding;
	out.resize(out.size() - outLeft);
	return out;
}

struct Mark {
	int32 start;
	int32 end;
	bool operator==(const Mark&) const = default;
};

void PrintTo(const Mark& mark, std::ostream* out)
{
	*out << "[" << mark.start << ", " << mark.end << ")";
}

class TunewellLyricsTest : public OfflineWindowTest {
protected:


	// What the screen shows now: the range marked at the last Update, which must also be the
	// current fragment (nothing waits for an Update that would move the mark).
	Mark Shown()
	{
		EXPECT_TRUE(fWindow->Lock());
		LyricView* view = fWindow->Lyrics();
		Mark shown { view->ShownStart(), view->ShownEnd() };
		EXPECT_EQ(shown, (Mark { view->HighlightStart(), view->HighlightEnd() }));
		fWindow->Unlock();
		return shown;
	}

	// 10 ms of song; the position then, and what is shown there.
	std::pair<uint32, Mark> Step()
	{
		EXPECT_EQ(fWindow->Mixer()->AdvanceOffline(10000), kBAENoError);
		return { fWindow->Song()->GetMicrosecondPosition(), Shown() };
	}

	// Plays from the top to the end, recording what is shown at each step's time.
	std::map<uint32, Mark> StraightPlay()
	{
		std::map<uint32, Mark> shown;
		EXPECT_EQ(fWindow->StartPlaying(), 0);
		while (fWindow->Song()->IsPlaying()) {
			auto [time, mark] = Step();
			if (fWindow->Song()->IsPlaying())
				shown[time] = mark;
		}
		return shown;
	}

	// Plays `steps` steps, expecting at each what the straight play showed at that time.
	void ExpectAsStraight(const std::map<uint32, Mark>& straight, int steps, const char* what)
	{
		for (int i = 0; i < steps && fWindow->Song()->IsPlaying(); i++) {
			auto [time, mark] = Step();
			auto found = straight.find(time);
			if (found == straight.end() || !fWindow->Song()->IsPlaying())
				continue;
			EXPECT_EQ(mark, found->second) << what << " at " << time;
		}
	}

	// Dark pixels of a line of the lyric view, as the window shows it.
	int InkInLine(int32 line)
	{
		EXPECT_TRUE(fWindow->Lock());
		LyricView* view = fWindow->Lyrics();
		view->ScrollToOffset(view->OffsetAt(line));
		fWindow->UpdateIfNeeded();
		float height = 0;
		HostPoint top = view->PointAt(view->OffsetAt(line), &height);
		HostRect area = view->ConvertToWindow(HostRect(0, top.y, view->Bounds().right, top.y + height - 1));
		fWindow->Unlock();
		int ink = 0;
		for (int32 y = static_cast<int32>(area.top); y <= static_cast<int32>(area.bottom); y++) {
			for (int32 x = static_cast<int32>(area.left); x <= static_cast<int32>(area.right); x++) {
				HostColor pixel = fWindow->PixelAt(x, y);
				ink += pixel.red + pixel.green + pixel.blue < 3 * 128;
			}
		}
		return ink;
	}

	void Seek(uint32 time)
	{
		ASSERT_TRUE(fWindow->Lock());
		fWindow->SetCurrentPosition(time);
		fWindow->Unlock();
	}

};

TEST_F(TunewellLyricsTest, TheMarkIsAFunctionOfTheSongTimeAfterEveryKindOfSeek)
{
	TempFile file(PlainSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	const std::map<uint32, Mark> straight = StraightPlay();
	// The first fragment, at offset 0, is marked.
	EXPECT_EQ(straight.at(150000), (Mark { 0, 4 }));

	// Played again after its end, from the top.
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	ExpectAsStraight(straight, 250, "played again");

	// Restarted at an in-point, after the song finished there.
	ASSERT_TRUE(fWindow->Lock());
	fAccess->SetInPoint(700000);
	fWindow->Unlock();
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	ExpectAsStraight(straight, 20, "started at the in-point");

	// Skipped back and forward while playing.
	Seek(300000);
	ExpectAsStraight(straight, 15, "skipped back");
	Seek(1200000);
	ExpectAsStraight(straight, 15, "skipped forward");
	Seek(100000);
	ExpectAsStraight(straight, 5, "skipped back to the first fragment");

	// Scrubbed while paused: each position shows its fragment, and so does playing on.
	ASSERT_EQ(fWindow->Song()->Pause(), kBAENoError);
	for (uint32 time : { 900000u, 250000u, 1500000u, 650000u }) {
		Seek(time);
		auto found = straight.find(time);
		ASSERT_NE(found, straight.end());
		EXPECT_EQ(Shown(), found->second) << "scrubbed to " << time;
	}
	ASSERT_EQ(fWindow->Song()->Resume(), kBAENoError);
	ExpectAsStraight(straight, 100, "resumed after scrubbing");
}

TEST_F(TunewellLyricsTest, ASeekSettlesInOneUpdate)
{
	TempFile file(PlainSong());
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	int updates = 0;
	fWindow->Lyrics()->SetUpdateListener([&updates](int32, int32) { updates++; });
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	Step();
	updates = 0;
	// Forward over a dozen fragments while playing: the engine passes them on afterwards, and
	// the screen changes once.
	Seek(1350000);
	EXPECT_EQ(updates, 1);
	Step();
	Step();
	EXPECT_EQ(updates, 1);
	fWindow->Lyrics()->SetUpdateListener(nullptr);
}

TEST_F(TunewellLyricsTest, OnlyTheWordsTrackMakesLinesAndMovesTheMark)
{
	// Titles at time 0 in other tracks, one of them a whole song's text in one event, each
	// holding words that the sung fragments would otherwise be found in.
	const std::vector<std::vector<TextEvent>> tracks {
		{ { 0, "Twinkle by Nobody" }, { 0, "twinkle little star how I wonder" } },
		{ { 0, "@TTwinkle" }, { 100, "\\Twin" }, { 200, "kle " }, { 300, "twin" }, { 400, "kle" },
			{ 500, "/lit" }, { 600, "tle " }, { 700, "star" }, { 800, "/how " }, { 900, "I" },
			{ 1000, "/won" }, { 1100, "der" }, { 1200, "/what" } },
		{ { 0, "(c) twinkle" }, { 450, "kle" } },
	};
	TempFile file(MakeTracks(tracks, 1500));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(std::string(fWindow->Lyrics()->Text()), "Twinkle twinkle\nlittle star\nhow I\nwonder\nwhat");
	fWindow->Unlock();

	std::vector<Mark> marks;
	fWindow->Lyrics()->SetUpdateListener([&marks](int32 start, int32 end) { marks.push_back({ start, end }); });
	StraightPlay();
	fWindow->Lyrics()->SetUpdateListener(nullptr);
	const std::vector<Mark> expected { { 0, 0 }, { 0, 4 }, { 4, 8 }, { 8, 12 }, { 12, 15 }, { 16, 19 },
		{ 19, 23 }, { 23, 27 }, { 28, 32 }, { 32, 33 }, { 34, 37 }, { 37, 40 }, { 41, 45 } };
	EXPECT_EQ(marks, expected);
}

TEST_F(TunewellLyricsTest, LyricEventsShowWhereTextEventsShowNothing)
{
	// Syllables as lyric events: CR ends a line, LF a paragraph; one title text event.
	const std::vector<TextEvent> events { { 0, "Twinkle", 0x01 }, { 100, "Twin", 0x05 }, { 200, "kle\r", 0x05 },
		{ 300, "lit", 0x05 }, { 400, "tle\n", 0x05 }, { 500, "How ", 0x05 }, { 600, "I\r\n", 0x05 },
		{ 700, "won", 0x05 }, { 800, "der\r", 0x05 }, { 900, "\rwhat", 0x05 } };
	TempFile file(MakeSong(events, 1500));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(std::string(fWindow->Lyrics()->Text()), "Twinkle\nlittle\n\nHow I\n\nwonder\nwhat");
	fWindow->Unlock();

	std::vector<Mark> marks;
	fWindow->Lyrics()->SetUpdateListener([&marks](int32 start, int32 end) { marks.push_back({ start, end }); });
	StraightPlay();
	// Played again: the same marks.
	StraightPlay();
	fWindow->Lyrics()->SetUpdateListener(nullptr);
	const std::vector<Mark> once { { 0, 0 }, { 0, 4 }, { 4, 7 }, { 8, 11 }, { 11, 14 }, { 16, 20 }, { 20, 21 },
		{ 23, 26 }, { 26, 29 }, { 30, 34 } };
	std::vector<Mark> twice = once;
	twice.insert(twice.end(), once.begin(), once.end());
	EXPECT_EQ(marks, twice);
}

// Lyric lines in each encoding, as their authors' tools wrote them: the encoding is found, the
// text keeps its bytes, and the view draws the characters (pixels of a line against the same
// line drawn from UTF-8 in a view of its own).
TEST_F(TunewellLyricsTest, EachSongIsShownInItsOwnEncoding)
{
	struct Case {
		uint8 encoding;
		std::vector<std::string> utf8Lines;
	};
	const std::vector<Case> cases {
		{ HOST_TIS_620, { "ความรักของฉันยังคงอยู่", "ในหัวใจของเธอตลอดไป", "ฉันจะรอเธออยู่ตรงนี้", "ไม่ว่าจะนานสักเท่าไหร่", "คืนนี้ดาวสวยเหลือเกิน" } },
		{ HOST_WINDOWS_1251, { "Ой, то не вечер, то не вечер", "Мне малым-мало спалось", "Ох, да во сне привиделось",
			"Мне во сне привиделось", "Будто конь мой вороной" } },
		{ HOST_SHIFT_JIS, { "きらきらひかる おそらのほしよ", "まばたきしては みんなをみてる", "きらきらひかる おそらのほしよ",
			"みんなのうたが とどくといいな", "ゆうやけこやけで ひがくれて" } },
		{ HOST_GBK, { "一闪一闪亮晶晶", "满天都是小星星", "挂在天上放光明", "好像许多小眼睛", "我们的祖国是花园" } },
		{ HOST_BIG5, { "一閃一閃亮晶晶", "滿天都是小星星", "掛在天上放光明", "好像許多小眼睛", "我們的祖國是花園" } },
		{ HOST_EUC_KR, { "반짝반짝 작은 별", "아름답게 비치네", "동쪽 하늘에서도", "서쪽 하늘에서도", "우리 모두 함께 노래해요" } },
		{ HOST_UNICODE_UTF8, { "Ça c'est l'été à la plage", "où les enfants jouent déjà", "les châteaux de sable",
			"s'élèvent près de l'eau", "et le soleil brûle" } },
	};
	for (const Case& test : cases) {
		const char* name = HostTextEncoding::Name(test.encoding);
		SCOPED_TRACE(name);
		std::vector<TextEvent> events { { 0, "@KMIDI KARAOKE FILE" } };
		uint32_t time = 100;
		std::string expectedText;
		for (size_t i = 0; i < test.utf8Lines.size(); i++) {
			std::string bytes = test.utf8Lines[i];
			if (test.encoding != HOST_UNICODE_UTF8)
				bytes = Encode(bytes, name);
			events.push_back({ time += 100, "/" + bytes });
			expectedText += bytes + (i + 1 < test.utf8Lines.size() ? "\n" : "");
		}
		TempFile file(MakeSong(events, time + 1000));
		ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
		ASSERT_TRUE(fWindow->Lock());
		LyricView* view = fWindow->Lyrics();
		EXPECT_EQ(view->Encoding(), test.encoding) << HostTextEncoding::Name(view->Encoding());
		EXPECT_EQ(std::string(view->Text()), expectedText);
		HostFont font;
		view->GetFontAndColor(1, &font);
		EXPECT_EQ(font.Encoding(), test.encoding);
		// The first line drawn from the song's bytes has the width of the same line from UTF-8.
		HostFont utf8 = font;
		utf8.SetEncoding(HOST_UNICODE_UTF8);
		EXPECT_EQ(view->LineWidth(0), utf8.StringWidth(test.utf8Lines[0].c_str()));
		fWindow->Unlock();
		EXPECT_GT(InkInLine(0), 40) << "glyphs drawn";
	}
}

}  // namespace

namespace {

TEST_F(TunewellLyricsTest, HugeLyricEventsAreWrappedNotDropped)
{
	std::string huge(65536, 'x');
	huge[1000] = '\r';  // a line break inside it too
	const std::vector<TextEvent> events { { 0, "Title", 0x01 }, { 100, "/la", 0x05 }, { 200, huge, 0x05 },
		{ 300, "/end", 0x05 } };
	TempFile file(MakeSong(events, 1000));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	LyricView* view = fWindow->Lyrics();
	const std::string text(view->Text());
	EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 65535);
	for (int32 line = 0; line < view->CountLines(); line++)
		EXPECT_LE(view->OffsetAt(line + 1) - view->OffsetAt(line), 255) << "line " << line;
	fWindow->Unlock();

	ASSERT_EQ(fWindow->StartPlaying(), 0);
	for (int i = 0; i < 25; i++)
		Step();
	const Mark mark = Shown();
	EXPECT_EQ(text.substr(static_cast<size_t>(mark.start), 3), "xxx");
	EXPECT_GE(mark.end - mark.start, 65535);
}

TEST_F(TunewellLyricsTest, ManyFragmentsAndManySeeksStayCheap)
{
	// 100,000 one-byte fragments, a line every 200, a millisecond apart.
	std::vector<TextEvent> events;
	for (uint32_t i = 0; i < 100000; i++)
		events.push_back({ i + 1, (i % 200 == 0 ? "/" : "") + std::string(1, static_cast<char>('a' + i % 26)) });
	TempFile file(MakeSong(events, 100100));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	const int32 textLength = fWindow->Lyrics()->TextLength();
	fWindow->Unlock();
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	Step();
	Seek(100000000);
	Step();
	EXPECT_EQ(Shown(), (Mark { textLength - 1, textLength }));
	Seek(0);
	EXPECT_EQ(Shown(), (Mark { 0, 0 }));

	// To the very end and to 0 a thousand times, playing and paused.
	TempFile plain(PlainSong());
	ASSERT_EQ(fWindow->Loadsong(plain.Path()), 0);
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	const uint32 length = fWindow->Song()->GetMicrosecondLength();
	ASSERT_TRUE(fWindow->Lock());
	const Mark last { fWindow->Lyrics()->TextLength() - 3, fWindow->Lyrics()->TextLength() };  // "kle"
	fWindow->Unlock();
	for (int i = 0; i < 1000; i++) {
		if (i == 500) {
			ASSERT_EQ(fWindow->Song()->Pause(), kBAENoError);
		}
		Seek(length);
		EXPECT_EQ(Shown(), last);
		Seek(0);
		EXPECT_EQ(Shown(), (Mark { 0, 0 }));
		if (i < 500)
			Step();
	}
}

TEST_F(TunewellLyricsTest, TextInNoEncodingOrInSeveralShowsAndPlays)
{
	const std::vector<std::string> invalid { "/\xff\xfe\x80\x81", "\xfd\xfc", "/\x80\xff\xff", "\xfe", "/\x81", "/\xff\xff",
		"/\xa0\xff", "/\xfe" };
	// Shift-JIS, UTF-8, TIS-620 and Latin-1 lines in one song.
	const std::vector<std::string> mixed { "/\x82\xa0\x82\xa2\x82\xa4", "/\xc3\xa9t\xc3\xa9", "/\xca\xc7\xd1\xca\xb4\xd5",
		"/caf\xe9", "/\x82\xa0", "/na\xefve", "/\xe2\x82" };
	for (const auto& texts : { invalid, mixed }) {
		std::vector<TextEvent> events;
		uint32_t time = 100;
		for (const std::string& text : texts)
			events.push_back({ time += 100, text });
		TempFile file(MakeSong(events, time + 500));
		ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_TRUE(HostTextEncoding::IsKnown(fWindow->Lyrics()->Encoding()));
		fWindow->Lyrics()->Invalidate();
		fWindow->UpdateIfNeeded();
		fWindow->Unlock();
		std::vector<Mark> marks;
		fWindow->Lyrics()->SetUpdateListener([&marks](int32 start, int32 end) { marks.push_back({ start, end }); });
		StraightPlay();
		fWindow->Lyrics()->SetUpdateListener(nullptr);
		EXPECT_EQ(marks.size(), texts.size() + 1);
	}
}

TEST_F(TunewellLyricsTest, AWordsTrackOfOneSlashIsStillTheWordsTrack)
{
	const std::vector<std::vector<TextEvent>> tracks {
		{ { 0, "Title" } },
		{ { 50, "/x" } },
		{ { 100, "/one" }, { 200, "/two" }, { 300, "/three" }, { 400, "/four" }, { 500, "/five" } },
	};
	TempFile file(MakeTracks(tracks, 1000));
	ASSERT_EQ(fWindow->Loadsong(file.Path()), 0);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(std::string(fWindow->Lyrics()->Text()), "\nNo Lyric");
	fWindow->Unlock();
	ASSERT_EQ(fWindow->StartPlaying(), 0);
	StraightPlay();
	EXPECT_EQ(Shown(), (Mark { 0, 0 }));
}

}  // namespace
