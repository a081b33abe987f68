// Decides which entries an open panel lists.
#pragma once

#include "host/support/HostEntryRef.h"

class HostRefFilter {
public:
	virtual ~HostRefFilter() = default;
	// True to list the entry; `folder` tells a folder from a file.
	virtual bool Filter(const HostEntryRef* ref, const char* name, bool folder) = 0;
};
