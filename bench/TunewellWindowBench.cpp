// The window's costs that a user feels, each next to a baseline measured in the same run:
// - Loadsong of a 50 KB karaoke file (engine load, lyric pre-scan, filling the lyric view)
//   against the engine's load of the same file alone;
// - the time callback when the slider value has not changed (no lock, no drawing) against a
//   plain call through a function pointer with one atomic store;
// - Karaoke + Update for one fragment, including the repaint of the changed rectangles, against
//   a full redraw of the lyric view;
// - MenusBeginning as the File menu opens: the recent-documents submenu rebuilt with 20 songs
//   from a recently-used.xbel of 1,000 entries shared with another application, against its
//   10 ms budget; unchanged since the last opening (/0), and changed before each (/1), as when
//   another application wrote it meanwhile, so it is read and parsed afresh.
// Targets: Loadsong under 5 ms; the unchanged time callback under 1 µs; Karaoke + Update under
// 200 µs; MenusBeginning under 10 ms. Each benchmark reports its time and, as counters, the
// ratio to its baseline or budget.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "app/Tunewell.h"
#include "app/TunewellWindow.h"
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "lyrics/LyricView.h"
#include "tests/app/support/KarFixture.h"
#include "tests/app/support/TunewellWindowTestAccess.h"
#include "bench/BenchWindow.h"
#include "bench/RecentDocuments.h"
#include "host/interface/HostMenu.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TextEvent;
using bench::BenchWindow;
using bench::SharedRecentDocuments;
using bench::SongFolder;

