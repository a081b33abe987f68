// An absolute path without a trailing slash. It is kept as given unless normalisation is asked
// for ("." and ".." resolved by name, repeated slashes merged), so a stored song path reads back
// exactly as it was set. Platform paths such as "/boot/tarn/etc/synth/Patches.hsb" are kept as they are; HostEntry and HostNode
// map them onto the system root when they touch the file system.
#pragma once

#include <string>

#include "host/support/HostEntryRef.h"
#include "host/kernel/HostStatus.h"
#include "host/storage/HostStorageDefs.h"

class HostPath {
public:
	HostPath() = default;
	explicit HostPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	explicit HostPath(const HostEntryRef* ref);

	// A relative path is taken from the current folder; `leaf` (optional, relative) is appended.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const HostEntryRef* ref);
	status_t Append(const char* relative, bool normalize = false);
	// The folder holding the normalised path.
	status_t GetParent(HostPath* parent) const;
	void Unset();

	status_t InitCheck() const { return fStatus; }
	// Null until successfully set.
	const char* Path() const { return fStatus == HOST_OK ? fPath.c_str() : nullptr; }
	// The last component ("" for the root); null until successfully set.
	const char* Leaf() const;

	bool operator==(const HostPath& other) const
	{
		return fStatus == other.fStatus && fPath == other.fPath;
	}

private:
	std::string fPath;
	status_t fStatus { HOST_NO_INIT };
};
