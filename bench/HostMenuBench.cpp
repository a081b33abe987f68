// How long a menu takes to open: from the request (a click on its title, here the call the
// click makes) until its pop-up window is shown and has drawn and handed over its first frame.
// The budget is one frame at 60 Hz, 16 ms; "ratio_to_budget" below 1 is within it. Measured for
// a File menu the size of the player's and for a menu of 500 items (which shows what fits the
// screen and scrolls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudget = 16e-3;

void BM_MenuOpens(benchmark::State& state)
{
	const int items = static_cast<int>(state.range(0));
	auto* window = new HostWindow(HostRect(100, 100, 383, 339), "bench", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	auto* bar = new HostMenuBar(window->Bounds(), "menubar");
	auto* file = new HostMenu("File");
	auto* recent = new HostMenu("Open…");
	file->AddItem(new HostMenuItem(recent, new HostMessage('OPEN')));
	for (int i = 1; i < items; i++) {
		std::string label = i % 5 == 0 ? "" : "Song number " + std::to_string(i);
		if (label.empty())
			file->AddSeparatorItem();
		else
			file->AddItem(new HostMenuItem(label.c_str(), new HostMessage('item'), i < 10 ? char('0' + i) : 0));
	}
	bar->AddItem(file);
	window->AddChild(bar);
	window->Show();
	window->PostAndWait(HostMessage('nop_'));

	HostMessage escape(HOST_KEY_DOWN);
	escape.AddInt32("raw_char", HOST_ESCAPE);
	escape.AddInt32("modifiers", 0);
	double total = 0;
	int64 rounds = 0;
	for (auto _ : state) {
		const Clock::time_point start = Clock::now();
		window->Lock();
		bar->StartMenuBar(0);
		HostWindow* shown = file->Window();
		window->Unlock();
		// Returns once the pop-up has handled everything so far and presented its frame.
		if (shown == nullptr || shown->PostAndWait(HostMessage('nop_')) != HOST_OK) {
			state.SkipWithError("the menu did not open");
			break;
		}
		const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
		state.SetIterationTime(seconds);
		total += seconds;
		rounds++;
		window->PostAndWait(escape);
	}
	if (rounds > 0) {
		state.counters["open_ms"] = total / double(rounds) * 1e3;
		state.counters["ratio_to_budget"] = total / double(rounds) / kBudget;
	}
	window->Quit();
}
BENCHMARK(BM_MenuOpens)->Arg(7)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
