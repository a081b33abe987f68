/*
 * Answers neighbour and selection requests for one folder on its own looper thread.
 * AnswerNeighbour and TakeSelection check the scripting specifier. FindNeighbour lists the
 * folder's visible regular files, keeps those strictly on the asked side of the reference's name
 * in natural order, and tests them nearest first for being a song by extension or MIDI header.
 * Only fSelection lasts between requests.
 */
#include "host/app/HostFolderService.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/support/HostNaturalOrder.h"

namespace {

bool HasMidiHeader(const std::string& path)
{
	// O_NONBLOCK keeps opening a special file such as a FIFO from blocking the service's thread.
	int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	char header[12] = {};
	ssize_t got = ::read(fd, header, sizeof(header));
	::close(fd);
	// Four bytes settle a standard MIDI header; a RIFF file needs all 12 bytes, with its form type
	// at offset 8.
	if (got >= 4 && std::memcmp(header, "MThd", 4) == 0)
		return true;
	return got >= 12 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "RMID", 4) == 0;
}

std::string Join(const std::string& folder, std::string_view name)
{
	std::string path = folder;
	// Adds a slash only when missing: "/" with "a.mid" gives "/a.mid", not "//a.mid".
	if (path.empty() || path.back() != '/')
		path += '/';
	path += name;
	return path;
}

// The names of the folder's visible regular files (links followed); false when unreadable.
bool ListFiles(const std::string& folderPath, std::vector<std::string>* names)
{
	DIR* folder = ::opendir(folderPath.c_str());
	if (folder == nullptr)
		return false;
	const int folderFd = ::dirfd(folder);
	while (const dirent* entry = ::readdir(folder)) {
		// A leading dot also skips "." and "..".
		if (entry->d_name[0] == '.')
			continue;
		bool file = entry->d_type == DT_REG;
		if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
			struct stat info;
			// Flag 0 follows links, so a link to a regular file counts and a dangling link does
			// not.
			file = ::fstatat(folderFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
		}
		if (file)
			names->emplace_back(entry->d_name);
	}
	::closedir(folder);
	return true;
}

} // namespace

