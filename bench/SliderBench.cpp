// The position slider as the player window drives it, on the headless display: one update from
// the engine's time callback (SetValueFor + UpdateTime + the redraw of what they invalidated)
// against its budget of 100 µs, a full redraw of the slider against 300 µs, and a drag of the
// position thumb: how many redraws its burst of pointer moves leaves pending (at most 1).
// The drawing runs on the benchmark's own thread (UpdateIfNeeded with the window locked), so the
// ratios take that thread's CPU time: on a shared machine the wall time mostly measures waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <ctime>

#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostWindow.h"
#include "sliders/TMultiThumbMediaSlider.h"
#include "bench/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Seconds;
using bench::ThreadSeconds;

constexpr double kUpdateBudget = 100e-6;
constexpr double kFullRedrawBudget = 300e-6;

HostMessage* Scrub(int32 phase)
{
	auto* message = new HostMessage('srub');
	message->AddInt32("parameter", phase);
	return message;
}

// The player window's panel and slider: 284 wide, the slider inset by 4, range 0...1000.
struct SliderWindow {
	SliderWindow()
	{
		window = new HostWindow(HostRect(100, 100, 384, 340), "bench", HOST_TITLED_WINDOW_LOOK,
			HOST_NORMAL_WINDOW_FEEL, 0);
		auto* panel = new HostView(HostRect(0, 150, 284, 240), "panel", HOST_FOLLOW_ALL_SIDES,
			HOST_WILL_DRAW);
		panel->SetViewColor(216, 216, 216);
		window->AddChild(panel);
		slider = new TMultiThumbMediaSlider(window, HostRect(4, 10, 280, 80), "slider", "Position",
			0, 1000, HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS);
		panel->AddChild(slider);
		slider->AddThumbs(0, 0, 1000, Scrub(0), Scrub(1), Scrub(2), nullptr, nullptr,
			new HostMessage('ptin'), nullptr, nullptr, new HostMessage('pout'));
		slider->SetLabelPlacement(kLabelInside);
		window->Show();
		window->PostAndWait(HostMessage('nop_'));
	}
	~SliderWindow() { window->Quit(); }

	HostWindow* window;
	TMultiThumbMediaSlider* slider;
};

// Runs `work` under the window's lock once per iteration and reports its wall and thread CPU
// time per iteration as NAME_wall_us and NAME_cpu_us, and the CPU time's ratio to `budget`.
template <typename Work>
void MeasureLocked(benchmark::State& state, SliderWindow& fixture, const char* name, double budget,
	Work work)
{
	Clock::duration spent {};
	int64 iterations = 0;
	double cpu = 0;
	for (auto _ : state) {
		double cpuStart = ThreadSeconds();
		auto start = Clock::now();
		fixture.window->Lock();
		work();
		fixture.window->UpdateIfNeeded();
		fixture.window->Unlock();
		spent += Clock::now() - start;
		cpu += ThreadSeconds() - cpuStart;
		iterations++;
	}
	double each = Seconds(spent) / std::max<int64>(iterations, 1);
	double eachCpu = cpu / std::max<int64>(iterations, 1);
	state.counters[std::string(name) + "_wall_us"] = each * 1e6;
	state.counters[std::string(name) + "_cpu_us"] = eachCpu * 1e6;
	state.counters["ratio_to_budget"] = eachCpu / budget;
}

void BM_TimeCallbackUpdate(benchmark::State& state)
{
	SliderWindow fixture;
	int32 value = 0;
	MeasureLocked(state, fixture, "update", kUpdateBudget, [&] {
		value = (value + 1) % 1001;
		fixture.slider->SetValueFor(value, 0, true, true);
		fixture.slider->UpdateTime(static_cast<int64>(value) * 240000, 0);
	});
}
BENCHMARK(BM_TimeCallbackUpdate)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state)
{
	SliderWindow fixture;
	MeasureLocked(state, fixture, "redraw", kFullRedrawBudget, [&] { fixture.slider->Invalidate(); });
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// A press on the position thumb and 100 moves posted as fast as they come, then the release.
void BM_DragPendingRedraws(benchmark::State& state)
{
	SliderWindow fixture;
	fixture.window->Lock();
	HostPoint thumb = fixture.slider->ConvertToWindow(fixture.slider->ThumbAt(0)->Location());
	fixture.window->Unlock();
	auto mouse = [](uint32 what, HostPoint where, uint32 buttons) {
		HostMessage message(what);
		message.AddPoint("where", where);
		message.AddInt32("buttons", static_cast<int32>(buttons));
		message.AddInt32("modifiers", 0);
		return message;
	};
	int32 most = 0;
	for (auto _ : state) {
		fixture.window->PostAndWait(mouse(HOST_MOUSE_DOWN, HostPoint(thumb.x, thumb.y + 8), 1));
		for (int i = 0; i < 100; i++) {
			fixture.window->PostInput(mouse(HOST_MOUSE_MOVED,
				HostPoint(thumb.x + (i * 7) % 260, thumb.y + 8), 1));
			most = std::max(most, fixture.window->PendingRedraws());
		}
		fixture.window->PostAndWait(mouse(HOST_MOUSE_UP, HostPoint(thumb.x, thumb.y + 8), 0));
	}
	state.counters["most_pending_redraws"] = most;
	state.counters["ratio_to_limit"] = most / 1.0;
}
BENCHMARK(BM_DragPendingRedraws)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
