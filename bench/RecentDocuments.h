// Benchmark fixtures for documents: a temporary folder of song files, and the desktop's
// recently-used.xbel in it filled as another application and this one share it.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/app/HostRoster.h"

namespace bench {

// A temporary folder of `count` song files, removed at the end.
class SongFolder {
public:
	explicit SongFolder(int count)
	{
		char pattern[] = "/tmp/tunewell-bench-XXXXXX";
		fPath = mkdtemp(pattern);
		for (int i = 0; i < count; i++)
			std::ofstream(Song(i)) << "MThd";
	}
	~SongFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }
	std::string Song(int i) const { return fPath + "/song " + std::to_string(i) + ".mid"; }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// Points XDG_DATA_HOME into the folder and writes a recently-used.xbel there with an entry for
// each of the folder's `count` songs: half of them ours under `signature`, half another
// application's, interleaved. The variable is unset again with the object.
class SharedRecentDocuments {
public:
	SharedRecentDocuments(const SongFolder& folder, int count, const char* signature)
	{
		const std::string data = folder.Path() + "/data";
		setenv("XDG_DATA_HOME", data.c_str(), 1);
		g_mkdir_with_parents(data.c_str(), 0700);
		GBookmarkFile* file = g_bookmark_file_new();
		for (int i = 0; i < count; i++) {
			gchar* uri = g_filename_to_uri(folder.Song(i).c_str(), nullptr, nullptr);
			g_bookmark_file_set_mime_type(file, uri, "audio/midi");
			if (i % 2 == 0) {
				g_bookmark_file_add_application(file, uri, "tunewell", "tunewell %u");
				g_bookmark_file_add_group(file, uri, signature);
			} else {
				g_bookmark_file_add_application(file, uri, "timidity", "timidity %f");
			}
			g_free(uri);
		}
		g_bookmark_file_to_file(file, HostRoster::RecentDocumentsPath().c_str(), nullptr);
		g_bookmark_file_free(file);
	}
	~SharedRecentDocuments() { unsetenv("XDG_DATA_HOME"); }

	// Gives the file a new modification time, as when another application wrote it, so the
	// next query reads and parses it afresh.
	void Touch()
	{
		const timespec times[2] = { { 0, UTIME_OMIT }, { 1700000000 + ++fTick, 0 } };
		utimensat(AT_FDCWD, HostRoster::RecentDocumentsPath().c_str(), times, 0);
	}

private:
	int64_t fTick { 0 };
};

} // namespace bench
