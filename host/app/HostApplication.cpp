/*
 * Implements the process's single application looper. The constructor claims the global host_app
 * under sAppLock. Run posts HOST_READY_TO_RUN, starts the looper thread and drives the installed
 * display loop on the calling thread until LoopFinished sets fFinished and wakes it. Run(argc,
 * argv) first turns the command line into either a process exit or a queued HOST_REFS_RECEIVED
 * carrying the existing files and a folder service messenger. DispatchMessage maps codes aimed at
 * the application to its hooks. The quit path runs through QuitWindows, which takes windows
 * last-first and locks each through its messenger, while windows add and remove themselves under
 * fWindowsLock from their own threads.
 */
#include "host/app/HostApplication.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostCommandLine.h"
#include "host/app/HostFolderService.h"
#include "host/app/HostRoster.h"
#include "host/kernel/HostKernel.h"

HostApplication* host_app = nullptr;

namespace {

// Written by SetDisplayLoop and read both on the thread that calls Run and on the application's
// looper thread in LoopFinished, hence atomic.
std::atomic<HostDisplayLoop*> sDisplayLoop { nullptr };
std::mutex sAppLock; // guards host_app's changes
// How often quitting windows looks for windows that wait for the application meanwhile.
constexpr bigtime_t kQuitWindowsPoll = 5000;

} // namespace

// A null signature still names the looper "application", but fSignature stays empty and so fails
// the prefix test below.
HostApplication::HostApplication(const char* signature, status_t* error)
	:
	HostLooper(signature != nullptr ? signature : "application"),
	fSignature(signature != nullptr ? signature : "")
{
	// Run still reads fFinished and the destructor still clears host_app after the loop has ended,
	// so quitting must not delete this object.
	SetDeleteOnQuit(false);
	// rfind at position 0 is a prefix test. The size test rejects a bare "application/" with
	// nothing after it: "application/x-player" passes, while "application/" and "text/plain" give
	// HOST_BAD_VALUE.
	if (fSignature.rfind("application/", 0) != 0 || fSignature.size() <= std::strlen("application/"))
		fInitStatus = HOST_BAD_VALUE;
	{
		std::lock_guard lock(sAppLock);
		// A second application leaves host_app pointing at the first one, and its own destructor
		// leaves host_app alone because of the check below.
		if (host_app != nullptr)
			fInitStatus = HOST_NOT_ALLOWED;
		else
			host_app = this;
	}
	if (error != nullptr)
		*error = fInitStatus;
}

HostApplication::~HostApplication()
{
	std::lock_guard lock(sAppLock);
	if (host_app == this)
		host_app = nullptr;
}

thread_id HostApplication::Run()
{
	// A failed construction returns its (negative) status in place of a thread id, without posting
	// anything.
	if (fInitStatus != HOST_OK)
		return fInitStatus;
	// Behind whatever was posted before the loop starts (documents handed over at start-up).
	PostMessage(HOST_READY_TO_RUN);
	// Starts the looper thread and returns at once; the messages posted before it, including
	// HOST_READY_TO_RUN, are waiting in its queue.
	thread_id thread = HostLooper::Run();
	if (thread < 0)
		return thread;
	// The predicate is checked again after the Wake that LoopFinished sends once fFinished is
	// true.
	if (HostDisplayLoop* display = sDisplayLoop.load())
		display->RunUntilQuit([this] { return fFinished.load(); });
	// Run returns only after the looper thread has ended, whether or not a display loop ran.
	wait_for_thread(thread, nullptr);
	return thread;
}

thread_id HostApplication::Run(int argc, const char* const* argv)
{
	if (fInitStatus != HOST_OK)
		return fInitStatus;
	int exitCode = 0;
	// Help, version and option errors end the process here with the code TakeArguments chose,
	// before any looper thread exists.
	if (!TakeArguments(argc, argv, &exitCode)) {
		std::fflush(nullptr);
		std::exit(exitCode);
	}
	return Run();
}

void HostApplication::SetCommandLineTexts(std::string help, std::string version)
{
	fHelpText = std::move(help);
	fVersionText = std::move(version);
}

