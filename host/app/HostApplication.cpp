#include "host/app/HostApplication.h"

#include <algorithm>
#include <cstring>

#include "host/app/HostAppDefs.h"
#include "host/kernel/HostKernel.h"

HostApplication* host_app = nullptr;

namespace {

std::atomic<HostDisplayLoop*> sDisplayLoop { nullptr };
std::mutex sAppLock; // guards host_app's changes

} // namespace

HostApplication::HostApplication(const char* signature, status_t* error)
	:
	HostLooper(signature != nullptr ? signature : "application"),
	fSignature(signature != nullptr ? signature : "")
{
	SetDeleteOnQuit(false);
	if (fSignature.rfind("application/", 0) != 0 || fSignature.size() <= std::strlen("application/"))
		fInitStatus = HOST_BAD_VALUE;
	{
		std::lock_guard lock(sAppLock);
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
	if (fInitStatus != HOST_OK)
		return fInitStatus;
	// Behind whatever was posted before the loop starts (documents handed over at start-up).
	PostMessage(HOST_READY_TO_RUN);
	thread_id thread = HostLooper::Run();
	if (thread < 0)
		return thread;
	if (HostDisplayLoop* display = sDisplayLoop.load())
		display->RunUntilQuit([this] { return fFinished.load(); });
	wait_for_thread(thread, nullptr);
	return thread;
}

void HostApplication::Quit()
{
	HostLooper::Quit();
}

void HostApplication::LoopFinished()
{
	QuitWindows(false);
	fFinished = true;
	if (HostDisplayLoop* display = sDisplayLoop.load())
		display->Wake();
}

void HostApplication::DispatchMessage(HostMessage* message, HostHandler* target)
{
	if (target != this) {
		HostLooper::DispatchMessage(message, target);
		return;
	}
	switch (message->what) {
		case HOST_READY_TO_RUN:
			fReadyToRunCalled = true;
			ReadyToRun();
			break;
		case HOST_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case HOST_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case HOST_PULSE:
			Pulse();
			break;
		case HOST_QUIT_REQUESTED:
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
		HostMessenger messenger;
		{
			std::lock_guard lock(fWindowsLock);
			if (fWindows.empty())
				return true;
			messenger = fWindows.back().messenger;
		}
		// Locking through the messenger is safe even if the window is going away meanwhile.
		if (!messenger.LockTarget()) {
			// Gone or quitting on its own: forget it, it removes itself anyway.
			std::lock_guard lock(fWindowsLock);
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
		if (ask && !window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		// Quit from this thread waits until the window's thread has deleted it, which also
		// removes it from our list.
		window->Quit();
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
	for (const WindowEntry& entry : fWindows) {
		if (entry.window == window)
			return;
	}
	fWindows.push_back({ window, HostMessenger(window) });
}

void HostApplication::RemoveWindow(HostLooper* window)
{
	std::lock_guard lock(fWindowsLock);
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
	if (index < 0 || index >= static_cast<int32>(fWindows.size()))
		return nullptr;
	return fWindows[index].window;
}

void HostApplication::SetDisplayLoop(HostDisplayLoop* loop)
{
	sDisplayLoop.store(loop);
}

HostDisplayLoop* HostApplication::DisplayLoop()
{
	return sDisplayLoop.load();
}
