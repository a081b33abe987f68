// test-label: input
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/storage/HostEntry.h"
#include "host/storage/HostNode.h"
#include "host/storage/HostPath.h"
#include "host/storage/HostSystemRoot.h"

namespace {

// Builds a temporary tree: a "root" folder holding etc/bank.hsb, a song.mid file, and link.mid as
// a symlink to it. The root environment variable is pointed at "root/" for the test and restored
// afterwards.
class HostStorage : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/tunewell-storage-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		ASSERT_EQ(mkdir((fFolder + "/root").c_str(), 0755), 0);
		ASSERT_EQ(mkdir((fFolder + "/root/etc").c_str(), 0755), 0);
		std::ofstream(fFolder + "/root/etc/bank.hsb") << "bank";
		std::ofstream(fFolder + "/song.mid") << "MThd";
		// The link holds the song's absolute path, so following it does not depend on the working
		// directory.
		ASSERT_EQ(symlink((fFolder + "/song.mid").c_str(), (fFolder + "/link.mid").c_str()), 0);
		const char* old = std::getenv("TUNEWELL_ROOT");
		fOldRoot = old != nullptr ? old : "";
		// The value ends in a slash, yet the first mapping case expects the bare prefix to map to
		// root without one, so mapping must drop that slash.
		setenv("TUNEWELL_ROOT", (fFolder + "/root/").c_str(), 1);
	}
	void TearDown() override
	{
		// As in the startup fixture, an old value that was empty is unset rather than restored.
		if (fOldRoot.empty())
			unsetenv("TUNEWELL_ROOT");
		else
			setenv("TUNEWELL_ROOT", fOldRoot.c_str(), 1);
		std::string command = "rm -rf '" + fFolder + "'";
		EXPECT_EQ(std::system(command.c_str()), 0);
	}

	std::string fFolder;
	std::string fOldRoot;
};

} // namespace

