// The window of the platform's own open panel: a path field, the parent-folder button, the
// folder's entries (folders first, then files, each in natural name order, hidden names
// left out) and Open and Cancel.
//
// Threads: a window of its own; everything here runs on its thread or under its lock.
//
// Opening sends a copy of the panel's message (HOST_REFS_RECEIVED unless set) with the selected
// files in "refs" to the target (the application when none is set); a selected folder alone is
// entered instead. Cancel, Escape and the close box hide the window; with hide-when-done it
// also hides after opening. A folder that vanishes while shown is left for its nearest
// existing parent at the next action; files that vanished are not sent.
#pragma once

#include <memory>
#include <string>

#include "host/app/HostMessenger.h"
#include "host/interface/HostWindow.h"

class HostFileListView;
class HostRefFilter;
class HostTextView;

class HostFilePanelWindow : public HostWindow {
public:
	static constexpr uint32 kOpen = 'fpop';
	static constexpr uint32 kCancel = 'fpca';

	HostFilePanelWindow();

	// Reads the folder (its nearest existing parent when it is gone) and lists it.
	void SetFolder(const std::string& path);
	const std::string& Folder() const { return fFolder; }
	void SetTarget(HostMessenger target) { fTarget = target; }
	// Copied.
	void SetMessage(const HostMessage& message) { fMessage = message; }
	void SetMultipleSelection(bool multiple);
	void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
	// Not owned; may be null.
	void SetRefFilter(HostRefFilter* filter) { fFilter = filter; }

	HostFileListView* List() const { return fList; }
	HostTextView* PathField() const { return fPathField; }

	void MessageReceived(HostMessage* message) override;
	void DispatchMessage(HostMessage* message, HostHandler* target) override;

private:
	void OpenSelection();
	void GoToTypedPath();
	void GoToParent();
	void Deliver(const std::vector<std::string>& paths);
	void Cancel();

	HostFileListView* fList { nullptr };
	HostTextView* fPathField { nullptr };
	std::string fFolder;
	HostMessenger fTarget;
	HostMessage fMessage;
	HostRefFilter* fFilter { nullptr };
	bool fHideWhenDone { true };
};
