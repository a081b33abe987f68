/*
 * Builds and queries absolute path strings; apart from reading the current folder to absolutise a
 * relative path, it never touches the file system.
 */
#include "host/storage/HostPath.h"

#include <filesystem>

HostPath::HostPath(const char* path, const char* leaf, bool normalize)
{
	SetTo(path, leaf, normalize);
}

HostPath::HostPath(const HostEntryRef* ref)
{
	SetTo(ref);
}

status_t HostPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = HOST_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = HOST_BAD_VALUE;
	std::error_code error;
	std::filesystem::path full(path);
	if (full.is_relative()) {
		full = std::filesystem::absolute(full, error);
		if (error)
			return fStatus = HOST_BAD_VALUE;
	}
	if (leaf != nullptr && leaf[0] != '\0')
		full /= leaf;
	// Trailing slashes are removed, but the root keeps its own: "/a/b/" gives "/a/b", and the
	// normalised "/a/b/.." gives "/a/", then "/a".
	std::string text = normalize ? full.lexically_normal().string() : full.string();
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	// A path of HOST_PATH_NAME_LENGTH characters or more fails.
	if (text.size() >= static_cast<size_t>(HOST_PATH_NAME_LENGTH))
		return fStatus = HOST_NAME_TOO_LONG;
	fPath = text;
	return fStatus = HOST_OK;
}

status_t HostPath::SetTo(const HostEntryRef* ref)
{
	Unset();
	if (ref == nullptr)
		return fStatus = HOST_BAD_VALUE;
	if (ref->Path().empty())
		return fStatus = HOST_ENTRY_NOT_FOUND;
	return SetTo(ref->Path().c_str());
}

status_t HostPath::Append(const char* relative, bool normalize)
{
	if (fStatus != HOST_OK)
		return fStatus;
	if (relative == nullptr || relative[0] == '/')
		return HOST_BAD_VALUE;
	// Copied first because SetTo clears fPath before reading its argument.
	std::string base = fPath;
	return SetTo(base.c_str(), relative, normalize);
}

status_t HostPath::GetParent(HostPath* parent) const
{
	if (parent == nullptr)
		return HOST_BAD_VALUE;
	if (fStatus != HOST_OK)
		return fStatus;
	// Normalised so that ".." is resolved first: "/a/b/.." has the parent "/", not "/a/b".
	HostPath normal(fPath.c_str(), nullptr, true);
	if (normal.fStatus != HOST_OK)
		return normal.fStatus;
	if (normal.fPath == "/")
		return HOST_ENTRY_NOT_FOUND;
	return parent->SetTo(std::filesystem::path(normal.fPath).parent_path().string().c_str());
}

void HostPath::Unset()
{
	fPath.clear();
	fStatus = HOST_NO_INIT;
}

const char* HostPath::Leaf() const
{
	if (fStatus != HOST_OK)
		return nullptr;
	size_t slash = fPath.rfind('/');
	// Every path that was set is absolute, so a slash is always found: "/a/b" gives "b", and "/"
	// gives "".
	return fPath.c_str() + slash + 1;
}
