// Transport buttons: drawing the play, stop and forward buttons in each of their looks once
// the image is built (budget 20 µs), and the repeat thread's period as the window sees it
// (budget: each interval within 5 ms of 0.1 s, no drift over 100 repeats). Each reports its
// figure as a ratio of its budget. The repeat's intervals are set beside a plain thread that
// sleeps to the same deadlines (BM_PlainSleepPeriod), measured in the same run: on a virtual
// machine the host's scheduling alone can wake a sleeper tens of milliseconds late, and the
// baseline shows how much of an interval's error is that.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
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
constexpr bigtime_t kRepeatDeadline = 60000000;  // 600 periods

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

// A clock the benchmark sets by hand, to reach the blink's dark phase without waiting 0.6 s.
class SetClock : public ButtonTiming {
public:
	bigtime_t Now() override { return fNow.load(); }
	std::atomic<bigtime_t> fNow { 0 };
};

enum ButtonKind { kPlay, kStop, kForward };

TransportButton* NewButton(ButtonKind kind)
{
	switch (kind) {
		case kPlay:
			return new PlayPauseButton(HostRect(80, 6, 80 + kPlayButtonSize.x, 6 + kPlayButtonSize.y),
				"bt:play", kPlayButtonBitmapBits, kPressedPlayButtonBitmapBits,
				kDisabledPlayButtonBitmapBits, kPlayingPlayButtonBitmapBits,
				kPressedPlayingPlayButtonBitmapBits, kPausedPlayButtonBitmapBits,
				kPressedPausedPlayButtonBitmapBits, new HostMessage('play'), HOST_SPACE, 0,
				HOST_FOLLOW_LEFT_TOP);
		case kStop:
			return new TransportButton(HostRect(46, 6, 46 + kStopButtonSize.x, 6 + kStopButtonSize.y),
				"bt:stop", kStopButtonBitmapBits, kPressedStopButtonBitmapBits,
				kDisabledStopButtonBitmapBits, new HostMessage('stop'), nullptr, nullptr, nullptr, 0,
				'.', 0, HOST_FOLLOW_LEFT_TOP);
		case kForward:
			return new TransportButton(HostRect(130, 6, 130 + kSkipButtonSize.x, 6 + kSkipButtonSize.y),
				"bt:forward", kSkipForwardBitmapBits, kPressedSkippingSkipForwardBitmapBits,
				kDisabledSkipForwardBitmapBits, nullptr, nullptr, new HostMessage('frwd'), nullptr,
				kPeriod, HOST_RIGHT_ARROW, 0, HOST_FOLLOW_LEFT_TOP);
	}
	return nullptr;
}

PlayPauseButton* Play(TransportButton* button)
{
	return static_cast<PlayPauseButton*>(button);
}

// Every look a button of the row can show; each setup runs with the window locked.
struct DrawCase {
	const char* name;
	ButtonKind kind;
	void (*setup)(TransportButton* button, SetClock* clock);
};

const DrawCase kDrawCases[] = {
	{ "play stopped", kPlay, [](TransportButton*, SetClock*) {} },
	{ "play playing", kPlay, [](TransportButton* b, SetClock*) { Play(b)->SetPlaying(); } },
	{ "play paused", kPlay, [](TransportButton* b, SetClock*) { Play(b)->SetPaused(); } },
	{ "play paused, dark phase", kPlay,
		[](TransportButton* b, SetClock* clock) {
			Play(b)->SetPaused();
			clock->fNow.store(600000);
			Play(b)->SetPaused();
		} },
	{ "play pressed", kPlay, [](TransportButton* b, SetClock*) { b->SetValue(1); } },
	{ "play pressed playing", kPlay, [](TransportButton* b, SetClock*) { b->ShortcutKeyDown(); } },
	{ "play pressed paused", kPlay,
		[](TransportButton* b, SetClock*) {
			Play(b)->SetPlaying();
			b->ShortcutKeyDown();
		} },
	{ "play disabled", kPlay, [](TransportButton* b, SetClock*) { b->SetEnabled(false); } },
	{ "play disabled while pressed", kPlay,
		[](TransportButton* b, SetClock*) {
			b->SetValue(1);
			b->SetEnabled(false);
		} },
	{ "stop normal", kStop, [](TransportButton*, SetClock*) {} },
	{ "stop pressed", kStop, [](TransportButton* b, SetClock*) { b->SetValue(1); } },
	{ "stop disabled", kStop, [](TransportButton* b, SetClock*) { b->SetEnabled(false); } },
	{ "forward normal", kForward, [](TransportButton*, SetClock*) {} },
	{ "forward pressed", kForward, [](TransportButton* b, SetClock*) { b->SetValue(1); } },
	{ "forward disabled", kForward, [](TransportButton* b, SetClock*) { b->SetEnabled(false); } },
	{ "forward disabled while pressed", kForward,
		[](TransportButton* b, SetClock*) {
			b->SetValue(1);
			b->SetEnabled(false);
		} },
};
constexpr int kDrawCaseCount = sizeof(kDrawCases) / sizeof(kDrawCases[0]);

