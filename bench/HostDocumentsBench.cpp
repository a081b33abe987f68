// How documents reach the program, against their budgets (counter "ratio": mean time over the
// budget; below 1 is within it):
//   the recent-documents submenu's query, 20 documents from a shared recently-used.xbel of
//   1,000 entries, with each entry's name read as the menu does (budget 10 ms), with the file
//   unchanged since the last query (/0) and changed before each (/1);
//   the folder service's answer to a next-song request in a folder of 10,000 files, round trip
//   from the asking thread (budget 20 ms);
//   our own open panel showing a folder of 10,000 files, from Show to its first frame
//   (budget 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/app/HostAppDefs.h"
#include "host/app/HostFolderService.h"
#include "host/app/HostRoster.h"
#include "host/storage/HostEntry.h"
#include "host/storage/HostFilePanel.h"
#include "host/storage/HostFilePanelWindow.h"
#include "host/storage/HostStorageDefs.h"
#include "bench/BenchSupport.h"
#include "bench/RecentDocuments.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Seconds;
using bench::SharedRecentDocuments;
using bench::SongFolder;
constexpr const char* kSignature = "application/x-vnd.qz.tunewell";

void BM_RecentDocumentsQuery(benchmark::State& state)
{
	SongFolder folder(1000);
	SharedRecentDocuments recent(folder, 1000, kSignature);

	// With argument 1, the file changes before each query (as when another application wrote
	// it meanwhile), so it is read and parsed again each time.
	const bool changed = state.range(0) != 0;
	double total = 0;
	for (auto _ : state) {
		if (changed)
			recent.Touch();
		const auto start = Clock::now();
		HostMessage refs;
		host_roster->GetRecentDocuments(&refs, 20, nullptr, kSignature);
		HostEntryRef ref;
		int names = 0;
		for (int32 i = 0; refs.FindRef("refs", i, &ref) == HOST_OK; i++) {
			HostEntry entry(&ref);
			char name[HOST_FILE_NAME_LENGTH];
			names += entry.GetName(name) == HOST_OK;
		}
		const double seconds = Seconds(Clock::now() - start);
		if (names != 20)
			state.SkipWithError("expected 20 recent documents");
		state.SetIterationTime(seconds);
		total += seconds;
	}
	state.counters["ratio"] = total / double(state.iterations()) / 0.010;
}
BENCHMARK(BM_RecentDocumentsQuery)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FolderServiceNeighbour(benchmark::State& state)
{
	SongFolder folder(10000);
	auto* service = new HostFolderService(folder.Path());
	service->Run();
	HostMessenger messenger(service);
	HostEntryRef from;
	HostEntryRef::FromPath(folder.Song(5000), &from);
	double total = 0;
	for (auto _ : state) {
		const auto start = Clock::now();
		HostMessage specifier(HostFolderService::kNextSpecifier);
		specifier.AddString("property", "Entry");
		specifier.AddRef("data", &from);
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		HostMessage reply;
		messenger.SendMessage(&request, &reply);
		const double seconds = Seconds(Clock::now() - start);
		HostEntryRef next;
		if (reply.FindRef("result", &next) != HOST_OK || std::string(next.Name()) != "song 5001.mid")
			state.SkipWithError("wrong neighbour");
		state.SetIterationTime(seconds);
		total += seconds;
	}
	state.counters["ratio"] = total / double(state.iterations()) / 0.020;
	service->Lock();
	service->Quit();
}
BENCHMARK(BM_FolderServiceNeighbour)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OwnPanelFirstFrame(benchmark::State& state)
{
	SongFolder folder(10000);
	HostFilePanel::SetChooser(HostFilePanel::Chooser::kOwnPanel);
	double total = 0;
	for (auto _ : state) {
		HostFilePanel panel;
		panel.SetPanelDirectory(folder.Path().c_str());
		HostFilePanelWindow* window = panel.Window();
		const auto start = Clock::now();
		panel.Show();
		window->PostAndWait(HostMessage('nop_'));
		const double seconds = Seconds(Clock::now() - start);
		window->Lock();
		const bool drawn = window->PresentedFrames() > 0;
		window->Unlock();
		if (!drawn)
			state.SkipWithError("no frame");
		state.SetIterationTime(seconds);
		total += seconds;
	}
	state.counters["ratio"] = total / double(state.iterations()) / 0.100;
	HostFilePanel::SetChooser(HostFilePanel::Chooser::kAutomatic);
}
BENCHMARK(BM_OwnPanelFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