bool HostApplication::TakeArguments(int argc, const char* const* argv, int* exitCode)
{
	const HostCommandLine line = HostCommandLine::Parse(argc, argv);
	switch (line.action) {
		case HostCommandLine::Action::kHelp: {
			// Without a help text, prints one usage line built from the roster's desktop name for
			// the signature.
			std::string text = !fHelpText.empty() ? fHelpText
				: "Usage: " + HostRoster::DesktopName(fSignature) + " [FILE...]\n";
			std::fputs(text.c_str(), stdout);
			*exitCode = 0;
			return false;
		}
		case HostCommandLine::Action::kVersion: {
			std::string text = !fVersionText.empty() ? fVersionText : fSignature + "\n";
			std::fputs(text.c_str(), stdout);
			*exitCode = 0;
			return false;
		}
		case HostCommandLine::Action::kError:
			std::fprintf(stderr, "%s\n", line.error.c_str());
			*exitCode = 2;
			return false;
		case HostCommandLine::Action::kRun:
			break;
	}
	// Only kRun reaches this point, so start-up documents are queued only for a normal launch.
	PostStartupDocuments(line.files);
	return true;
}

// Files that cannot be stat'ed or turned into an entry reference are skipped silently. The folder
// comes from the first file that was accepted.
void HostApplication::PostStartupDocuments(const std::vector<std::string>& files)
{
	HostMessage refs(HOST_REFS_RECEIVED);
	std::string firstFolder;
	for (const std::string& file : files) {
		struct stat info;
		HostEntryRef ref;
		if (::stat(file.c_str(), &info) != 0 || HostEntryRef::FromPath(file, &ref) != HOST_OK)
			continue;
		if (firstFolder.empty()) {
			const std::string& path = ref.Path();
			size_t slash = path.find_last_of('/');
			// A file directly under the root keeps "/" as its folder: "/a.mid" gives "/", and
			// "/music/a.mid" gives "/music".
			firstFolder = slash == 0 ? "/" : path.substr(0, slash);
		}
		refs.AddRef("refs", &ref);
	}
	// No accepted file means no message and no folder service.
	if (firstFolder.empty())
		return;
	// The service is started at most once. A thread id above zero means it runs; otherwise it is
	// told to quit and no messenger is kept.
	if (!fFolderService.IsValid()) {
		auto* service = new HostFolderService(firstFolder);
		if (service->Run() > 0)
			fFolderService = HostMessenger(service);
		else
			service->Quit();
	}
	if (fFolderService.IsValid())
		refs.AddMessenger("ShelverViewToken", fFolderService);
	// Queued before Run posts HOST_READY_TO_RUN, so RefsReceived runs before ReadyToRun.
	PostMessage(&refs);
}

void HostApplication::RecordRecentDocuments(const HostMessage* message)
{
	std::vector<HostEntryRef> refs;
	HostEntryRef ref;
	// Collects every "refs" entry by index until FindRef fails, and hands them to the roster in
	// one call.
	for (int32 i = 0; message->FindRef("refs", i, &ref) == HOST_OK; i++)
		refs.push_back(ref);
	if (!refs.empty())
		host_roster->AddToRecentDocuments(refs, fSignature.c_str());
}

void HostApplication::Quit()
{
	const thread_id thread = Thread();
	// A caller on the application's own thread, or a looper with no thread yet, goes straight to
	// HostLooper::Quit.
	if (thread >= 0 && thread != find_thread(nullptr)) {
		// Waiting here for our loop to end could wait for the caller's own window, which we
		// lock on the way out: ask the loop to quit instead. Run() still returns only after.
		HostMessage quit(HOST_QUIT);
		status_t status = HostMessenger(this).SendMessage(&quit, nullptr);
		// HOST_BAD_PORT_ID is taken as the loop already being gone. Any other failure falls back
		// to HostLooper::Quit.
		if (status == HOST_OK || status == HOST_BAD_PORT_ID)
			return;
	}
	HostLooper::Quit();
}

void HostApplication::LoopFinished()
{
	// Windows still open are quit without asking, before the folder service is stopped.
	QuitWindows(false);
	if (fFolderService.LockTarget()) {
		HostLooper* service = nullptr;
		fFolderService.Target(&service);
		if (service != nullptr)
			service->Quit();
	}
	fFolderService = HostMessenger();
	// Set before Wake, so the woken display loop sees true and returns, letting Run reach
	// wait_for_thread.
	fFinished = true;
	if (HostDisplayLoop* display = sDisplayLoop.load())
		display->Wake();
}

void HostApplication::DispatchMessage(HostMessage* message, HostHandler* target)
{
	// Messages for other handlers skip the mapping to application hooks.
	if (target != this) {
		HostLooper::DispatchMessage(message, target);
		return;
	}
	switch (message->what) {
		case HOST_READY_TO_RUN:
			// Set before the hook, so IsLaunching is already false inside ReadyToRun.
			fReadyToRunCalled = true;
			ReadyToRun();
			break;
		case HOST_REFS_RECEIVED:
			// Recorded first: the hook may detach the message.
			RecordRecentDocuments(message);
			RefsReceived(message);
			break;
		case HOST_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case HOST_PULSE:
			Pulse();
			break;
		case HOST_QUIT_REQUESTED:
			// Windows are asked only if the application agrees, and the application quits only if
			// every window agreed.
			if (QuitRequested() && QuitWindows(true))
				Quit();
			break;
		default:
			HostLooper::DispatchMessage(message, target);
	}
}