bool HostFolderService::HasSongExtension(std::string_view name)
{
	static constexpr std::string_view kExtensions[] = { ".mid", ".midi", ".kar", ".rmi" };
	for (std::string_view extension : kExtensions) {
		// The name must be longer than the extension, so a file named just ".mid" does not match.
		if (name.size() <= extension.size())
			continue;
		std::string_view tail = name.substr(name.size() - extension.size());
		bool same = std::equal(tail.begin(), tail.end(), extension.begin(),
			[](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
		if (same)
			return true;
	}
	return false;
}

HostFolderService::HostFolderService(const std::string& folderPath)
	:
	HostLooper("folder service"),
	fFolderPath(folderPath)
{
}

HostEntryRef HostFolderService::Selection()
{
	// fSelection is written by TakeSelection on the service thread; copying it under the looper's
	// lock gives a whole value.
	if (!Lock())
		return fSelection;
	HostEntryRef selection = fSelection;
	Unlock();
	return selection;
}

bool HostFolderService::IsSong(const std::string& folderPath, std::string_view name)
{
	return HasSongExtension(name) || HasMidiHeader(Join(folderPath, name));
}

status_t HostFolderService::FindNeighbour(const std::string& folderPath, const HostEntryRef& from,
	bool next, HostEntryRef* result)
{
	if (result == nullptr || from.IsEmpty())
		return HOST_BAD_VALUE;
	struct stat folderInfo;
	if (::stat(folderPath.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
		return HOST_ENTRY_NOT_FOUND;
	// The reference must name this folder by device and inode; the file itself need not exist any
	// more.
	if (from.device != static_cast<dev_t_host>(folderInfo.st_dev)
		|| from.directory != static_cast<ino_t_host>(folderInfo.st_ino)) {
		return HOST_BAD_VALUE;
	}
	std::vector<std::string> names;
	if (!ListFiles(folderPath, &names))
		return HOST_ENTRY_NOT_FOUND;
	// Only the names on the asked side matter; sort just those, nearest first.
	const std::string_view origin = from.name;
	// Removes the origin and everything on the wrong side; names equal to it in natural order go
	// too.
	auto onOtherSide = [&](const std::string& name) {
		int order = HostNaturalOrder::Compare(name, origin);
		return next ? order <= 0 : order >= 0;
	};
	names.erase(std::remove_if(names.begin(), names.end(), onOtherSide), names.end());
	auto nearer = [&](const std::string& a, const std::string& b) {
		// For "previous" the order is reversed, so min_element yields the largest name below the
		// origin.
		return next ? HostNaturalOrder::Less(a, b) : HostNaturalOrder::Less(b, a);
	};
	// Most folders hold songs only: look at the nearest first before sorting the rest.
	while (!names.empty()) {
		auto nearest = std::min_element(names.begin(), names.end(), nearer);
		if (IsSong(folderPath, *nearest))
			return HostEntryRef::FromPath(Join(folderPath, *nearest), result);
		names.erase(nearest);
		if (names.size() > 64) {
			std::sort(names.begin(), names.end(), nearer);
			for (const std::string& name : names) {
				if (IsSong(folderPath, name))
					return HostEntryRef::FromPath(Join(folderPath, name), result);
			}
			break;
		}
	}
	return HOST_ENTRY_NOT_FOUND;
}

void HostFolderService::MessageReceived(HostMessage* message)
{
	switch (message->what) {
		case HOST_GET_PROPERTY:
			AnswerNeighbour(message);
			break;
		case HOST_SET_PROPERTY:
			TakeSelection(message);
			break;
		default:
			// Any other request falls to the base handler.
			HostLooper::MessageReceived(message);
	}
}

void HostFolderService::AnswerNeighbour(HostMessage* message)
{
	HostMessage specifier;
	int32 index = 0;
	int32 kind = 0;
	const char* property = nullptr;
	HostEntryRef from;
	// A failure of GetCurrentSpecifier itself is sent back as "error" in a HOST_REPLY, unless it
	// is one of the two codes answered as not understood.
	status_t status = message->GetCurrentSpecifier(&index, &specifier, &kind, &property);
	if (status == HOST_OK
		&& ((uint32(kind) != kNextSpecifier && uint32(kind) != kPreviousSpecifier)
			|| std::strcmp(property, "Entry") != 0 || specifier.FindRef("data", &from) != HOST_OK)) {
		status = HOST_BAD_SCRIPT_SYNTAX;
	}
	HostEntryRef neighbour;
	if (status == HOST_OK)
		status = FindNeighbour(fFolderPath, from, uint32(kind) == kNextSpecifier, &neighbour);
	if (status == HOST_BAD_SCRIPT_SYNTAX || status == HOST_BAD_VALUE) {
		HostMessage reply(HOST_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", status);
		message->SendReply(&reply);
		return;
	}
	HostMessage reply(HOST_REPLY);
	// HOST_ENTRY_NOT_FOUND gets a normal reply without "result".
	if (status == HOST_OK)
		reply.AddRef("result", &neighbour);
	reply.AddInt32("error", status);
	message->SendReply(&reply);
}

void HostFolderService::TakeSelection(HostMessage* message)
{
	int32 index = 0;
	int32 kind = 0;
	const char* property = nullptr;
	HostEntryRef selection;
	status_t status = message->GetCurrentSpecifier(&index, nullptr, &kind, &property);
	if (status == HOST_OK
		&& (uint32(kind) != HOST_DIRECT_SPECIFIER || std::strcmp(property, "Selection") != 0
			|| message->FindRef("data", &selection) != HOST_OK)) {
		status = HOST_BAD_SCRIPT_SYNTAX;
	}
	if (status == HOST_OK)
		fSelection = selection;
	// Only a sender that waits gets a reply, for success and failure alike.
	if (!message->IsSourceWaiting())
		return;
	HostMessage reply(status == HOST_OK ? HOST_REPLY : HOST_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", status);
	message->SendReply(&reply);
}
