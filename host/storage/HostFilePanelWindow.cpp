/*
 * Builds the own open panel's window and runs it. The window lists a folder into the list view
 * through ReadFolder, moves to other folders from the path field, the Parent button or list
 * activation, and turns a choice into a refs message in Deliver. fFolder is always the folder last
 * listed, and only SetFolder changes it. Close box, Escape and Cancel all end in Cancel, which
 * only hides, so the same window serves the next Show.
 */
#include "host/storage/HostFilePanelWindow.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostApplication.h"
#include "host/interface/HostScrollView.h"
#include "host/interface/HostTextView.h"
#include "host/storage/HostFileListView.h"
#include "host/storage/HostFilePanelButton.h"
#include "host/storage/HostRefFilter.h"
#include "host/support/HostNaturalOrder.h"

namespace {

constexpr float kWidth = 520;
constexpr float kHeight = 420;
constexpr float kMargin = 8;
constexpr float kButtonWidth = 80;
constexpr float kButtonHeight = 24;
constexpr uint32 kParentButton = 'fpup';

// Avoids a doubled slash at the root: ("/", "a") gives "/a", and ("/home", "a") gives "/home/a".
std::string Join(const std::string& folder, const std::string& name)
{
	return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path)
{
	// "/home/u" gives "/home"; "/home" (slash at 0) and a path with no slash give "/".
	size_t slash = path.find_last_of('/');
	if (slash == std::string::npos || slash == 0)
		return "/";
	return path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder's visible entries, folders first, each group in natural order; false when the
// folder cannot be read.
bool ReadFolder(const std::string& folder, HostRefFilter* filter,
	std::vector<HostFileListEntry>* entries)
{
	DIR* dir = ::opendir(folder.c_str());
	if (dir == nullptr)
		return false;
	const int fd = ::dirfd(dir);
	while (const dirent* entry = ::readdir(dir)) {
		// Skips ".", ".." and every hidden name.
		if (entry->d_name[0] == '.')
			continue;
		bool isFolder = entry->d_type == DT_DIR;
		// When readdir gives no type, or for a link, the name is stat'ed relative to the open
		// folder with links followed, so a link to a folder lists as a folder.
		if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
			struct stat info;
			isFolder = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
		}
		if (filter != nullptr) {
			HostEntryRef ref;
			HostEntryRef::FromPath(Join(folder, entry->d_name), &ref);
			if (!filter->Filter(&ref, entry->d_name, isFolder))
				continue;
		}
		entries->push_back({ entry->d_name, HostFileListView::DisplayName(entry->d_name), isFolder });
	}
	::closedir(dir);
	std::sort(entries->begin(), entries->end(),
		[](const HostFileListEntry& a, const HostFileListEntry& b) {
			// Folders sort before files; within each group, natural order on the raw names
			// decides.
			if (a.folder != b.folder)
				return a.folder;
			return HostNaturalOrder::Less(a.name, b.name);
		});
	return true;
}

} // namespace

HostFilePanelWindow::HostFilePanelWindow()
	:
	HostWindow(HostRect(100, 100, 100 + kWidth, 100 + kHeight), "Open", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, HOST_NOT_ZOOMABLE),
	fMessage(HOST_REFS_RECEIVED)
{
	auto* background = new HostView(Bounds(), "fp:background", HOST_FOLLOW_ALL, HOST_WILL_DRAW);
	background->SetViewColor(host_panel_background_color());
	AddChild(background);

	const HostRect bounds = Bounds();
	HostRect pathFrame(kMargin, kMargin, bounds.right - 2 * kMargin - kButtonWidth,
		kMargin + kButtonHeight - 4);
	HostRect textRect(2, 2, pathFrame.Width() - 2, pathFrame.Height() - 2);
	fPathField = new HostTextView(pathFrame, "fp:path", textRect,
		HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW | HOST_NAVIGABLE);
	fPathField->MakeEditable(true);
	fPathField->MakeSelectable(true);
	fPathField->SetWordWrap(false);
	background->AddChild(fPathField);
	background->AddChild(new HostFilePanelButton(HostRect(bounds.right - kMargin - kButtonWidth,
		kMargin, bounds.right - kMargin, kMargin + kButtonHeight - 4), "fp:parent", "Parent",
		new HostMessage(kParentButton), HOST_FOLLOW_RIGHT | HOST_FOLLOW_TOP));

	const float listTop = kMargin + kButtonHeight + 4;
	const float listBottom = bounds.bottom - 2 * kMargin - kButtonHeight;
	// The list is inset 2 inside the scroll frame, leaving room for the vertical scroll bar.
	fList = new HostFileListView(HostRect(kMargin + 2, listTop + 2,
		bounds.right - kMargin - 2 - HOST_V_SCROLL_BAR_WIDTH - 1, listBottom - 2), "fp:list");
	background->AddChild(new HostScrollView("fp:scroll", fList, HOST_FOLLOW_ALL, 0, false, true));

	background->AddChild(new HostFilePanelButton(HostRect(bounds.right - 2 * kMargin - 2 * kButtonWidth,
		bounds.bottom - kMargin - kButtonHeight, bounds.right - 2 * kMargin - kButtonWidth,
		bounds.bottom - kMargin), "fp:cancel", "Cancel", new HostMessage(kCancel),
		HOST_FOLLOW_RIGHT | HOST_FOLLOW_BOTTOM));
	background->AddChild(new HostFilePanelButton(HostRect(bounds.right - kMargin - kButtonWidth,
		bounds.bottom - kMargin - kButtonHeight, bounds.right - kMargin, bounds.bottom - kMargin),
		"fp:open", "Open", new HostMessage(kOpen), HOST_FOLLOW_RIGHT | HOST_FOLLOW_BOTTOM));
	fList->MakeFocus(true);
}