void HostApplication::MessageReceived(HostMessage* message)
{
	HostLooper::MessageReceived(message);
}

void HostApplication::ReadyToRun()
{
}

void HostApplication::RefsReceived(HostMessage*)
{
}

void HostApplication::ArgvReceived(int32, char**)
{
}

void HostApplication::AboutRequested()
{
}

void HostApplication::Pulse()
{
}

bool HostApplication::QuitRequested()
{
	return true;
}

bool HostApplication::QuitWindows(bool ask)
{
	// Last added first, so that later windows (panels, alerts) go before their owners.
	while (true) {
		// Each pass copies the last entry's messenger under fWindowsLock and releases the lock
		// before locking the window, because a quitting window calls RemoveWindow, which takes
		// fWindowsLock.
		HostMessenger messenger;
		{
			std::lock_guard lock(fWindowsLock);
			if (fWindows.empty())
				return true;
			messenger = fWindows.back().messenger;
		}
		// Locking through the messenger is safe even if the window is going away meanwhile.
		// While we wait, the window may be waiting for our answer: give it.
		status_t locked;
		// Waits in slices of kQuitWindowsPoll and answers blocked senders between slices, so a
		// window waiting on the application cannot stall this wait forever.
		while ((locked = messenger.LockTargetWithTimeout(kQuitWindowsPoll)) == HOST_TIMED_OUT)
			DispatchWaitingSenders();
		if (locked != HOST_OK) {
			// Gone or quitting on its own: forget it, it removes itself anyway.
			std::lock_guard lock(fWindowsLock);
			// Entries are matched by messenger, not by pointer, so a window that may already be
			// deleted is never dereferenced.
			auto found = std::find_if(fWindows.begin(), fWindows.end(),
				[&](const WindowEntry& entry) { return entry.messenger == messenger; });
			if (found != fWindows.end())
				fWindows.erase(found);
			continue;
		}
		HostLooper* window = nullptr;
		messenger.Target(&window);
		if (window == nullptr)
			continue;
		// A refusal unlocks the window and stops the sequence; windows later in the list have
		// already been quit.
		if (ask && !window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		// Quit from this thread waits until the window's thread has deleted it, which also
		// removes it from our list.
		window->Quit();
		// The window normally removed itself while quitting; erasing here covers an entry that is
		// still present, so the loop moves on.
		std::lock_guard lock(fWindowsLock);
		auto found = std::find_if(fWindows.begin(), fWindows.end(),
			[&](const WindowEntry& entry) { return entry.messenger == messenger; });
		if (found != fWindows.end())
			fWindows.erase(found);
	}
}

void HostApplication::AddWindow(HostLooper* window)
{
	if (window == nullptr)
		return;
	std::lock_guard lock(fWindowsLock);
	// A window added twice is kept once.
	for (const WindowEntry& entry : fWindows) {
		if (entry.window == window)
			return;
	}
	fWindows.push_back({ window, HostMessenger(window) });
}

void HostApplication::RemoveWindow(HostLooper* window)
{
	std::lock_guard lock(fWindowsLock);
	// Compares pointers only, so it can run while the window is being destroyed.
	auto found = std::find_if(fWindows.begin(), fWindows.end(),
		[&](const WindowEntry& entry) { return entry.window == window; });
	if (found != fWindows.end())
		fWindows.erase(found);
}

int32 HostApplication::CountWindows() const
{
	std::lock_guard lock(fWindowsLock);
	return static_cast<int32>(fWindows.size());
}

HostLooper* HostApplication::WindowAt(int32 index) const
{
	std::lock_guard lock(fWindowsLock);
	// An index out of range gives null instead of failing.
	if (index < 0 || index >= static_cast<int32>(fWindows.size()))
		return nullptr;
	return fWindows[index].window;
}

HostLooper* HostApplication::WindowOfThread(thread_id thread) const
{
	std::lock_guard lock(fWindowsLock);
	for (const WindowEntry& entry : fWindows) {
		// Reads each window's thread under fWindowsLock, which a window must take to leave the
		// list.
		if (entry.window->Thread() == thread)
			return entry.window;
	}
	return nullptr;
}

void HostApplication::SetDisplayLoop(HostDisplayLoop* loop)
{
	sDisplayLoop.store(loop);
}

HostDisplayLoop* HostApplication::DisplayLoop()
{
	return sDisplayLoop.load();
}
