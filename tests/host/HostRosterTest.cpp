// test-label: input
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/HostRoster.h"

namespace {

// Used both as the bookmark group the roster files entries under and as the filter for queries.
constexpr const char* kSignature = "application/x-vnd.qz.tunewell";

// Another application's entries, as a desktop writes them: two documents with their own
// applications, groups, a private flag and metadata of their own.
constexpr const char* kOtherEntries = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/user/notes.txt" added="2024-01-02T03:04:05.000001Z" modified="2024-01-02T03:04:05.000001Z" visited="2024-01-02T03:04:05.000001Z">
    <title>My notes</title>
    <desc>Shopping list</desc>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups><bookmark:group>Editor</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2024-01-02T03:04:05.000001Z" count="7"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="file:///home/user/song.mid" added="2023-05-06T07:08:09.000002Z" modified="2023-05-06T07:08:09.000002Z" visited="2023-05-06T07:08:09.000002Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="audio/midi"/>
        <bookmark:applications>
          <bookmark:application name="timidity" exec="&apos;timidity %f&apos;" modified="2023-05-06T07:08:09.000002Z" count="2"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// Whole seconds times a million plus the microsecond part, so the fractional timestamps in the
// entries are compared exactly and not only to the second.
long long Microseconds(GDateTime* when)
{
	return static_cast<long long>(g_date_time_to_unix(when)) * 1000000 + g_date_time_get_microsecond(when);
}

// What an entry means, read back through GLib: everything another application may rely on.
std::string Describe(GBookmarkFile* file, const char* uri)
{
	// Each field is followed by "|", so a missing or altered field changes the string. A null
	// string is written as "-".
	std::ostringstream out;
	// GLib's string getters return copies owned by the caller, so each one is freed once it has
	// been written.
	auto take = [&](gchar* text) {
		out << (text != nullptr ? text : "-") << "|";
		g_free(text);
	};
	take(g_bookmark_file_get_title(file, uri, nullptr));
	take(g_bookmark_file_get_description(file, uri, nullptr));
	take(g_bookmark_file_get_mime_type(file, uri, nullptr));
	out << g_bookmark_file_get_is_private(file, uri, nullptr) << "|";
	// The three date getters share one signature, so they are called in turn. A date that is
	// absent is written as 0.
	for (auto get : { g_bookmark_file_get_added_date_time, g_bookmark_file_get_modified_date_time,
			g_bookmark_file_get_visited_date_time }) {
		GDateTime* when = get(file, uri, nullptr);
		out << (when != nullptr ? Microseconds(when) : 0) << "|";
	}
	gsize count = 0;
	// count receives the number of groups. The array is freed below with g_strfreev.
	gchar** groups = g_bookmark_file_get_groups(file, uri, &count, nullptr);
	for (gsize i = 0; i < count; i++)
		out << "group:" << groups[i] << "|";
	g_strfreev(groups);
	// count is reused for the applications, since the groups loop has already finished with it.
	gchar** apps = g_bookmark_file_get_applications(file, uri, &count, nullptr);
	for (gsize i = 0; i < count; i++) {
		gchar* exec = nullptr;
		guint uses = 0;
		GDateTime* stamp = nullptr;
		// Gets each application's command line, use count and timestamp, so a roster that rewrote
		// another program's registration would change the description.
		g_bookmark_file_get_application_info(file, uri, apps[i], &exec, &uses, &stamp, nullptr);
		out << "app:" << apps[i] << "," << exec << "," << uses << ","
			<< (stamp != nullptr ? Microseconds(stamp) : 0) << "|";
		g_free(exec);
	}
	g_strfreev(apps);
	return out.str();
}

// Each test gets a fresh temporary XDG_DATA_HOME, so the roster's shared file is created inside it
// and never in the user's real data folder.
class HostRosterTest : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's name
		// afterwards.
		char pattern[] = "/tmp/tunewell-roster-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		// The old value is saved for TearDown. An empty saved value is treated as unset there.
		const char* old = std::getenv("XDG_DATA_HOME");
		fOldDataHome = old != nullptr ? old : "";
		setenv("XDG_DATA_HOME", (fFolder + "/data").c_str(), 1);
		fXbel = fFolder + "/data/recently-used.xbel";
		// Confirms the roster takes its path from XDG_DATA_HOME before any test reads or writes
		// the file.
		ASSERT_EQ(HostRoster::RecentDocumentsPath(), fXbel);
	}
	void TearDown() override
	{
		if (fOldDataHome.empty())
			unsetenv("XDG_DATA_HOME");
		else
			setenv("XDG_DATA_HOME", fOldDataHome.c_str(), 1);
		EXPECT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	}

	// Writes a few bytes so the file exists and the ref can be resolved from its path.
	HostEntryRef Document(const std::string& name)
	{
		std::ofstream(fFolder + "/" + name) << "MThd";
		HostEntryRef ref;
		EXPECT_EQ(HostEntryRef::FromPath(fFolder + "/" + name, &ref), HOST_OK);
		return ref;
	}
	std::vector<std::string> Recent(int32 count, const char* signature = kSignature)
	{
		HostMessage refs;
		// An int32 value is put under "refs" beforehand, so the test shows the call replaces
		// whatever the message held under that name.
		refs.AddInt32("refs", 99); // replaced, whatever it held
		EXPECT_EQ(host_roster->GetRecentDocuments(&refs, count, nullptr, signature), HOST_OK);
		std::vector<std::string> names;
		HostEntryRef ref;
		// Names are collected in the order the roster returned them, newest first.
		for (int32 i = 0; refs.FindRef("refs", i, &ref) == HOST_OK; i++)
			names.push_back(ref.Name());
		return names;
	}
	// Raw bytes of the shared file, used to show that a failed add left it untouched.
	std::string FileBytes()
	{
		std::ifstream in(fXbel, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	std::string fFolder;
	std::string fOldDataHome;
	std::string fXbel;
};

} // namespace

