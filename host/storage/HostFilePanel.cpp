/*
 * Decides on each Show() between the desktop portal and the own panel window, and keeps the window
 * in step with the panel's settings. The owner's fields are read on the owner's thread. The window
 * pointer, its messenger, fShownOnce and fPortal are shared with the portal thread, so they are
 * touched only under fPortalLock, and that lock is released before any window is locked. A portal
 * request runs on fPortalThread and clears fPortal when it ends; JoinPortal cancels the request
 * and waits for it.
 */
#include "host/storage/HostFilePanel.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "host/app/HostAppDefs.h"
#include "host/app/HostApplication.h"
#include "host/storage/HostFilePanelWindow.h"
#include "host/storage/HostPortalFileChooser.h"

namespace {

// One choice for every panel in the process, read by UsePortal on each Show.
std::atomic<HostFilePanel::Chooser> sChooser { HostFilePanel::Chooser::kAutomatic };

// Where the first showing lists: the set directory, else $HOME when it is absolute, else the root.
// A HOME of "music", or no HOME at all, gives "/".
std::string StartFolder(const std::string& directory)
{
	if (!directory.empty())
		return directory;
	const char* home = std::getenv("HOME");
	return home != nullptr && home[0] == '/' ? home : "/";
}

} // namespace

HostFilePanel::HostFilePanel(host_file_panel_mode mode, const HostMessenger* target,
	const HostEntryRef* directory, uint32, bool allowMultipleSelection, const HostMessage* message,
	HostRefFilter* filter, bool, bool hideWhenDone)
	:
	fMode(mode),
	fTarget(target != nullptr ? *target : HostMessenger()),
	fMessage(message != nullptr ? *message : HostMessage(HOST_REFS_RECEIVED)),
	fFilter(filter),
	fMultiple(allowMultipleSelection),
	fHideWhenDone(hideWhenDone)
{
	if (directory != nullptr)
		SetPanelDirectory(directory);
}

HostFilePanel::~HostFilePanel()
{
	// Cancels and waits for a portal request first, since its fallback may still create or replace
	// the window read below.
	JoinPortal();
	HostMessenger messenger;
	{
		std::lock_guard lock(fPortalLock);
		messenger = fWindowMessenger;
	}
	// The window is locked through a copied messenger, so fPortalLock is not held while locking; a
	// window that has already quit fails LockTarget and is left alone.
	if (messenger.LockTarget()) {
		HostLooper* window = nullptr;
		messenger.Target(&window);
		if (window != nullptr)
			window->Quit();
	}
}

void HostFilePanel::SetChooser(Chooser chooser)
{
	sChooser = chooser;
}

HostFilePanel::Chooser HostFilePanel::CurrentChooser()
{
	return sChooser;
}

HostFilePanel::Settings HostFilePanel::CurrentSettings() const
{
	return { fTarget, fMessage, fDirectory, fFilter, fMultiple, fHideWhenDone };
}

bool HostFilePanel::UsePortal() const
{
	switch (sChooser.load()) {
		case Chooser::kDesktopPortal:
			return true;
		case Chooser::kOwnPanel:
			return false;
		case Chooser::kAutomatic:
			break;
	}
	// Automatic takes the portal only when a desktop display loop exists; otherwise the own panel
	// shows.
	return HostApplication::DisplayLoop() != nullptr;
}

HostFilePanelWindow* HostFilePanel::Window()
{
	HostMessenger messenger;
	return OwnWindow(CurrentSettings(), &messenger);
}

HostFilePanelWindow* HostFilePanel::OwnWindow(const Settings& settings, HostMessenger* messenger)
{
	HostFilePanelWindow* window = nullptr;
	bool made = false;
	{
		std::lock_guard lock(fPortalLock);
		// The application may have closed it on its way out.
		if (fWindow == nullptr || !fWindowMessenger.IsValid()) {
			fWindow = new HostFilePanelWindow();
			fWindowMessenger = HostMessenger(fWindow);
			fShownOnce = false;
			made = true;
		}
		window = fWindow;
		*messenger = fWindowMessenger;
	}
	// Configured only after fPortalLock is released, since a window lock must not be taken under
	// it.
	if (made && messenger->LockTarget()) {
		Configure(window, settings);
		window->Unlock();
	}
	return window;
}

HostFilePanelWindow* HostFilePanel::LockOwnWindow() const
{
	HostMessenger messenger;
	HostFilePanelWindow* window = nullptr;
	{
		std::lock_guard lock(fPortalLock);
		messenger = fWindowMessenger;
		window = fWindow;
	}
	return messenger.LockTarget() ? window : nullptr;
}

void HostFilePanel::Configure(HostFilePanelWindow* window, const Settings& settings)
{
	window->SetTarget(settings.target);
	window->SetMessage(settings.message);
	window->SetMultipleSelection(settings.multiple);
	window->SetHideWhenDone(settings.hideWhenDone);
	window->SetRefFilter(settings.filter);
}

void HostFilePanel::Show()
{
	if (UsePortal()) {
		StartPortal();
		return;
	}
	ShowOwnPanel(CurrentSettings());
}