namespace {

// About 50 KB: 146 verses of six lines of seven syllables, as a .kar file carries them.
std::vector<uint8_t> KaraokeFile()
{
	static const char* kSyllables[] = { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," };
	std::vector<TextEvent> events;
	events.push_back({ 0, "@KMIDI KARAOKE FILE" });
	events.push_back({ 0, "@TBenchmark song" });
	uint32_t time = 1;
	for (int verse = 0; verse < 146; verse++) {
		for (int line = 0; line < 6; line++) {
			for (int syllable = 0; syllable < 7; syllable++) {
				std::string text = kSyllables[syllable];
				if (syllable == 0)
					text.insert(text.begin(), line == 0 ? '\\' : '/');
				events.push_back({ time, text });
				time += 50;
			}
		}
	}
	return MakeSong(events, time + 1000);
}

double gEngineLoadNanoseconds = 0;
double gPlainCallNanoseconds = 0;
double gFullRedrawNanoseconds = 0;

void BM_EngineLoadOnly(benchmark::State& state)
{
	TempFile file(KaraokeFile());
	BAEOutputMixer mixer;
	mixer.SetOfflineMode(true);
	mixer.Open(TunewellWindow::kDefaultBankPath);
	BAEMidiSong song(&mixer);
	song.LoadSongPath(file.Path());
	song.Start();  // waits for the bank once
	song.Stop();
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		benchmark::DoNotOptimize(song.LoadSongPath(file.Path()));
	gEngineLoadNanoseconds = std::chrono::duration<double, std::nano>(
		std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
	state.counters["file_bytes"] = static_cast<double>(KaraokeFile().size());
}
BENCHMARK(BM_EngineLoadOnly)->Unit(benchmark::kMillisecond);

void BM_Loadsong(benchmark::State& state)
{
	TempFile file(KaraokeFile());
	BenchWindow bench;
	bench.window->Loadsong(file.Path());  // the bank is ready from here on
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		benchmark::DoNotOptimize(bench.window->Loadsong(file.Path()));
	double each = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
		.count() / static_cast<double>(state.iterations());
	state.counters["vs_engine_load"] = gEngineLoadNanoseconds > 0 ? each / gEngineLoadNanoseconds : 0;
	state.counters["vs_5ms_budget"] = each / 5e6;
	bench.window->Lock();
	state.counters["lyric_lines"] = bench.window->Lyrics()->CountLines();
	bench.window->Unlock();
}
BENCHMARK(BM_Loadsong)->Unit(benchmark::kMillisecond);

std::atomic<uint32> gSink { 0 };
void PlainCallback(void* reference, uint32_t position, int32_t)
{
	static_cast<std::atomic<uint32>*>(reference)->store(position, std::memory_order_relaxed);
}

void BM_PlainCallback(benchmark::State& state)
{
	BAETimeCallbackPtr callback = PlainCallback;
	benchmark::DoNotOptimize(callback);
	uint32 position = 0;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		callback(&gSink, position++ & 0xff, 0);
	gPlainCallNanoseconds = std::chrono::duration<double, std::nano>(
		std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainCallback);

// Positions within one thousandth of the song: the slider value stays, so no lock is taken.
void BM_TimeCallbackUnchanged(benchmark::State& state)
{
	TempFile file(KaraokeFile());
	BenchWindow bench;
	bench.window->Loadsong(file.Path());
	BAETimeCallbackPtr callback = TunewellWindow::_PlayingTimeCbf;
	benchmark::DoNotOptimize(callback);
	uint32 length = bench.window->Song()->GetMicrosecondLength();
	uint32 base = length / 2;
	callback(bench.window, base, 0);  // shows that value once
	uint32 step = 0;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		callback(bench.window, base + (step++ & 0xff), 0);
	double each = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
		.count() / static_cast<double>(state.iterations());
	state.counters["vs_plain_call"] = gPlainCallNanoseconds > 0 ? each / gPlainCallNanoseconds : 0;
	state.counters["vs_1us_budget"] = each / 1000.0;
}
BENCHMARK(BM_TimeCallbackUnchanged);

// A lyric view as the window holds it, filled with the 50 KB song's text.
struct LyricBench {
	LyricBench() : file(KaraokeFile())
	{
		bench.window->Loadsong(file.Path());
		view = bench.window->Lyrics();
		bench.window->UpdateIfNeeded();
	}
	TempFile file;
	BenchWindow bench;
	LyricView* view { nullptr };
};

void BM_FullLyricRedraw(benchmark::State& state)
{
	LyricBench lyrics;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		lyrics.bench.window->Lock();
		lyrics.view->Invalidate();
		lyrics.bench.window->UpdateIfNeeded();
		lyrics.bench.window->Unlock();
	}
	gFullRedrawNanoseconds = std::chrono::duration<double, std::nano>(
		std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullLyricRedraw)->Unit(benchmark::kMicrosecond);

// One fragment after another through the song, each found, marked, scrolled to and repainted.
void BM_KaraokeUpdate(benchmark::State& state)
{
	static const char* kFragments[] = { "\\Twin", "kle ", "twin", "kle ", "lit", "tle ", "star,",
		"/Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," };
	LyricBench lyrics;
	size_t index = 0;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		const char* fragment = kFragments[index++ % std::size(kFragments)];
		if (index % 1000 == 0)
			lyrics.view->Karaoke("@");  // back to the top now and then
		lyrics.view->Karaoke(fragment);
		lyrics.view->Update();
		lyrics.bench.window->Lock();
		lyrics.bench.window->UpdateIfNeeded();
		lyrics.bench.window->Unlock();
	}
	double each = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
		.count() / static_cast<double>(state.iterations());
	state.counters["vs_full_redraw"] = gFullRedrawNanoseconds > 0 ? each / gFullRedrawNanoseconds : 0;
	state.counters["vs_200us_budget"] = each / 200000.0;
}
BENCHMARK(BM_KaraokeUpdate)->Unit(benchmark::kMicrosecond);

void BM_MenusBeginning(benchmark::State& state)
{
	SongFolder folder(1000);
	SharedRecentDocuments recent(folder, 1000, Tunewell::kSignature);
	BenchWindow bench;
	HostMenu* openMenu = TunewellWindowTestAccess(bench.window).RecentDocumentsMenu();
	const bool changed = state.range(0) != 0;
	double total = 0;
	for (auto _ : state) {
		if (changed)
			recent.Touch();
		bench.window->Lock();
		auto start = std::chrono::steady_clock::now();
		bench.window->MenusBeginning();
		total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		const int32 items = openMenu->CountItems();
		bench.window->Unlock();
		if (items != 20)
			state.SkipWithError("expected 20 recent documents in the submenu");
	}
	state.counters["vs_10ms_budget"] = total / static_cast<double>(state.iterations()) / 0.010;
}
BENCHMARK(BM_MenusBeginning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
