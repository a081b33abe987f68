// test-label: concurrency
// test-label: input
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostFolderService.h"
#include "host/support/HostNaturalOrder.h"

namespace {

// Each test runs a HostFolderService looper on a fresh temporary folder and talks to it
// synchronously through fMessenger.
class HostFolderServiceTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/tunewell-folder-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fService = new HostFolderService(fFolder);
		// A positive result from Run means the service's thread started, so requests can be
		// answered.
		ASSERT_GT(fService->Run(), 0);
		fMessenger = HostMessenger(fService);
	}
	void TearDown() override
	{
		fService->Lock();
		fService->Quit();
		// Once the looper has quit, the messenger no longer points at a live target.
		EXPECT_FALSE(fMessenger.IsValid());
		EXPECT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	}

	void Write(const std::string& name, const std::string& bytes = "MThd")
	{
		// Binary mode keeps the bytes exact, but a literal converted to std::string still ends at
		// its first NUL.
		std::ofstream(fFolder + "/" + name, std::ios::binary) << bytes;
	}
	HostEntryRef Ref(const std::string& name)
	{
		HostEntryRef ref;
		// EXPECT is used here, not ASSERT, because the helper must return a value. FromPath also
		// succeeds for a name that no longer exists, which later steps rely on.
		EXPECT_EQ(HostEntryRef::FromPath(fFolder + "/" + name, &ref), HOST_OK);
		return ref;
	}
	// The name of the neighbour, "" when the reply has no result.
	std::string Ask(const HostEntryRef& from, uint32 kind, HostMessage* reply = nullptr)
	{
		// The specifier's what field is the direction, such as 'snxt' or 'sprv', and its "data"
		// field is the entry to step from.
		HostMessage specifier(kind);
		specifier.AddString("property", "Entry");
		specifier.AddRef("data", &from);
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		HostMessage answer;
		EXPECT_EQ(fMessenger.SendMessage(&request, &answer), HOST_OK);
		if (reply != nullptr)
			*reply = answer;
		HostEntryRef result;
		// A reply without "result" means no neighbour, so "" also ends the loop that walks forward
		// through the folder.
		if (answer.FindRef("result", &result) != HOST_OK)
			return "";
		return result.Name();
	}

	std::string fFolder;
	HostFolderService* fService { nullptr };
	HostMessenger fMessenger;
};

} // namespace

TEST(HostNaturalOrder, OrdersLikeAFileManager)
{
	// The expected order puts "" first and "A.kar" before "a.kar". A 23-digit number, too large
	// for 64 bits, still sorts after 10.
	std::vector<std::string> names = { "track10.mid", "Track2.mid", "track1.mid", "b.kar",
		"A.kar", "track02.mid", "a.kar", "x9999999999999999999999.mid", "x10.mid", "" };
	std::sort(names.begin(), names.end(), HostNaturalOrder::Less);
	const std::vector<std::string> expected = { "", "A.kar", "a.kar", "b.kar", "track1.mid",
		"Track2.mid", "track02.mid", "track10.mid", "x10.mid", "x9999999999999999999999.mid" };
	EXPECT_EQ(names, expected);
	EXPECT_EQ(HostNaturalOrder::Compare("same", "same"), 0);
}

TEST_F(HostFolderServiceTest, StepsThroughSongsOnlyAndStopsAtBothEnds)
{
	Write("Song 10.mid");
	Write("song 2.KAR");
	Write("song 1.midi");
	Write("notes.txt", "hello");
	// This argument becomes a std::string through const char*, so only "MThd" is written. A file
	// without an extension still counts as a song by its header.
	Write("headerless", "MThd\0\0\0\6");
	// The explicit length of 12 keeps the NULs, so "RMID" follows the RIFF header.
	Write("riff", std::string("RIFF\0\0\0\0RMID", 12));
	Write(".hidden.mid");
	// A directory with a song extension must not be listed as a song.
	ASSERT_EQ(mkdir((fFolder + "/folder.mid").c_str(), 0755), 0);

	// Forward from the first song to the end, then back to the start.
	std::vector<std::string> forward;
	for (std::string at = "headerless"; !at.empty(); at = Ask(Ref(at), 'snxt'))
		forward.push_back(at);
	const std::vector<std::string> expectedForward = { "headerless", "riff", "song 1.midi",
		"song 2.KAR", "Song 10.mid" };
	EXPECT_EQ(forward, expectedForward);

	HostMessage reply;
	// Stepping past an end is a valid request. It gets HOST_REPLY with HOST_ENTRY_NOT_FOUND, not
	// the not-understood reply that malformed requests get.
	EXPECT_EQ(Ask(Ref("headerless"), 'sprv', &reply), "");
	EXPECT_EQ(reply.what, HOST_REPLY);
	EXPECT_EQ(reply.GetInt32("error", 0), HOST_ENTRY_NOT_FOUND);
	EXPECT_EQ(Ask(Ref("Song 10.mid"), 'snxt'), "");
	EXPECT_EQ(Ask(Ref("Song 10.mid"), 'sprv'), "song 2.KAR");

	// The folder is read at each request: a song added or removed meanwhile is seen, and a
	// document that is gone still has neighbours by its name.
	Write("song 11.mid");
	EXPECT_EQ(Ask(Ref("Song 10.mid"), 'snxt'), "song 11.mid");
	// Removing "song 2.KAR" still leaves its neighbours found by its name, between "song 1.midi"
	// and "Song 10.mid".
	ASSERT_EQ(unlink((fFolder + "/song 2.KAR").c_str()), 0);
	EXPECT_EQ(Ask(Ref("song 2.KAR"), 'snxt'), "Song 10.mid");
	EXPECT_EQ(Ask(Ref("song 2.KAR"), 'sprv'), "song 1.midi");
}

