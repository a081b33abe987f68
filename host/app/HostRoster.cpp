/*
 * Keeps the desktop's shared recently-used list through GLib's bookmark file. Load reads it and
 * tells a missing file from one that cannot be used. ReadRecent filters and orders the entries of
 * one query. GetRecentDocuments answers from a one-entry cache keyed by the query and the file's
 * identity, size and modification time. AddToRecentDocuments loads, merges and rewrites the file
 * under sWriteLock. Queries take only sCacheLock, so a query never waits for a write of this
 * process.
 */
#include "host/app/HostRoster.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "host/app/HostApplication.h"
#include "host/app/HostFolderService.h"

namespace {

const HostRoster sRoster;
std::mutex sWriteLock; // one writer of this process at a time

struct BookmarkFileFree {
	void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFileFree>;

enum class FileState { kMissing, kLoaded, kUnusable };

// Loads the list; a file that is there but cannot be used is told apart from a missing one.
FileState Load(const std::string& path, BookmarkFile* file)
{
	// The empty bookmark is set before any check, so the caller has a usable object even for
	// kMissing; AddToRecentDocuments builds a new file from it.
	file->reset(g_bookmark_file_new());
	struct stat info;
	if (::stat(path.c_str(), &info) != 0)
		return errno == ENOENT ? FileState::kMissing : FileState::kUnusable;
	// A directory, a special file or a file over kLargestFile is refused without being parsed.
	if (!S_ISREG(info.st_mode) || info.st_size > HostRoster::kLargestFile)
		return FileState::kUnusable;
	GError* error = nullptr;
	if (!g_bookmark_file_load_from_file(file->get(), path.c_str(), &error)) {
		g_clear_error(&error);
		// A partly parsed object is swapped for an empty one, so a caller never sees half a file.
		file->reset(g_bookmark_file_new());
		return FileState::kUnusable;
	}
	return FileState::kLoaded;
}

std::string SignatureOrRunning(const char* signature)
{
	// An explicit non-empty signature wins; otherwise the running application's. The result is
	// empty when there is neither, and AddToRecentDocuments rejects that.
	if (signature != nullptr && signature[0] != '\0')
		return signature;
	return host_app != nullptr ? host_app->Signature() : "";
}

const char* MimeTypeOf(const std::string& path)
{
	return HostFolderService::HasSongExtension(path) ? "audio/midi" : "application/octet-stream";
}

int64 Microseconds(GDateTime* when)
{
	// Whole seconds scaled plus the microsecond part: 10 s and 500000 µs give 10500000.
	return int64(g_date_time_to_unix(when)) * 1000000 + g_date_time_get_microsecond(when);
}

struct Recent {
	std::string path;
	int64 stamp;
};

// The last query's answer, kept while the file stays the same: menus ask each time they open.
struct QueryCache {
	std::string path;
	std::string fileType;
	std::string signature;
	dev_t device { 0 };
	ino_t inode { 0 };
	// -1 cannot equal a real file's size, so an unused cache never matches.
	off_t size { -1 };
	timespec modified {};
	std::vector<Recent> found;
};

std::mutex sCacheLock;
QueryCache sCache;

bool SameFile(const QueryCache& cache, const struct stat& info)
{
	// Rewrites replace the file by renaming a temporary file over it, which gives a new inode. A
	// rewrite therefore misses the cache even when its size and modification time are unchanged.
	return cache.device == info.st_dev && cache.inode == info.st_ino && cache.size == info.st_size
		&& cache.modified.tv_sec == info.st_mtim.tv_sec
		&& cache.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Every entry the query asks for, newest first; false when the file is missing or unusable.
bool ReadRecent(const std::string& path, const std::string& fileType,
	const std::string& signature, std::vector<Recent>* recent)
{
	BookmarkFile file;
	if (Load(path, &file) != FileState::kLoaded)
		return false;
	const bool anyType = fileType.empty();
	const bool anyApplication = signature.empty();
	// The same desktop name AddToRecentDocuments registers, so a filtered query finds this
	// application's entries.
	const std::string application = anyApplication ? "" : HostRoster::DesktopName(signature);

	gsize count = 0;
	gchar** uris = g_bookmark_file_get_uris(file.get(), &count);
	std::vector<Recent>& found = *recent;
	for (gsize i = 0; i < count; i++) {
		const char* uri = uris[i];
		// Filtering by application needs both marks: the signature as a group and the desktop name
		// as a registered application.
		if (!anyApplication
			&& (!g_bookmark_file_has_group(file.get(), uri, signature.c_str(), nullptr)
				|| !g_bookmark_file_has_application(file.get(), uri, application.c_str(), nullptr))) {
			continue;
		}
		if (!anyType) {
			gchar* mime = g_bookmark_file_get_mime_type(file.get(), uri, nullptr);
			bool same = mime != nullptr && g_ascii_strcasecmp(mime, fileType.c_str()) == 0;
			g_free(mime);
			if (!same)
				continue;
		}
		gchar* local = g_filename_from_uri(uri, nullptr, nullptr);
		if (local == nullptr)
			continue;
		int64 stamp = 0;
		GDateTime* when = nullptr;
		// With an application filter, the time that application last used the entry orders it;
		// otherwise the entry's modified time is used. An entry with neither keeps 0 and sorts
		// last.
		if (!anyApplication
			&& g_bookmark_file_get_application_info(file.get(), uri, application.c_str(), nullptr,
				nullptr, &when, nullptr)
			&& when != nullptr) {
			stamp = Microseconds(when);
		} else if (GDateTime* modified = g_bookmark_file_get_modified_date_time(file.get(), uri,
				nullptr)) {
			stamp = Microseconds(modified);
		}
		found.push_back({ local, stamp });
		g_free(local);
	}
	g_strfreev(uris);
	// Newest first; among equal times, the later entry in the file first.
	std::reverse(found.begin(), found.end());
	std::stable_sort(found.begin(), found.end(),
		[](const Recent& a, const Recent& b) { return a.stamp > b.stamp; });
	return true;
}

} // namespace

const HostRoster* host_roster = &sRoster;

std::string HostRoster::RecentDocumentsPath()
{
	const char* dataHome = std::getenv("XDG_DATA_HOME");
	// A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
	if (dataHome != nullptr && dataHome[0] == '/')
		return std::string(dataHome) + "/recently-used.xbel";
	const char* home = std::getenv("HOME");
	// $HOME is used before GLib's idea of the home folder.
	return std::string(home != nullptr ? home : g_get_home_dir()) + "/.local/share/recently-used.xbel";
}

std::string HostRoster::DesktopName(const std::string& signature)
{
	size_t cut = signature.find_last_of("./");
	std::string name = cut == std::string::npos ? signature : signature.substr(cut + 1);
	// The part after the last '.' or '/': "a.b/" leaves nothing and gives "application".
	return name.empty() ? "application" : name;
}

status_t HostRoster::GetRecentDocuments(HostMessage* refs, int32 maxCount, const char* fileType,
	const char* signature) const
{
	if (refs == nullptr)
		return HOST_BAD_VALUE;
	// Emptied before any early return, so the caller never sees refs left over from an earlier
	// query.
	refs->RemoveName("refs");
	if (maxCount <= 0)
		return HOST_OK;
	const std::string path = RecentDocumentsPath();
	const std::string type = fileType != nullptr ? fileType : "";
	const std::string owner = signature != nullptr ? signature : "";
	std::vector<Recent> found;
	// Taken before reading: a change made while we read shows at the next call.
	struct stat info;
	// A missing file is never cached, so each call while it is missing reads again and returns no
	// refs.
	const bool exists = ::stat(path.c_str(), &info) == 0;
	bool cached = false;
	if (exists) {
		std::lock_guard lock(sCacheLock);
		if (sCache.path == path && sCache.fileType == type && sCache.signature == owner
			&& SameFile(sCache, info)) {
			found = sCache.found;
			cached = true;
		}
	}
	if (!cached) {
		if (!ReadRecent(path, type, owner, &found))
			return HOST_OK;
		std::lock_guard lock(sCacheLock);
		if (exists) {
			sCache = QueryCache { path, type, owner, info.st_dev, info.st_ino, info.st_size,
				info.st_mtim, found };
		}
	}
	int32 added = 0;
	// The cached list still holds documents deleted since, so existence is checked on every call.
	// Skipped documents do not use up maxCount.
	for (const Recent& recent : found) {
		if (added >= maxCount)
			break;
		struct stat document;
		if (::stat(recent.path.c_str(), &document) != 0)
			continue;
		HostEntryRef ref;
		if (HostEntryRef::FromPath(recent.path, &ref) != HOST_OK)
			continue;
		refs->AddRef("refs", &ref);
		added++;
	}
	return HOST_OK;
}

status_t HostRoster::AddToRecentDocuments(const HostEntryRef* ref, const char* signature) const
{
	if (ref == nullptr || ref->Path().empty())
		return HOST_BAD_VALUE;
	struct stat info;
	// A single missing document is reported here, before the file is touched at all.
	if (::stat(ref->Path().c_str(), &info) != 0)
		return HOST_ENTRY_NOT_FOUND;
	return AddToRecentDocuments(std::vector<HostEntryRef> { *ref }, signature);
}

status_t HostRoster::AddToRecentDocuments(const std::vector<HostEntryRef>& refs, const char* signature) const
{
	const std::string owner = SignatureOrRunning(signature);
	if (owner.empty())
		return HOST_BAD_VALUE;

	// Held across load, merge and write, so two threads of this process cannot drop each other's
	// entries.
	std::lock_guard lock(sWriteLock);
	const std::string path = RecentDocumentsPath();
	BookmarkFile file;
	// Read right before writing, so that what others wrote meanwhile is kept.
	if (Load(path, &file) == FileState::kUnusable)
		return HOST_IO_ERROR;
	const std::string application = DesktopName(owner);
	// The launch line registered with each entry, "tunewell %u" for the desktop name "tunewell".
	const std::string exec = application + " %u";
	bool added = false;
	for (const HostEntryRef& ref : refs) {
		struct stat info;
		if (ref.Path().empty() || ::stat(ref.Path().c_str(), &info) != 0)
			continue;
		gchar* uri = g_filename_to_uri(ref.Path().c_str(), nullptr, nullptr);
		if (uri == nullptr)
			continue;
		// Title and MIME type are set only for a new item; an existing item keeps what other
		// applications gave it.
		if (!g_bookmark_file_has_item(file.get(), uri)) {
			gchar* display = g_filename_display_basename(ref.Path().c_str());
			g_bookmark_file_set_title(file.get(), uri, display);
			g_free(display);
			g_bookmark_file_set_mime_type(file.get(), uri, MimeTypeOf(ref.Path()));
		}
		// For an application already registered on the item, GLib raises its count and renews its
		// time stamp, which is what makes the document count as used just now.
		g_bookmark_file_add_application(file.get(), uri, application.c_str(), exec.c_str());
		if (!g_bookmark_file_has_group(file.get(), uri, owner.c_str(), nullptr))
			g_bookmark_file_add_group(file.get(), uri, owner.c_str());
		g_free(uri);
		added = true;
	}
	// When no document existed, the file is not rewritten.
	if (!added)
		return HOST_ENTRY_NOT_FOUND;

	gchar* folder = g_path_get_dirname(path.c_str());
	// Creates the data folder on first use, with access for the owner only.
	g_mkdir_with_parents(folder, 0700);
	g_free(folder);
	// g_bookmark_file_to_file writes a temporary file and renames it over the old one.
	GError* error = nullptr;
	bool written = g_bookmark_file_to_file(file.get(), path.c_str(), &error);
	g_clear_error(&error);
	return written ? HOST_OK : HOST_IO_ERROR;
}
