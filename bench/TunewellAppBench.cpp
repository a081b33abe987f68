// The player as a user starts it and changes its bank, against the budgets a user feels:
// - `tunewell demo.kar` to the window's first frame handed to the display (budget 150 ms) and
//   to the first note sounding (budget 400 ms), with the large default bank loading in the
//   background; the application, its window and the engine are made anew each time;
// - a bank change from the Bank menu (the small bank to FluidR3 GM) back to playing, that is
//   until the song's clock moves on from where it stood (budget 1.5 s).
// Each reports its time and, as a counter, the ratio to its budget (below 1 is within it).
// With $DISPLAY set the window goes on that display (run under xvfb-run for a real frame);
// without, on the headless display.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <ctime>
#include <unistd.h>

#include "app/Tunewell.h"
#include "app/TunewellWindow.h"
#include "host/app/HostAppDefs.h"
#include "host/display/HostSdlDisplay.h"
#include "host/kernel/HostKernel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFirstFrameBudgetMs = 150;
constexpr double kFirstSoundBudgetMs = 400;
constexpr double kBankChangeBudgetMs = 1500;

double MillisecondsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Once per process: the display, and a recently-used list of the benchmark's own (the program
// records every song it opens there).
void InstallDisplayOnce()
{
	static const bool installed = [] {
		char folder[] = "/tmp/tunewell-benchXXXXXX";
		if (mkdtemp(folder) != nullptr)
			setenv("XDG_DATA_HOME", folder, 1);
		const char* display = std::getenv("DISPLAY");
		return display != nullptr && *display != '\0' && HostSdlDisplay::InstallIfAvailable() != nullptr;
	}();
	(void)installed;
}

// Polls `done` (with the window locked) every millisecond for up to 20 s; false on time-out.
template <typename Done>
bool WaitFor(Tunewell& application, Done done)
{
	for (int polls = 0; polls < 20000; polls++) {
		TunewellWindow* window = application.Window();
		if (window != nullptr && window->Lock()) {
			const bool finished = done(window);
			window->Unlock();
			if (finished)
				return true;
		}
		snooze(1000);
	}
	return false;
}

std::string DemoSong()
{
	return std::string(TUNEWELL_SOURCE_DIR) + "/data/demo.kar";
}

// Runs `tunewell demo.kar` as a new application, its display loop on this (the main) thread;
// `watch` runs meanwhile on a thread of its own and the application quits when it returns.
template <typename Watch>
void RunDemo(Watch watch)
{
	const std::string song = DemoSong();
	Tunewell application;
	std::thread watcher([&] {
		watch(application);
		application.PostMessage(HOST_QUIT_REQUESTED);
	});
	const char* argv[] = { "tunewell", song.c_str() };
	application.Run(2, argv);
	watcher.join();
}

void BM_StartToFirstFrameAndSound(benchmark::State& state)
{
	InstallDisplayOnce();
	double frameTotal = 0;
	double soundTotal = 0;
	for (auto _ : state) {
		double frame = 0;
		double sound = 0;
		const Clock::time_point start = Clock::now();
		RunDemo([&](Tunewell& application) {
			if (WaitFor(application, [](TunewellWindow* w) { return w->PresentedFrames() > 0; }))
				frame = MillisecondsSince(start);
			if (WaitFor(application, [](TunewellWindow* w) { return w->Mixer()->ActiveVoiceCount() > 0; }))
				sound = MillisecondsSince(start);
		});
		if (frame == 0 || sound == 0) {
			state.SkipWithError("no frame or no sound");
			return;
		}
		state.SetIterationTime((frame + sound) / 2000.0);
		frameTotal += frame;
		soundTotal += sound;
	}
	const double runs = static_cast<double>(state.iterations());
	state.counters["first_frame_ms"] = frameTotal / runs;
	state.counters["first_sound_ms"] = soundTotal / runs;
	state.counters["frame_vs_budget"] = frameTotal / runs / kFirstFrameBudgetMs;
	state.counters["sound_vs_budget"] = soundTotal / runs / kFirstSoundBudgetMs;
}
BENCHMARK(BM_StartToFirstFrameAndSound)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same first frame from the exec of a fresh process, so dynamic linking, the display's
// start and the connection to it count too. bench/first-frame-from-exec.sh starts this program
// once per run with the moment of its exec in TUNEWELL_EXEC_START_NS (CLOCK_REALTIME
// nanoseconds); without it the benchmark is not registered.
int64_t RealtimeNanoseconds()
{
	timespec now {};
	clock_gettime(CLOCK_REALTIME, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void BM_ExecToFirstFrame(benchmark::State& state, int64_t execNanoseconds)
{
	double frame = 0;
	for (auto _ : state) {
		InstallDisplayOnce();
		RunDemo([&](Tunewell& application) {
			if (WaitFor(application, [](TunewellWindow* w) { return w->PresentedFrames() > 0; }))
				frame = static_cast<double>(RealtimeNanoseconds() - execNanoseconds) / 1e6;
		});
		state.SetIterationTime(frame / 1000.0);
	}
	if (frame == 0) {
		state.SkipWithError("no frame");
		return;
	}
	state.counters["exec_to_first_frame_ms"] = frame;
	state.counters["frame_vs_budget"] = frame / kFirstFrameBudgetMs;
}

const bool kExecBenchmarkRegistered = [] {
	const char* start = std::getenv("TUNEWELL_EXEC_START_NS");
	if (start == nullptr || *start == '\0')
		return false;
	benchmark::RegisterBenchmark("BM_ExecToFirstFrame", BM_ExecToFirstFrame, std::strtoll(start, nullptr, 10))
		->UseManualTime()
		->Iterations(1)
		->Unit(benchmark::kMillisecond);
	return true;
}();

void BM_BankChangeBackToPlaying(benchmark::State& state)
{
	InstallDisplayOnce();
	double total = 0;
	std::string error;
	RunDemo([&](Tunewell& application) {
		auto changeBank = [&](const char* file) {
			HostMessage message('sbnk');
			message.AddString("parameter", file);
			application.Window()->PostAndWait(message, 30000000);
		};
		if (!WaitFor(application, [](TunewellWindow* w) { return w->Song()->GetMicrosecondPosition() > 500000; })) {
			error = "the song did not play";
			return;
		}
		for (auto _ : state) {
			changeBank("Patches.hsb");
			snooze(200000);
			uint32 from = 0;
			WaitFor(application, [&](TunewellWindow* w) {
				from = w->Song()->GetMicrosecondPosition();
				return true;
			});
			const Clock::time_point start = Clock::now();
			changeBank("Patches300.hsb");
			if (!WaitFor(application, [&](TunewellWindow* w) { return w->Song()->GetMicrosecondPosition() > from + 20000; })) {
				error = "the song did not play on";
				return;
			}
			const double elapsed = MillisecondsSince(start);
			state.SetIterationTime(elapsed / 1000.0);
			total += elapsed;
		}
	});
	if (!error.empty()) {
		state.SkipWithError(error.c_str());
		return;
	}
	const double mean = total / static_cast<double>(state.iterations());
	state.counters["back_to_playing_ms"] = mean;
	state.counters["vs_budget"] = mean / kBankChangeBudgetMs;
}
BENCHMARK(BM_BankChangeBackToPlaying)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