// Redraws one button through the window's paint pass in the look the argument's case names.
void BM_DrawButton(benchmark::State& state)
{
	const DrawCase& drawCase = kDrawCases[state.range(0)];
	state.SetLabel(drawCase.name);
	auto* window = new TimingWindow;
	TransportButton* button = NewButton(drawCase.kind);
	auto clock = std::make_shared<SetClock>();
	button->SetTiming(clock);
	window->AddChild(button);
	window->Show();
	window->PostAndWait(HostMessage('nop_'));
	window->Lock();
	drawCase.setup(button, clock.get());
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
BENCHMARK(BM_DrawButton)->DenseRange(0, kDrawCaseCount - 1)->Unit(benchmark::kMicrosecond);

// Each interval's distance from the period (microseconds): the worst, the median and the 95th
// percentile, as ratios of the 5 ms tolerance, and the drift over the 100 intervals.
void ReportIntervals(benchmark::State& state, std::vector<double> errors, double drift)
{
	std::sort(errors.begin(), errors.end());
	const double worst = errors.back();
	const double median = errors[errors.size() / 2];
	const double p95 = errors[errors.size() * 95 / 100];
	state.counters["worst_interval_error_us"] = worst;
	state.counters["of_budget"] = worst / kPeriodTolerance;
	state.counters["median_of_budget"] = median / kPeriodTolerance;
	state.counters["p95_of_budget"] = p95 / kPeriodTolerance;
	state.counters["drift_over_100_us"] = drift;
	state.counters["drift_of_budget"] = std::abs(drift) / kPeriodTolerance;
}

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
		// A repeat that stalls fails the benchmark rather than hanging it.
		const bigtime_t deadline = system_time() + kRepeatDeadline;
		while (window->Times().size() < 101 && system_time() < deadline)
			snooze(20000);
		window->Lock();
		button->ShortcutKeyUp();
		window->Unlock();
		std::vector<bigtime_t> times = window->Times();
		window->Quit();
		if (times.size() < 101) {
			state.SkipWithError("fewer than 101 repeats within 60 s");
			break;
		}

		std::vector<double> errors { std::abs(double(times[0] - pressed - 500000)) };
		for (size_t i = 1; i < 101; i++)
			errors.push_back(std::abs(double(times[i] - times[i - 1] - kPeriod)));
		// Drift: where the hundredth repeat lands against where it is due.
		ReportIntervals(state, errors, double(times[100] - times[0]) - 100.0 * kPeriod);
	}
}
BENCHMARK(BM_RepeatPeriod)->Iterations(1)->Unit(benchmark::kSecond);

// The baseline: a plain thread sleeping to absolute deadlines 0.1 s apart, 100 times.
void BM_PlainSleepPeriod(benchmark::State& state)
{
	for (auto _ : state) {
		std::vector<bigtime_t> times;
		std::thread sleeper([&] {
			const bigtime_t start = system_time();
			for (int i = 0; i <= 100; i++) {
				const bigtime_t due = start + 500000 + i * kPeriod;
				snooze(std::max<bigtime_t>(0, due - system_time()));
				times.push_back(system_time());
			}
		});
		sleeper.join();
		std::vector<double> errors;
		for (size_t i = 1; i < times.size(); i++)
			errors.push_back(std::abs(double(times[i] - times[i - 1] - kPeriod)));
		ReportIntervals(state, errors, double(times[100] - times[0]) - 100.0 * kPeriod);
	}
}
BENCHMARK(BM_PlainSleepPeriod)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
