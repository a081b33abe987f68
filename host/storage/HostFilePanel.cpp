#include "host/storage/HostFilePanel.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "host/app/HostAppDefs.h"
#include "host/app/HostApplication.h"
#include "host/storage/HostFilePanelWindow.h"
#include "host/storage/HostPortalFileChooser.h"

namespace {

std::atomic<HostFilePanel::Chooser> sChooser { HostFilePanel::Chooser::kAutomatic };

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
	JoinPortal();
	if (fWindowMessenger.LockTarget()) {
		HostLooper* window = nullptr;
		fWindowMessenger.Target(&window);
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
	return HostApplication::DisplayLoop() != nullptr;
}

HostFilePanelWindow* HostFilePanel::Window()
{
	std::lock_guard lock(fPortalLock);
	// The application may have closed it on its way out.
	if (fWindow == nullptr || !fWindowMessenger.IsValid()) {
		fWindow = new HostFilePanelWindow();
		fWindowMessenger = HostMessenger(fWindow);
		fShownOnce = false;
		if (fWindow->Lock()) {
			Configure(fWindow);
			fWindow->Unlock();
		}
	}
	return fWindow;
}

void HostFilePanel::Configure(HostFilePanelWindow* window)
{
	window->SetTarget(fTarget);
	window->SetMessage(fMessage);
	window->SetMultipleSelection(fMultiple);
	window->SetHideWhenDone(fHideWhenDone);
	window->SetRefFilter(fFilter);
}

void HostFilePanel::Show()
{
	if (UsePortal()) {
		StartPortal();
		return;
	}
	ShowOwnPanel();
}

void HostFilePanel::ShowOwnPanel()
{
	HostFilePanelWindow* window = Window();
	if (!window->Lock())
		return;
	Configure(window);
	// Listed afresh each time it shows, so changes made meanwhile are seen.
	if (window->IsHidden()) {
		window->SetFolder(fShownOnce ? window->Folder() : StartFolder(fDirectory));
		fShownOnce = true;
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
	JoinPortal();
	HostPortalFileChooser::Request request;
	request.multiple = fMultiple;
	request.folder = fDirectory;
	HostMessenger target = fTarget;
	HostMessage message = fMessage;
	{
		std::lock_guard lock(fPortalLock);
		fPortal = std::make_unique<HostPortalFileChooser>();
	}
	fPortalThread = std::thread([this, request, target, message]() mutable {
		HostPortalFileChooser* chooser;
		{
			std::lock_guard lock(fPortalLock);
			chooser = fPortal.get();
		}
		std::vector<std::string> paths;
		HostPortalFileChooser::Outcome outcome = chooser->Run(request, kPortalTimeoutMs, &paths);
		if (outcome == HostPortalFileChooser::Outcome::kChosen) {
			message.RemoveName("refs");
			for (const std::string& path : paths) {
				struct stat info;
				HostEntryRef ref;
				if (::stat(path.c_str(), &info) == 0 && HostEntryRef::FromPath(path, &ref) == HOST_OK)
					message.AddRef("refs", &ref);
			}
			if (message.HasField("refs")) {
				HostMessenger to = target.IsValid() ? target : HostMessenger(host_app);
				to.SendMessage(&message, nullptr);
			}
		} else if (outcome == HostPortalFileChooser::Outcome::kUnavailable) {
			ShowOwnPanel();
		}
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
	if (fPortalThread.joinable())
		fPortalThread.join();
}

void HostFilePanel::Hide()
{
	{
		std::lock_guard lock(fPortalLock);
		if (fPortal != nullptr)
			fPortal->Cancel();
	}
	if (fWindowMessenger.LockTarget()) {
		if (!fWindow->IsHidden())
			fWindow->Hide();
		fWindow->Unlock();
	}
}

bool HostFilePanel::IsShowing() const
{
	{
		std::lock_guard lock(fPortalLock);
		if (fPortal != nullptr)
			return true;
	}
	if (!fWindowMessenger.LockTarget())
		return false;
	const bool showing = !fWindow->IsHidden();
	fWindow->Unlock();
	return showing;
}

void HostFilePanel::SetTarget(HostMessenger target)
{
	fTarget = target;
	if (fWindowMessenger.LockTarget()) {
		fWindow->SetTarget(target);
		fWindow->Unlock();
	}
}

void HostFilePanel::SetMessage(const HostMessage* message)
{
	fMessage = message != nullptr ? *message : HostMessage(HOST_REFS_RECEIVED);
	if (fWindowMessenger.LockTarget()) {
		fWindow->SetMessage(fMessage);
		fWindow->Unlock();
	}
}

void HostFilePanel::SetHideWhenDone(bool hide)
{
	fHideWhenDone = hide;
	if (fWindowMessenger.LockTarget()) {
		fWindow->SetHideWhenDone(hide);
		fWindow->Unlock();
	}
}

void HostFilePanel::SetPanelDirectory(const char* path)
{
	fDirectory = path != nullptr ? path : "";
	fShownOnce = false;
}

void HostFilePanel::SetPanelDirectory(const HostEntryRef* ref)
{
	SetPanelDirectory(ref != nullptr ? ref->Path().c_str() : nullptr);
}