void HostFilePanelWindow::SetFolder(const std::string& path)
{
	// An empty path means the root, and trailing slashes are removed except the root's own:
	// "/home/u//" becomes "/home/u".
	std::string folder = path.empty() ? "/" : path;
	while (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	std::vector<HostFileListEntry> entries;
	// A folder that is gone (or unreadable) gives way to its nearest parent that reads.
	while (!ReadFolder(folder, fFilter, &entries)) {
		entries.clear();
		if (folder == "/")
			break;
		folder = ParentOf(folder);
	}
	fFolder = folder;
	fList->SetEntries(std::move(entries));
	// The field shows the name with invalid UTF-8 replaced, while fFolder keeps the raw bytes for
	// later joins.
	const std::string shown = HostFileListView::DisplayName(fFolder);
	fPathField->SetText(shown.c_str());
}

void HostFilePanelWindow::SetMultipleSelection(bool multiple)
{
	fList->SetMultipleSelection(multiple);
}

void HostFilePanelWindow::DispatchMessage(HostMessage* message, HostHandler* target)
{
	if (message->what == HOST_QUIT_REQUESTED && target == this) {
		// The close box: the panel stays for the next Show.
		Cancel();
		return;
	}
	if (message->what == HOST_KEY_DOWN) {
		const int32 key = message->GetInt32("raw_char", 0);
		if (key == HOST_ESCAPE) {
			Cancel();
			return;
		}
		// Tab moves focus only between the list and the path field.
		if (key == HOST_TAB) {
			if (fList->IsFocus())
				fPathField->MakeFocus(true);
			else
				fList->MakeFocus(true);
			return;
		}
		// Enter in the path field navigates instead of reaching the text view.
		if (key == HOST_ENTER && fPathField->IsFocus()) {
			GoToTypedPath();
			return;
		}
	}
	HostWindow::DispatchMessage(message, target);
}

void HostFilePanelWindow::MessageReceived(HostMessage* message)
{
	switch (message->what) {
		case kOpen:
		case HostFileListView::kActivate:
			// The Open button follows the typed path while the field has focus; a list activation
			// always opens the selection.
			if (fPathField->IsFocus() && message->what == kOpen)
				GoToTypedPath();
			else
				OpenSelection();
			break;
		case kCancel:
			Cancel();
			break;
		case kParentButton:
		case HostFileListView::kParent:
			GoToParent();
			break;
		default:
			HostWindow::MessageReceived(message);
	}
}

void HostFilePanelWindow::OpenSelection()
{
	std::vector<int32> selected = fList->SelectedIndices();
	if (selected.empty())
		return;
	std::vector<std::string> files;
	std::string folder;
	// When any file is selected, the selected folders are dropped and only the files are sent.
	for (int32 index : selected) {
		const HostFileListEntry* entry = fList->EntryAt(index);
		if (entry->folder)
			folder = Join(fFolder, entry->name);
		else
			files.push_back(Join(fFolder, entry->name));
	}
	if (files.empty()) {
		// A single folder is entered; several folders with no file do nothing.
		if (selected.size() == 1)
			SetFolder(folder);
		return;
	}
	Deliver(files);
}

void HostFilePanelWindow::GoToTypedPath()
{
	std::string typed = fPathField->Text();
	if (typed.empty())
		return;
	// Relative text is taken from the listed folder: "songs" in "/home/u" becomes "/home/u/songs".
	if (typed[0] != '/')
		typed = Join(fFolder, typed);
	if (IsFolder(typed)) {
		SetFolder(typed);
		fList->MakeFocus(true);
		return;
	}
	struct stat info;
	// A path that does not exist does nothing and leaves the typed text in place.
	if (::stat(typed.c_str(), &info) == 0)
		Deliver({ typed });
}

void HostFilePanelWindow::GoToParent()
{
	SetFolder(ParentOf(fFolder));
}

void HostFilePanelWindow::Deliver(const std::vector<std::string>& paths)
{
	// Works on a copy, so fMessage never collects refs, and any refs the set message carried are
	// cleared.
	HostMessage message(fMessage);
	message.RemoveName("refs");
	for (const std::string& path : paths) {
		struct stat info;
		HostEntryRef ref;
		if (::stat(path.c_str(), &info) != 0 || HostEntryRef::FromPath(path, &ref) != HOST_OK)
			continue;
		message.AddRef("refs", &ref);
	}
	if (!message.HasField("refs")) {
		// Everything chosen is gone: show the folder as it is now.
		SetFolder(fFolder);
		return;
	}
	HostMessenger target = fTarget.IsValid() ? fTarget : HostMessenger(host_app);
	target.SendMessage(&message, nullptr);
	// Hiding follows only a send, so a choice whose files all vanished leaves the window open.
	if (fHideWhenDone && !IsHidden())
		Hide();
}

void HostFilePanelWindow::Cancel()
{
	// Only hides; the window, its folder and its settings stay for the next Show.
	if (!IsHidden())
		Hide();
}
