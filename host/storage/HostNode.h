// An existing file-system node. InitCheck fails with HOST_ENTRY_NOT_FOUND when the entry does
// not exist (links are followed).
#pragma once

#include <string>

#include "host/storage/HostEntry.h"
#include "host/kernel/HostStatus.h"

class HostNode {
public:
	HostNode() = default;
	explicit HostNode(const char* path);
	explicit HostNode(const HostEntryRef* ref);
	explicit HostNode(const HostEntry* entry);

	status_t SetTo(const char* path);
	status_t SetTo(const HostEntryRef* ref);
	status_t SetTo(const HostEntry* entry);
	void Unset();

	status_t InitCheck() const { return fStatus; }

private:
	status_t SetToEntry(const HostEntry& entry);

	std::string fPath;
	status_t fStatus { HOST_NO_INIT };
};
