// Transport buttons: drawing a button in each of its states once its image is built (budget
// 20 µs), and the repeat thread's period as the window sees it (budget: each interval within
// 5 ms of 0.1 s, no drift over 100 repeats). Each reports its figure as a ratio of its budget.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "host/kernel/HostKernel.h"
#include "transport/PlayPauseButton.h"
#include "transport/TransportButton.h"
#include "transport/TransportButtonBitmaps.h"

namespace {

constexpr double kDrawBudget = 20.0;        // microseconds
constexpr double kPeriodTolerance = 5000.0;  // microseconds
constexpr bigtime_t kPeriod = 100000;

// Records when each 'frwd' reaches the window.
class TimingWindow : public HostWindow {
public:
	TimingWindow()
		:
		HostWindow(HostRect(0, 0, 199, 39), "bench", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what != 'frwd') {
			HostWindow::MessageReceived(message);
			return;
		}
		std::lock_guard lock(fLock);
		fTimes.push_back(system_time());
	}
	std::vector<bigtime_t> Times()
	{
		std::lock_guard lock(fLock);
		return fTimes;
	}

private:
	std::mutex fLock;
	std::vector<bigtime_t> fTimes;
};

PlayPauseButton* NewPlayButton()
{
	return new PlayPauseButton(HostRect(80, 6, 80 + kPlayButtonSize.x, 6 + kPlayButtonSize.y),
		"bt:play", kPlayButtonBitmapBits, kPressedPlayButtonBitmapBits,
		kDisabledPlayButtonBitmapBits, kPlayingPlayButtonBitmapBits,
		kPressedPlayingPlayButtonBitmapBits, kPausedPlayButtonBitmapBits,
		kPressedPausedPlayButtonBitmapBits, new HostMessage('play'), HOST_SPACE, 0,
		HOST_FOLLOW_LEFT_TOP);
}

// Redraws the play button through the window's paint pass, in the state the argument names:
// 0 stopped, 1 playing, 2 paused, 3 pressed playing, 4 pressed paused, 5 disabled.
void BM_DrawPlayButton(benchmark::State& state)
{
	auto* window = new TimingWindow;
	PlayPauseButton* button = NewPlayButton();
	window->AddChild(button);
	window->Show();
	window->PostAndWait(HostMessage('nop_'));
	window->Lock();
	switch (state.range(0)) {
		case 1: button->SetPlaying(); break;
		case 2: button->SetPaused(); break;
		case 3: button->ShortcutKeyDown(); break;
		case 4: button->SetPlaying(); button->ShortcutKeyDown(); break;
		case 5: button->SetEnabled(false); break;
		default: break;
	}
	button->Invalidate();
	window->UpdateIfNeeded();  // builds the image
	double total = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		button->Invalidate();
		window->UpdateIfNeeded();
		total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
	}
	window->Unlock();
	double mean = total / double(state.iterations());
	state.counters["us"] = mean;
	state.counters["of_budget"] = mean / kDrawBudget;
	window->Quit();
}
BENCHMARK(BM_DrawPlayButton)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Holds a skip button for 100 repeats with the host's real clock and threads.
void BM_RepeatPeriod(benchmark::State& state)
{
	for (auto _ : state) {
		auto* window = new TimingWindow;
		auto* button = new TransportButton(HostRect(130, 6, 130 + kSkipButtonSize.x, 6 + kSkipButtonSize.y),
			"bt:forward", kSkipForwardBitmapBits, kPressedSkippingSkipForwardBitmapBits,
			kDisabledSkipForwardBitmapBits, nullptr, nullptr, new HostMessage('frwd'), nullptr, kPeriod,
			HOST_RIGHT_ARROW, 0, HOST_FOLLOW_LEFT_TOP);
		window->AddChild(button);
		window->Show();
		window->PostAndWait(HostMessage('nop_'));
		window->Lock();
		const bigtime_t pressed = system_time();
		button->ShortcutKeyDown();
		window->Unlock();
		while (window->Times().size() < 101)
			snooze(20000);
		window->Lock();
		button->ShortcutKeyUp();
		window->Unlock();
		std::vector<bigtime_t> times = window->Times();
		window->Quit();

		double worst = std::abs(double(times[0] - pressed - 500000));
		for (size_t i = 1; i < 101; i++)
			worst = std::max(worst, std::abs(double(times[i] - times[i - 1] - kPeriod)));
		// Drift: where the hundredth repeat lands against where it is due.
		double drift = double(times[100] - times[0]) - 100.0 * kPeriod;
		state.counters["worst_interval_error_us"] = worst;
		state.counters["of_budget"] = worst / kPeriodTolerance;
		state.counters["drift_over_100_us"] = drift;
		state.counters["drift_of_budget"] = std::abs(drift) / kPeriodTolerance;
	}
}
BENCHMARK(BM_RepeatPeriod)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
