/*
 * Keeps one file system entry as a reference plus a status. Each SetTo first clears the entry to
 * HOST_NO_INIT, then turns a path or reference into a HostEntryRef through SetToRealPath. Every
 * query checks that status before it touches the reference. The type tests run stat again on each
 * call, without following links, so they report the entry as it is now, not as it was at SetTo.
 */
#include "host/storage/HostEntry.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "host/storage/HostSystemRoot.h"

namespace {

bool StatPath(const std::string& path, struct stat* info, bool followLinks)
{
	// An empty path is refused before the system call, so an entry without a path reads as not
	// existing. followLinks picks stat over lstat, and every caller here passes false.
	if (path.empty())
		return false;
	return (followLinks ? ::stat(path.c_str(), info) : ::lstat(path.c_str(), info)) == 0;
}

} // namespace

HostEntry::HostEntry(const char* path, bool traverse)
{
	SetTo(path, traverse);
}

HostEntry::HostEntry(const HostEntryRef* ref, bool traverse)
{
	SetTo(ref, traverse);
}

status_t HostEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	HostPath normal;
	if (path == nullptr)
		return fStatus = HOST_BAD_VALUE;
	// The path is normalised by HostPath first, and a failure there becomes the entry's status.
	// Only the normalised path is mapped onto the platform and resolved.
	status_t status = normal.SetTo(path, nullptr, true);
	if (status != HOST_OK)
		return fStatus = status;
	return SetToRealPath(host_map_platform_path(normal.Path()), traverse);
}

status_t HostEntry::SetTo(const HostEntryRef* ref, bool traverse)
{
	Unset();
	if (ref == nullptr)
		return fStatus = HOST_BAD_VALUE;
	if (ref->Path().empty())
		return fStatus = HOST_ENTRY_NOT_FOUND;
	return SetToRealPath(ref->Path(), traverse);
}

status_t HostEntry::SetToRealPath(const std::string& path, bool traverse)
{
	std::string real = path;
	if (traverse) {
		std::error_code error;
		// canonical needs every part of the path to exist. On any error, such as a dangling link
		// or a missing entry, the unresolved path is kept, so traverse never makes SetTo fail on
		// its own.
		std::filesystem::path resolved = std::filesystem::canonical(path, error);
		if (!error)
			real = resolved.string();
	}
	// Whatever FromPath returns becomes the entry's status, so a path it refuses leaves InitCheck
	// failing and every query returning that status.
	return fStatus = HostEntryRef::FromPath(real, &fRef);
}

void HostEntry::Unset()
{
	fRef = HostEntryRef();
	fStatus = HOST_NO_INIT;
}

bool HostEntry::Exists() const
{
	struct stat info;
	return fStatus == HOST_OK && StatPath(fRef.Path(), &info, false);
}

bool HostEntry::IsFile() const
{
	struct stat info;
	return fStatus == HOST_OK && StatPath(fRef.Path(), &info, false) && S_ISREG(info.st_mode);
}

bool HostEntry::IsDirectory() const
{
	struct stat info;
	return fStatus == HOST_OK && StatPath(fRef.Path(), &info, false) && S_ISDIR(info.st_mode);
}

bool HostEntry::IsSymLink() const
{
	struct stat info;
	return fStatus == HOST_OK && StatPath(fRef.Path(), &info, false) && S_ISLNK(info.st_mode);
}

status_t HostEntry::GetName(char* name) const
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	// The buffer must also hold the terminating NUL, so a name of exactly HOST_FILE_NAME_LENGTH
	// bytes is refused. The memcpy below copies size()+1 bytes to include that NUL.
	if (fRef.name.size() >= static_cast<size_t>(HOST_FILE_NAME_LENGTH))
		return HOST_NAME_TOO_LONG;
	std::memcpy(name, fRef.name.c_str(), fRef.name.size() + 1);
	return HOST_OK;
}

status_t HostEntry::GetName(std::string* name) const
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	*name = fRef.name;
	return HOST_OK;
}

status_t HostEntry::GetPath(HostPath* path) const
{
	if (path == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	return path->SetTo(fRef.Path().c_str());
}

status_t HostEntry::GetRef(HostEntryRef* ref) const
{
	if (ref == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	*ref = fRef;
	return HOST_OK;
}

status_t HostEntry::GetParent(HostEntry* parent) const
{
	if (parent == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	// The parent is built straight from HostPath's parent, with no mapping and no link resolution.
	// `parent` is cleared only after that path is known, so a failing GetParent leaves it
	// untouched.
	HostPath path(fRef.Path().c_str());
	HostPath up;
	status_t status = path.GetParent(&up);
	if (status != HOST_OK)
		return status;
	parent->Unset();
	return parent->fStatus = HostEntryRef::FromPath(up.Path(), &parent->fRef);
}
