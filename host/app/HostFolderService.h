// Stands in for the file manager's window of one folder, so that a player opened from the
// desktop can step to the previous or next song of that folder.
//
// Threads: a looper of its own. Requests are answered on its thread; the folder is read afresh
// at each request, so files added or removed meanwhile are seen. The lock guards the remembered
// selection.
//
// Requests (a messenger to the service is all a client needs; it stays valid while it runs):
// - HOST_GET_PROPERTY whose current specifier is a message of kind 'snxt' (next) or 'sprv'
//   (previous) with "property" = "Entry" and "data" = an entry reference in the folder. The
//   reply (HOST_REPLY) holds "result", the neighbouring song in natural, case-insensitive name
//   order, and "error" = HOST_OK. Before the first or after the last song the reply has no
//   "result" and "error" = HOST_ENTRY_NOT_FOUND; the reference need not exist any more (the
//   neighbour is found by its name). A missing or wrong specifier, or a reference outside the
//   folder, gets HOST_MESSAGE_NOT_UNDERSTOOD with "error" = HOST_BAD_SCRIPT_SYNTAX or
//   HOST_BAD_VALUE.
// - HOST_SET_PROPERTY with the direct specifier "Selection" and "data" = an entry reference:
//   remembered as the selection; no reply (a sender that waits gets an empty HOST_REPLY).
//
// Songs: names ending in .mid, .midi, .kar or .rmi (any case), and other files that start with
// a MIDI header ("MThd", or a RIFF "RMID" file). Hidden names (a leading dot) are skipped.
#pragma once

#include <string>
#include <string_view>

#include "host/app/HostLooper.h"
#include "host/support/HostEntryRef.h"

class HostFolderService : public HostLooper {
public:
	static constexpr uint32 kNextSpecifier = 'snxt';
	static constexpr uint32 kPreviousSpecifier = 'sprv';

	explicit HostFolderService(const std::string& folderPath);

	const std::string& FolderPath() const { return fFolderPath; }
	// The last selection set through HOST_SET_PROPERTY (empty before the first).
	HostEntryRef Selection();

	void MessageReceived(HostMessage* message) override;

	// Whether `name` ends in a song extension: .mid, .midi, .kar or .rmi, any case.
	static bool HasSongExtension(std::string_view name);
	// Whether `name` in `folderPath` is a song (by its name, else by its first bytes).
	static bool IsSong(const std::string& folderPath, std::string_view name);
	// The neighbouring song of `from` in the folder; HOST_ENTRY_NOT_FOUND at either end or when
	// the folder cannot be read, HOST_BAD_VALUE when `from` lies in another folder.
	static status_t FindNeighbour(const std::string& folderPath, const HostEntryRef& from,
		bool next, HostEntryRef* result);

private:
	void AnswerNeighbour(HostMessage* message);
	void TakeSelection(HostMessage* message);

	const std::string fFolderPath;
	HostEntryRef fSelection;
};