TEST_F(HostRosterTest, SharesTheFileWithOtherApplicationsWithoutChangingTheirEntries)
{
	// Seeds the file with another application's two entries and keeps a parsed copy to compare
	// against later.
	ASSERT_EQ(g_mkdir_with_parents((fFolder + "/data").c_str(), 0700), 0);
	std::ofstream(fXbel) << kOtherEntries;
	GBookmarkFile* before = g_bookmark_file_new();
	ASSERT_TRUE(g_bookmark_file_load_from_file(before, fXbel.c_str(), nullptr));
	const char* others[] = { "file:///home/user/notes.txt", "file:///home/user/song.mid" };

	HostEntryRef first = Document("first.kar");
	HostEntryRef second = Document("second song.mid");
	ASSERT_EQ(host_roster->AddToRecentDocuments(&first, kSignature), HOST_OK);
	ASSERT_EQ(host_roster->AddToRecentDocuments(&second, kSignature), HOST_OK);
	// The most recently added document comes first.
	EXPECT_EQ(Recent(20), (std::vector<std::string> { "second song.mid", "first.kar" }));
	// Opened again: first again.
	ASSERT_EQ(host_roster->AddToRecentDocuments(&first, kSignature), HOST_OK);
	// Adding first.kar again moves it back to the front, and a count of 1 returns only that
	// document.
	EXPECT_EQ(Recent(20), (std::vector<std::string> { "first.kar", "second song.mid" }));
	EXPECT_EQ(Recent(1), (std::vector<std::string> { "first.kar" }));
	// Documents filed under another signature are not returned.
	EXPECT_TRUE(Recent(20, "application/x-vnd.other").empty());
	// Another instance records a document meanwhile: the next query sees it.
	HostEntryRef third = Document("third.mid");
	{
		// Another instance is simulated by writing the entry straight through GLib. The next query
		// must re-read the file to see third.mid.
		GBookmarkFile* file = g_bookmark_file_new();
		ASSERT_TRUE(g_bookmark_file_load_from_file(file, fXbel.c_str(), nullptr));
		gchar* uri = g_filename_to_uri(third.Path().c_str(), nullptr, nullptr);
		g_bookmark_file_add_application(file, uri, "tunewell", "tunewell %u");
		g_bookmark_file_add_group(file, uri, kSignature);
		g_free(uri);
		ASSERT_TRUE(g_bookmark_file_to_file(file, fXbel.c_str(), nullptr));
		g_bookmark_file_free(file);
	}
	EXPECT_EQ(Recent(20), (std::vector<std::string> { "third.mid", "first.kar", "second song.mid" }));

	GBookmarkFile* after = g_bookmark_file_new();
	ASSERT_TRUE(g_bookmark_file_load_from_file(after, fXbel.c_str(), nullptr));
	// Five entries: the two foreign ones plus first, second and third. Adding first twice did not
	// create a duplicate.
	EXPECT_EQ(g_bookmark_file_get_size(after), 5);
	// The foreign entries must match field by field, including the private flag, groups,
	// applications and microsecond timestamps.
	for (const char* uri : others)
		EXPECT_EQ(Describe(after, uri), Describe(before, uri)) << uri;
	// Ours is registered under the desktop name, with the signature as its group.
	gchar* uri = g_filename_to_uri(first.Path().c_str(), nullptr, nullptr);
	guint uses = 0;
	gchar* exec = nullptr;
	EXPECT_TRUE(g_bookmark_file_get_application_info(after, uri, "tunewell", &exec, &uses,
		nullptr, nullptr));
	// Two uses, because first.kar was added twice.
	EXPECT_EQ(uses, 2u);
	EXPECT_EQ(std::string(exec), std::string("tunewell ") + uri); // GLib expands %u when read
	EXPECT_TRUE(g_bookmark_file_has_group(after, uri, kSignature, nullptr));
	g_free(exec);
	g_free(uri);
	g_bookmark_file_free(before);
	g_bookmark_file_free(after);
}

