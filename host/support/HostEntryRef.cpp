/*
 * Builds entry references from raw device, folder and name values or from a path; a reference
 * built from a path also records its folder's path so it can report a full path. set_name keeps
 * that full path in step with a new name.
 */
#include "host/support/HostEntryRef.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

HostEntryRef::HostEntryRef(dev_t_host device, ino_t_host directory, const char* name)
	:
	device(device),
	directory(directory),
	name(name != nullptr ? name : "")
{
}

status_t HostEntryRef::set_name(const char* newName)
{
	if (newName == nullptr || std::strchr(newName, '/') != nullptr)
		return HOST_BAD_VALUE;
	name = newName;
	if (!fFolderPath.empty())
		fPath = fFolderPath == "/" ? "/" + name : fFolderPath + "/" + name;
	return HOST_OK;
}

status_t HostEntryRef::FromPath(const std::string& path, HostEntryRef* ref)
{
	if (ref == nullptr || path.empty())
		return HOST_BAD_VALUE;
	std::error_code error;
	std::filesystem::path full = std::filesystem::absolute(path, error);
	if (error)
		return HOST_BAD_VALUE;
	full = full.lexically_normal();
	// A trailing slash leaves an empty filename after normalizing; stepping to the parent makes
	// "/a/b/" name "b".
	if (full.has_filename() == false && full != full.root_path())
		full = full.parent_path();
	std::filesystem::path folder = full.parent_path();
	std::string leaf = full.filename().string();
	if (leaf.empty() || leaf == "." || leaf == "..") {
		// The root: it names itself.
		folder = full;
		leaf = ".";
	}
	struct stat info;
	// Only the folder has to exist; the leaf may be missing.
	if (::stat(folder.c_str(), &info) != 0)
		return HOST_ENTRY_NOT_FOUND;
	if (!S_ISDIR(info.st_mode))
		return HOST_NOT_A_DIRECTORY;
	ref->device = static_cast<dev_t_host>(info.st_dev);
	ref->directory = static_cast<ino_t_host>(info.st_ino);
	ref->name = leaf;
	ref->fFolderPath = folder.string();
	ref->fPath = leaf == "." ? ref->fFolderPath : full.string();
	return HOST_OK;
}