TEST_F(HostFolderServiceTest, BadRequestsGetAnErrorReply)
{
	Write("a.mid");
	Write("b.mid");
	struct Case {
		const char* what;
		HostMessage request;
		status_t error;
	};
	std::vector<Case> cases;
	cases.push_back({ "no specifier", HostMessage(HOST_GET_PROPERTY), HOST_BAD_SCRIPT_SYNTAX });
	{
		HostMessage request(HOST_GET_PROPERTY);
		// A direct specifier has no "data" ref, so it is rejected like an empty request.
		request.AddSpecifier("Entry");
		cases.push_back({ "direct specifier", request, HOST_BAD_SCRIPT_SYNTAX });
	}
	{
		HostMessage specifier('snxt');
		specifier.AddString("property", "Window");
		HostEntryRef ref = Ref("a.mid");
		specifier.AddRef("data", &ref);
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		cases.push_back({ "other property", request, HOST_BAD_SCRIPT_SYNTAX });
	}
	{
		HostMessage specifier('snxt');
		specifier.AddString("property", "Entry");
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		cases.push_back({ "no data", request, HOST_BAD_SCRIPT_SYNTAX });
	}
	{
		HostMessage specifier('snxt');
		specifier.AddString("property", "Entry");
		HostEntryRef elsewhere;
		// FromPath succeeds without the file, but the ref's folder differs from the service's, so
		// the reply is HOST_BAD_VALUE, not a syntax error.
		ASSERT_EQ(HostEntryRef::FromPath("/tmp/x.mid", &elsewhere), HOST_OK);
		specifier.AddRef("data", &elsewhere);
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		cases.push_back({ "other folder", request, HOST_BAD_VALUE });
	}
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		HostMessage reply;
		ASSERT_EQ(fMessenger.SendMessage(&test.request, &reply), HOST_OK);
		EXPECT_EQ(reply.what, HOST_MESSAGE_NOT_UNDERSTOOD);
		EXPECT_EQ(reply.GetInt32("error", 0), test.error);
		EXPECT_FALSE(reply.HasField("result"));
	}
	// Still answering after all that.
	EXPECT_EQ(Ask(Ref("a.mid"), 'snxt'), "b.mid");
}

TEST_F(HostFolderServiceTest, RemembersTheSelectionWithoutReplying)
{
	Write("a.mid");
	HostEntryRef ref = Ref("a.mid");
	HostMessage select(HOST_SET_PROPERTY);
	select.AddSpecifier("Selection");
	select.AddRef("data", &ref);
	// With a null reply the send does not wait; the selection message is simply queued.
	ASSERT_EQ(fMessenger.SendMessage(&select, nullptr), HOST_OK);
	// A synchronous request behind it is answered after the selection was taken.
	EXPECT_EQ(Ask(ref, 'snxt'), "");
	EXPECT_EQ(fService->Selection(), ref);
}

TEST_F(HostFolderServiceTest, AVanishedFolderHasNoNeighbours)
{
	Write("a.mid");
	Write("b.mid");
	HostEntryRef ref = Ref("a.mid");
	// After the whole folder is removed, a ref into it gets HOST_ENTRY_NOT_FOUND, as at the ends
	// of the list.
	ASSERT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	HostMessage reply;
	EXPECT_EQ(Ask(ref, 'snxt', &reply), "");
	EXPECT_EQ(reply.GetInt32("error", 0), HOST_ENTRY_NOT_FOUND);
}
