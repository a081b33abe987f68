/*
 * Resolves a path, ref or entry to an existing file-system object and keeps its path. Every SetTo
 * clears the old state first, so a failed call leaves the node unset with its error in fStatus.
 */
#include "host/storage/HostNode.h"

#include <sys/stat.h>

HostNode::HostNode(const char* path)
{
	SetTo(path);
}

HostNode::HostNode(const HostEntryRef* ref)
{
	SetTo(ref);
}

HostNode::HostNode(const HostEntry* entry)
{
	SetTo(entry);
}

status_t HostNode::SetTo(const char* path)
{
	Unset();
	if (path == nullptr)
		return fStatus = HOST_BAD_VALUE;
	HostEntry entry(path, true);
	return SetToEntry(entry);
}

status_t HostNode::SetTo(const HostEntryRef* ref)
{
	Unset();
	if (ref == nullptr)
		return fStatus = HOST_BAD_VALUE;
	HostEntry entry(ref, true);
	return SetToEntry(entry);
}

status_t HostNode::SetTo(const HostEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return fStatus = HOST_BAD_VALUE;
	return SetToEntry(*entry);
}

status_t HostNode::SetToEntry(const HostEntry& entry)
{
	if (entry.InitCheck() != HOST_OK)
		return fStatus = entry.InitCheck();
	HostPath path;
	entry.GetPath(&path);
	struct stat info;
	// stat follows links, so a link whose target is gone counts as not found.
	if (::stat(path.Path(), &info) != 0)
		return fStatus = HOST_ENTRY_NOT_FOUND;
	fPath = path.Path();
	return fStatus = HOST_OK;
}

void HostNode::Unset()
{
	fPath.clear();
	fStatus = HOST_NO_INIT;
}