// The prefix is replaced only as a whole path component: "/boot/tarnish/x" and "/boot" pass
// through unchanged, as do paths outside it.
TEST_F(HostStorage, SystemFolderPathsMapOntoTheRoot)
{
	const std::string root = fFolder + "/root";
	struct Case { const char* path; std::string mapped; };
	const Case cases[] = {
		{ "/boot/tarn", root },
		{ "/boot/tarn/etc/bank.hsb", root + "/etc/bank.hsb" },
		{ "/boot/tarnish/x", "/boot/tarnish/x" },
		{ "/boot", "/boot" },
		{ "/home/user/song.mid", "/home/user/song.mid" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(host_map_platform_path(c.path), c.mapped) << c.path;

	// The entry both maps and resolves "..", so its path comes back as root + "/etc/bank.hsb".
	HostEntry bank("/boot/tarn/etc/../etc/bank.hsb");
	ASSERT_EQ(bank.InitCheck(), HOST_OK);
	EXPECT_TRUE(bank.Exists());
	HostPath path;
	ASSERT_EQ(bank.GetPath(&path), HOST_OK);
	EXPECT_EQ(std::string(path.Path()), root + "/etc/bank.hsb");
	EXPECT_STREQ(path.Leaf(), "bank.hsb");
	EXPECT_EQ(HostNode("/boot/tarn/etc/bank.hsb").InitCheck(), HOST_OK);
}

TEST_F(HostStorage, EntriesReferencesAndNodes)
{
	HostEntry song((fFolder + "/song.mid").c_str());
	ASSERT_EQ(song.InitCheck(), HOST_OK);
	HostEntryRef ref;
	ASSERT_EQ(song.GetRef(&ref), HOST_OK);
	EXPECT_STREQ(ref.Name(), "song.mid");
	char name[HOST_FILE_NAME_LENGTH];
	ASSERT_EQ(song.GetName(name), HOST_OK);
	EXPECT_STREQ(name, "song.mid");

	// A reference resolves back to the same path and entry.
	HostPath fromRef(&ref);
	ASSERT_EQ(fromRef.InitCheck(), HOST_OK);
	EXPECT_EQ(std::string(fromRef.Path()), fFolder + "/song.mid");
	// An entry built from a ref yields an equal ref, so refs round-trip.
	HostEntry again(&ref);
	HostEntryRef sameRef;
	again.GetRef(&sameRef);
	EXPECT_EQ(sameRef, ref);

	// Links: kept as themselves, or followed.
	HostEntry link((fFolder + "/link.mid").c_str());
	EXPECT_TRUE(link.IsSymLink());
	// The second argument follows the link, so the entry's ref equals the song's own ref, while
	// the unfollowed entry stays the link.
	HostEntry followed((fFolder + "/link.mid").c_str(), true);
	HostEntryRef target;
	followed.GetRef(&target);
	EXPECT_EQ(target, ref);

	// A missing file in an existing folder is a valid entry that does not exist; a node on it
	// fails. A missing folder fails outright.
	HostEntry missing((fFolder + "/gone.mid").c_str());
	EXPECT_EQ(missing.InitCheck(), HOST_OK);
	EXPECT_FALSE(missing.Exists());
	HostEntryRef missingRef;
	missing.GetRef(&missingRef);
	EXPECT_EQ(HostNode(&missingRef).InitCheck(), HOST_ENTRY_NOT_FOUND);
	EXPECT_EQ(HostNode(&ref).InitCheck(), HOST_OK);
	EXPECT_EQ(HostEntry((fFolder + "/nowhere/x.mid").c_str()).InitCheck(), HOST_ENTRY_NOT_FOUND);

	// A reference made of numbers only cannot be resolved.
	HostEntryRef bare(1, 2, "x.mid");
	EXPECT_NE(HostNode(&bare).InitCheck(), HOST_OK);
	EXPECT_NE(HostPath(&bare).InitCheck(), HOST_OK);

	// Deleting the file makes a node on the old reference fail.
	ASSERT_EQ(unlink((fFolder + "/song.mid").c_str()), 0);
	// The ref taken earlier now fails, so a node looks up its file when it is constructed.
	EXPECT_EQ(HostNode(&ref).InitCheck(), HOST_ENTRY_NOT_FOUND);
}

// With normalisation, ".", ".." and a trailing slash are removed and the leaf is joined on; "/"
// has an empty leaf. An empty path or a leaf starting with '/' gives HOST_BAD_VALUE.
TEST(HostPath, Normalises)
{
	struct Case { const char* path; const char* leaf; const char* expected; const char* expectedLeaf; };
	const Case cases[] = {
		{ "/a/b/../c/", nullptr, "/a/c", "c" },
		{ "/a", "b/c.mid", "/a/b/c.mid", "c.mid" },
		{ "/", nullptr, "/", "" },
		{ "/a/./b", nullptr, "/a/b", "b" },
	};
	for (const Case& c : cases) {
		HostPath path(c.path, c.leaf, true);
		ASSERT_EQ(path.InitCheck(), HOST_OK) << c.path;
		EXPECT_STREQ(path.Path(), c.expected);
		EXPECT_STREQ(path.Leaf(), c.expectedLeaf);
	}
	EXPECT_EQ(HostPath("").InitCheck(), HOST_BAD_VALUE);
	EXPECT_EQ(HostPath("/a", "/b").InitCheck(), HOST_BAD_VALUE);
	EXPECT_EQ(HostPath().Path(), nullptr);
}

// Unnormalised, "." , "//" and ".." stay as given, yet a trailing slash is still dropped, and a
// relative path is placed under the current directory.
TEST(HostPath, KeptAsGivenUnlessNormalisationIsAsked)
{
	const std::string here = std::filesystem::current_path().string();
	struct Case { const char* path; const char* leaf; std::string expected; const char* expectedLeaf; };
	const Case cases[] = {
		{ "/a/./b//c.mid", nullptr, "/a/./b//c.mid", "c.mid" },
		{ "/a/b/../c/", nullptr, "/a/b/../c", "c" },
		{ "/a", "b/./c.mid", "/a/b/./c.mid", "c.mid" },
		{ "relative/x.mid", nullptr, here + "/relative/x.mid", "x.mid" },
	};
	for (const Case& c : cases) {
		HostPath path;
		ASSERT_EQ(path.SetTo(c.path, c.leaf), HOST_OK) << c.path;
		EXPECT_EQ(std::string(path.Path()), c.expected);
		EXPECT_STREQ(path.Leaf(), c.expectedLeaf);
	}
	HostPath normal;
	ASSERT_EQ(normal.SetTo("relative/./x.mid", nullptr, true), HOST_OK);
	EXPECT_EQ(std::string(normal.Path()), here + "/relative/x.mid");

	// The parent is found by name either way; appending keeps what it is given.
	struct Parent { const char* path; const char* parent; };
	const Parent parents[] = {
		{ "/a/./b//c.mid", "/a/b" },
		{ "/a/b/..", "/" },
		{ "/a/../b", "/" },
	};
	// The parent is taken from the normalised path: "/a/b/.." becomes "/a", whose parent is "/";
	// "/a/../b" becomes "/b", likewise under "/".
	for (const Parent& c : parents) {
		HostPath up;
		ASSERT_EQ(HostPath(c.path).GetParent(&up), HOST_OK) << c.path;
		EXPECT_STREQ(up.Path(), c.parent) << c.path;
	}
	HostPath up;
	// "/a/.." normalises to "/", which has no parent.
	EXPECT_EQ(HostPath("/a/..").GetParent(&up), HOST_ENTRY_NOT_FOUND);
	HostPath song("/a/./b");
	ASSERT_EQ(song.Append("c//d.mid"), HOST_OK);
	EXPECT_STREQ(song.Path(), "/a/./b/c//d.mid");
	// With true the whole joined path is normalised: "/a/./b/c//d.mid" plus "../e.mid" gives
	// "/a/b/c/e.mid".
	ASSERT_EQ(song.Append("../e.mid", true), HOST_OK);
	EXPECT_STREQ(song.Path(), "/a/b/c/e.mid");
}
