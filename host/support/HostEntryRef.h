// A reference to a file-system entry: the device and folder it lives in and its leaf name.
// The entry need not exist. A reference made by HostEntry (or from a path) also remembers the
// folder's path, so it resolves to a full path; two references are equal when device, folder
// and name are equal.
#pragma once

#include <string>

#include "host/kernel/HostStatus.h"

using dev_t_host = int64;
using ino_t_host = int64;

class HostEntryRef {
public:
	HostEntryRef() = default;
	HostEntryRef(dev_t_host device, ino_t_host directory, const char* name);

	status_t set_name(const char* name);
	const char* Name() const { return name.c_str(); }
	// The full path of the entry; empty when the folder's path is unknown.
	const std::string& Path() const { return fFolderPath.empty() ? fFolderPath : fPath; }
	bool IsEmpty() const { return name.empty(); }

	bool operator==(const HostEntryRef& other) const
	{
		return device == other.device && directory == other.directory && name == other.name;
	}

	// For storage: the reference of an existing or missing entry given by its real path.
	static status_t FromPath(const std::string& path, HostEntryRef* ref);

	dev_t_host device { -1 };
	ino_t_host directory { -1 };
	std::string name;

private:
	std::string fFolderPath;
	std::string fPath;
};