TEST_F(HostRosterTest, ListsAtMostTheAskedCountOfDocumentsThatStillExist)
{
	std::vector<std::string> expected;
	// Inserting each name at the front gives newest-first order, song24 down to song0.
	for (int i = 0; i < 25; i++) {
		std::string name = "song" + std::to_string(i) + ".mid";
		HostEntryRef ref = Document(name);
		ASSERT_EQ(host_roster->AddToRecentDocuments(&ref, kSignature), HOST_OK);
		expected.insert(expected.begin(), name);
	}
	// song24 is deleted, so it drops out. The list then holds song23 down to song4, 20 names.
	ASSERT_EQ(unlink((fFolder + "/song24.mid").c_str()), 0);
	expected.erase(expected.begin());
	expected.resize(20);
	EXPECT_EQ(Recent(20), expected);
	// A count of zero gives no documents at all.
	EXPECT_TRUE(Recent(0).empty());
	// A document that does not exist is not recorded.
	HostEntryRef gone = Document("gone.mid");
	ASSERT_EQ(unlink(gone.Path().c_str()), 0);
	// A document that was deleted after its ref was made is refused with HOST_ENTRY_NOT_FOUND.
	EXPECT_EQ(host_roster->AddToRecentDocuments(&gone, kSignature), HOST_ENTRY_NOT_FOUND);
	// This ref is built from numbers and a name, not from a path, and it is refused with
	// HOST_BAD_VALUE.
	HostEntryRef pathless(1, 2, "x.mid");
	EXPECT_EQ(host_roster->AddToRecentDocuments(&pathless, kSignature), HOST_BAD_VALUE);
}

TEST_F(HostRosterTest, AMissingFileIsCreated)
{
	// Neither the data folder nor the file exists yet. The query is empty, and the add below must
	// create both.
	EXPECT_TRUE(Recent(20).empty());
	HostEntryRef ref = Document("only.mid");
	ASSERT_EQ(host_roster->AddToRecentDocuments(&ref, kSignature), HOST_OK);
	EXPECT_EQ(Recent(20), (std::vector<std::string> { "only.mid" }));
}

TEST_F(HostRosterTest, AnUnusableFileReadsAsEmptyAndIsNeverReplaced)
{
	ASSERT_EQ(g_mkdir_with_parents((fFolder + "/data").c_str(), 0700), 0);
	std::string truncated = kOtherEntries;
	// Half of the well-formed file leaves its XML elements unclosed.
	truncated.resize(truncated.size() / 2);
	struct Case {
		const char* what;
		std::string bytes;
	};
	// The length comes from sizeof minus the terminator, so the zero byte inside the literal is
	// kept. A C-string constructor would stop at it.
	static constexpr char kGarbage[] = "\x00\xff\x13 not xml at all";
	const Case cases[] = {
		{ "garbage", std::string(kGarbage, sizeof(kGarbage) - 1) },
		{ "truncated", truncated },
		{ "not a bookmark file", "<?xml version=\"1.0\"?><html><body/></html>" },
	};
	HostEntryRef ref = Document("mine.mid");
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		std::ofstream(fXbel, std::ios::binary | std::ios::trunc) << test.bytes;
		// A null signature queries without a filter, and even that returns nothing for an unusable
		// file.
		EXPECT_TRUE(Recent(20, nullptr).empty());
		// The add fails with HOST_IO_ERROR, and the file's bytes must stay exactly as written.
		EXPECT_EQ(host_roster->AddToRecentDocuments(&ref, kSignature), HOST_IO_ERROR);
		EXPECT_EQ(FileBytes(), test.bytes);
	}
	// Huge: not even read.
	ASSERT_EQ(truncate(fXbel.c_str(), HostRoster::kLargestFile + 1), 0);
	EXPECT_TRUE(Recent(20, nullptr).empty());
	EXPECT_EQ(host_roster->AddToRecentDocuments(&ref, kSignature), HOST_IO_ERROR);
	struct stat info;
	ASSERT_EQ(stat(fXbel.c_str(), &info), 0);
	EXPECT_EQ(info.st_size, HostRoster::kLargestFile + 1);
}
