// An entry in the file system, given by path or reference; it need not exist, but its folder
// must (otherwise InitCheck fails with HOST_ENTRY_NOT_FOUND). Paths under "/boot/tarn" are
// mapped onto the system root first. With `traverse`, a symbolic link stands for the entry it
// points to (a dangling link stays itself).
#pragma once

#include <string>

#include "host/support/HostEntryRef.h"
#include "host/storage/HostPath.h"
#include "host/kernel/HostStatus.h"
#include "host/storage/HostStorageDefs.h"

class HostEntry {
public:
	HostEntry() = default;
	explicit HostEntry(const char* path, bool traverse = false);
	explicit HostEntry(const HostEntryRef* ref, bool traverse = false);

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const HostEntryRef* ref, bool traverse = false);
	void Unset();

	status_t InitCheck() const { return fStatus; }
	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	// `name` must hold HOST_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	status_t GetName(std::string* name) const;
	// The real path (after mapping and, with traverse, after following links).
	status_t GetPath(HostPath* path) const;
	status_t GetRef(HostEntryRef* ref) const;
	status_t GetParent(HostEntry* parent) const;

private:
	status_t SetToRealPath(const std::string& path, bool traverse);

	HostEntryRef fRef;
	status_t fStatus { HOST_NO_INIT };
};