void HostFilePanel::ShowOwnPanel(const Settings& settings)
{
	HostMessenger messenger;
	HostFilePanelWindow* window = OwnWindow(settings, &messenger);
	if (!messenger.LockTarget())
		return;
	// Settings are applied on every showing, so setter changes made while the window was hidden
	// take effect.
	Configure(window, settings);
	// Listed afresh each time it shows, so changes made meanwhile are seen.
	if (window->IsHidden()) {
		bool shownOnce;
		{
			std::lock_guard lock(fPortalLock);
			// Read and set under one lock, so only the first showing of this window uses the start
			// folder.
			shownOnce = fShownOnce;
			fShownOnce = true;
		}
		window->SetFolder(shownOnce ? window->Folder() : StartFolder(settings.directory));
		window->Show();
	} else {
		window->Activate(true);
	}
	window->Unlock();
}

void HostFilePanel::StartPortal()
{
	{
		std::lock_guard lock(fPortalLock);
		if (fPortal != nullptr)
			return; // one request at a time
	}
	// Any earlier thread has ended or is ending, and it must be joined before fPortalThread is
	// reassigned: assigning to a joinable std::thread terminates the program.
	JoinPortal();
	Settings settings = CurrentSettings();
	HostPortalFileChooser::Request request;
	request.multiple = settings.multiple;
	request.folder = settings.directory;
	{
		std::lock_guard lock(fPortalLock);
		// Made before the thread starts, so the thread always finds it; it stays set until the
		// thread's last step, which is what IsShowing and the one-at-a-time check see.
		fPortal = std::make_unique<HostPortalFileChooser>();
	}
	// The lambda holds its own copies of the request and settings, so this thread never reads the
	// owner's fields.
	fPortalThread = std::thread([this, request, settings]() mutable {
		HostPortalFileChooser* chooser;
		{
			std::lock_guard lock(fPortalLock);
			chooser = fPortal.get();
		}
		std::vector<std::string> paths;
		HostPortalFileChooser::Outcome outcome = chooser->Run(request, kPortalTimeoutMs, &paths);
		if (outcome == HostPortalFileChooser::Outcome::kChosen) {
			HostMessage& message = settings.message;
			message.RemoveName("refs");
			for (const std::string& path : paths) {
				struct stat info;
				HostEntryRef ref;
				// Paths that are gone or cannot become a ref are dropped; when none remain,
				// nothing is sent.
				if (::stat(path.c_str(), &info) == 0 && HostEntryRef::FromPath(path, &ref) == HOST_OK)
					message.AddRef("refs", &ref);
			}
			if (message.HasField("refs")) {
				HostMessenger to
					= settings.target.IsValid() ? settings.target : HostMessenger(host_app);
				to.SendMessage(&message, nullptr);
			}
		} else if (outcome == HostPortalFileChooser::Outcome::kUnavailable) {
			// No portal answered, so the own panel is shown from this thread; this is why the
			// window state is guarded.
			ShowOwnPanel(settings);
		}
		// Any other outcome sends nothing. Clearing fPortal last lets a later Show start a new
		// request.
		std::lock_guard lock(fPortalLock);
		fPortal.reset();
	});
}

void HostFilePanel::JoinPortal()
{
	{
		std::lock_guard lock(fPortalLock);
		if (fPortal != nullptr)
			fPortal->Cancel();
	}
	// Joined outside fPortalLock because the thread takes that lock in its last step.
	if (fPortalThread.joinable())
		fPortalThread.join();
}

void HostFilePanel::Hide()
{
	{
		std::lock_guard lock(fPortalLock);
		// Only asks the portal to end; the next Show or the destructor joins the thread.
		if (fPortal != nullptr)
			fPortal->Cancel();
	}
	if (HostFilePanelWindow* window = LockOwnWindow()) {
		if (!window->IsHidden())
			window->Hide();
		window->Unlock();
	}
}

bool HostFilePanel::IsShowing() const
{
	{
		std::lock_guard lock(fPortalLock);
		if (fPortal != nullptr)
			return true;
	}
	HostFilePanelWindow* window = LockOwnWindow();
	if (window == nullptr)
		return false;
	const bool showing = !window->IsHidden();
	window->Unlock();
	return showing;
}

void HostFilePanel::SetTarget(HostMessenger target)
{
	fTarget = target;
	if (HostFilePanelWindow* window = LockOwnWindow()) {
		window->SetTarget(target);
		window->Unlock();
	}
}

void HostFilePanel::SetMessage(const HostMessage* message)
{
	fMessage = message != nullptr ? *message : HostMessage(HOST_REFS_RECEIVED);
	if (HostFilePanelWindow* window = LockOwnWindow()) {
		window->SetMessage(fMessage);
		window->Unlock();
	}
}

void HostFilePanel::SetHideWhenDone(bool hide)
{
	fHideWhenDone = hide;
	if (HostFilePanelWindow* window = LockOwnWindow()) {
		window->SetHideWhenDone(hide);
		window->Unlock();
	}
}

void HostFilePanel::SetPanelDirectory(const char* path)
{
	// A null path stores "", which StartFolder turns into $HOME or the root.
	fDirectory = path != nullptr ? path : "";
	std::lock_guard lock(fPortalLock);
	// The next showing from hidden starts at this directory instead of re-listing the last folder.
	fShownOnce = false;
}

void HostFilePanel::SetPanelDirectory(const HostEntryRef* ref)
{
	SetPanelDirectory(ref != nullptr ? ref->Path().c_str() : nullptr);
}
