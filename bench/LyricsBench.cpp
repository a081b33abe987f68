// Lyrics in the song's own script, each figure next to its budget or a peer from the same run
// (the ratios are of the benchmark thread's CPU time):
// - Loadsong of a 50 KB karaoke file, encoding detection and shaping included, in Latin-1
//   (drawn from the glyph table), Thai (TIS-620) and Japanese (Shift-JIS); budget 5 ms;
// - a seek across most of the song that brings the mark there, one Update and its repaint,
//   against Karaoke + Update of one fragment;
// - shaping one lyric line for drawing (Thai, Japanese, UTF-8 Latin), budget 50 µs, against
//   measuring a Latin-1 line from the glyph table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <iconv.h>
#include <string>
#include <vector>

#include "app/TunewellWindow.h"
#include "host/interface/HostFont.h"
#include "lyrics/LyricView.h"
#include "tests/app/support/KarFixture.h"
#include "bench/BenchWindow.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TextEvent;
using bench::BenchWindow;

namespace {

std::string Encode(const std::string& utf8, const char* encoding)
{
	iconv_t converter = iconv_open(encoding, "UTF-8");
	std::string out(utf8.size() * 4, '\0');
	char* in = const_cast<char*>(utf8.data());
	size_t inLeft = utf8.size();
	char* to = out.data();
	size_t outLeft = out.size();
	iconv(converter, &in, &inLeft, &to, &outLeft);
	iconv_close(converter);
	out.resize(out.size() - outLeft);
	return out;
}

// About 50 KB of karaoke text events: verses of six lines of seven syllables.
std::vector<uint8_t> KaraokeFile(const std::vector<std::string>& syllables)
{
	std::vector<TextEvent> events { { 0, "@KMIDI KARAOKE FILE" }, { 0, "@TBenchmark song" } };
	uint32_t time = 1;
	size_t bytes = 0;
	for (int line = 0; bytes < 50000; line++) {
		for (size_t syllable = 0; syllable < syllables.size(); syllable++) {
			std::string text = syllables[syllable];
			if (syllable == 0)
				text.insert(text.begin(), line % 6 == 0 ? '\\' : '/');
			bytes += text.size() + 5;  // delta, status, type, length
			events.push_back({ time, text });
			time += 50;
		}
	}
	return MakeSong(events, time + 1000);
}

std::vector<std::string> Syllables(const char* script)
{
	const std::string which = script;
	if (which == "thai")
		return { Encode("ความ", "TIS-620"), Encode("รัก ", "TIS-620"), Encode("ของ", "TIS-620"),
			Encode("ฉัน ", "TIS-620"), Encode("ยัง", "TIS-620"), Encode("คง ", "TIS-620"), Encode("อยู่", "TIS-620") };
	if (which == "japanese")
		return { Encode("きら", "SHIFT_JIS"), Encode("きら ", "SHIFT_JIS"), Encode("ひか", "SHIFT_JIS"),
			Encode("る ", "SHIFT_JIS"), Encode("お", "SHIFT_JIS"), Encode("そらの", "SHIFT_JIS"), Encode("ほしよ", "SHIFT_JIS") };
	return { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," };
}

// The calling thread's CPU time: the ratios are of the work itself, which on these shared,
// overloaded machines wall-clock time hides under other processes' load.
struct ThreadClock {
	using time_point = double;
	static double now()
	{
		timespec spec {};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
		return static_cast<double>(spec.tv_sec) * 1e9 + static_cast<double>(spec.tv_nsec);
	}
};

double Each(double start, benchmark::State& state)
{
	return (ThreadClock::now() - start) / static_cast<double>(state.iterations());
}

void BM_LoadsongInScript(benchmark::State& state, const char* script)
{
	const std::vector<uint8_t> bytes = KaraokeFile(Syllables(script));
	TempFile file(bytes);
	BenchWindow bench;
	bench.window->Loadsong(file.Path());  // the bank and the encoding's table are ready from here on
	const double start = ThreadClock::now();
	for (auto _ : state)
		benchmark::DoNotOptimize(bench.window->Loadsong(file.Path()));
	state.counters["vs_5ms_budget"] = Each(start, state) / 5e6;
	state.counters["file_bytes"] = static_cast<double>(bytes.size());
	bench.window->Lock();
	state.counters["encoding"] = bench.window->Lyrics()->Encoding();
	bench.window->Unlock();
}
BENCHMARK_CAPTURE(BM_LoadsongInScript, latin1, "latin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadsongInScript, thai, "thai")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadsongInScript, japanese, "japanese")->Unit(benchmark::kMillisecond);

double gFragmentNanoseconds = 0;

// The peer: one fragment found, marked and repainted, in a playing song.
void BM_FragmentUpdate(benchmark::State& state)
{
	TempFile file(KaraokeFile(Syllables("latin")));
	BenchWindow bench;
	bench.window->Loadsong(file.Path());
	LyricView* view = bench.window->Lyrics();
	const std::vector<std::string> syllables = Syllables("latin");
	size_t index = 0;
	const double start = ThreadClock::now();
	for (auto _ : state) {
		if (++index % 1000 == 0)
			view->Karaoke("@");
		view->Karaoke(syllables[index % syllables.size()].c_str());
		view->Update();
		bench.window->Lock();
		bench.window->UpdateIfNeeded();
		bench.window->Unlock();
	}
	gFragmentNanoseconds = Each(start, state);
}
BENCHMARK(BM_FragmentUpdate)->Unit(benchmark::kMicrosecond);

// A playing song sought back and forth across most of its length: the mark lands in one Update.
void BM_SeekSettles(benchmark::State& state)
{
	TempFile file(KaraokeFile(Syllables("latin")));
	BenchWindow bench;
	bench.window->Loadsong(file.Path());
	bench.window->StartPlaying();
	const uint32 length = bench.window->Song()->GetMicrosecondLength();
	bool far = false;
	const double start = ThreadClock::now();
	for (auto _ : state) {
		far = !far;
		bench.window->Lock();
		bench.window->SetCurrentPosition(far ? length - length / 20 : length / 20);
		bench.window->UpdateIfNeeded();
		bench.window->Unlock();
	}
	state.counters["vs_one_fragment"] = gFragmentNanoseconds > 0 ? Each(start, state) / gFragmentNanoseconds : 0;
}
BENCHMARK(BM_SeekSettles)->Unit(benchmark::kMicrosecond);

double gTableNanoseconds = 0;

void BM_MeasureLatin1Line(benchmark::State& state)
{
	HostFont font(HostFontFamily::kPlain, LyricView::kFontSize);
	font.SetEncoding(HOST_ISO_8859_1);
	const std::string line = "Twinkle twinkle little star, how I wonder";
	const double start = ThreadClock::now();
	for (auto _ : state)
		benchmark::DoNotOptimize(font.StringWidth(line.data(), static_cast<int32>(line.size())));
	gTableNanoseconds = Each(start, state);
}
BENCHMARK(BM_MeasureLatin1Line);

void BM_ShapeLine(benchmark::State& state, const char* script)
{
	const std::string which = script;
	HostFont font(HostFontFamily::kPlain, LyricView::kFontSize);
	std::string line;
	if (which == "thai") {
		font.SetEncoding(HOST_TIS_620);
		line = Encode("ความรักของฉันยังคงอยู่ในหัวใจของเธอตลอดไป", "TIS-620");
	} else if (which == "japanese") {
		font.SetEncoding(HOST_SHIFT_JIS);
		line = Encode("きらきらひかる おそらのほしよ まばたきしては", "SHIFT_JIS");
	} else {
		font.SetEncoding(HOST_UNICODE_UTF8);
		line = "Ça c'est l'été à la plage où les enfants jouent";
	}
	HostShapedText shaped;
	font.Shape(line.data(), static_cast<int32>(line.size()), &shaped);  // glyphs rendered once
	const double start = ThreadClock::now();
	for (auto _ : state) {
		font.Shape(line.data(), static_cast<int32>(line.size()), &shaped);
		benchmark::DoNotOptimize(shaped.advance);
	}
	const double each = Each(start, state);
	state.counters["vs_50us_budget"] = each / 50000.0;
	state.counters["vs_latin1_table"] = gTableNanoseconds > 0 ? each / gTableNanoseconds : 0;
	state.counters["glyphs"] = static_cast<double>(shaped.glyphs.size());
}
BENCHMARK_CAPTURE(BM_ShapeLine, thai, "thai")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShapeLine, japanese, "japanese")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShapeLine, utf8_latin, "latin")->Unit(benchmark::kMicrosecond);

}  // namespace
