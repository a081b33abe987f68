// The desktop's list of recently used documents, as the roster of the platform offers it.
//
// The list lives in the desktop's recently-used.xbel ($XDG_DATA_HOME, else ~/.local/share),
// shared with every other application; it is read and written through GLib's bookmark file,
// so entries of other applications are kept as they are. Each document this application adds
// is registered under its desktop name (the last part of its signature, "tunewell" for
// "application/x-vnd.qz.tunewell") and carries the signature as a group, which is what
// GetRecentDocuments filters on.
//
// Bad files: a missing, unreadable, corrupt or huge (over kLargestFile bytes) file reads as an
// empty list, and AddToRecentDocuments leaves such a file alone (it is never replaced by a
// shorter one). Writes go to a temporary file that replaces the old one at once, and the file
// is read again right before each write, so entries other applications added meanwhile stay.
//
// Thread-safe: a query reads the file again whenever it changed (the last answer is kept for
// an unchanged file, since menus ask each time they open); writes of this process are
// serialised.
#pragma once

#include <string>
#include <vector>

#include "host/app/HostMessage.h"
#include "host/support/HostEntryRef.h"

class HostRoster {
public:
	static constexpr int64 kLargestFile = 16 * 1024 * 1024;

	// Fills "refs" of `refs` (emptied first) with up to `maxCount` existing documents, the most
	// recently used first. `fileType` (a MIME type; null or empty for any) and `signature`
	// (null or empty for any application) narrow the list.
	status_t GetRecentDocuments(HostMessage* refs, int32 maxCount, const char* fileType = nullptr,
		const char* signature = nullptr) const;
	// Records the existing document as used just now by the application with `signature`
	// (the running application's when null).
	status_t AddToRecentDocuments(const HostEntryRef* ref, const char* signature = nullptr) const;
	// The same for several documents in one read and one write of the file (a drop of many
	// files must not rewrite it once per file); documents that do not exist are passed over.
	status_t AddToRecentDocuments(const std::vector<HostEntryRef>& refs,
		const char* signature = nullptr) const;

	// The file the list lives in.
	static std::string RecentDocumentsPath();
	// "tunewell" for "application/x-vnd.qz.tunewell".
	static std::string DesktopName(const std::string& signature);
};

// The process's roster.
extern const HostRoster* host_roster;
