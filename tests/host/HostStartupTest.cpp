// test-label: concurrency
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostApplication.h"
#include "host/app/HostCommandLine.h"
#include "host/app/HostFolderService.h"
#include "host/app/HostRoster.h"

namespace {

// The one signature shared by every application these tests build and by the recent-documents
// lookup, so documents opened by one application are found again under the same name.
constexpr const char* kSignature = "application/x-vnd.qz.tunewell";

// Records the documents it is handed and, on the first, asks their folder service for the
// neighbours of the first document; quits once ready.
class StartupApp : public HostApplication {
public:
	StartupApp() : HostApplication(kSignature) {}

	// Collects the name of each document in the message, in order, and keeps the messenger found
	// under "ShelverViewToken" as fService, with fHadToken recording whether it was there.
	void RefsReceived(HostMessage* message) override
	{
		fLog.push_back("refs");
		HostEntryRef ref;
		// The loop stops at the first index FindRef does not return HOST_OK for, so a message with
		// two refs runs it for 0 and 1.
		for (int32 i = 0; message->FindRef("refs", i, &ref) == HOST_OK; i++)
			fNames.push_back(ref.Name());
		fHadToken = message->FindMessenger("ShelverViewToken", &fService) == HOST_OK;
		// fFirst is the document that both neighbour queries in ReadyToRun ask about.
		message->FindRef("refs", &fFirst);
	}
	// Asks both neighbours before Quit, while fService can still answer; quitting here is what
	// makes Run return so the test can inspect the fields.
	void ReadyToRun() override
	{
		fLog.push_back("ready");
		fNext = Ask('snxt');
		fPrevious = Ask('sprv');
		Quit();
	}

	// Sends a HOST_GET_PROPERTY request whose specifier names the "Entry" property of fFirst, and
	// waits for the reply. It returns an empty string when the send fails or the reply has no
	// "result" ref.
	std::string Ask(uint32 kind)
	{
		HostMessage specifier(kind);
		specifier.AddString("property", "Entry");
		specifier.AddRef("data", &fFirst);
		HostMessage request(HOST_GET_PROPERTY);
		request.AddSpecifier(&specifier);
		HostMessage reply;
		HostEntryRef result;
		if (fService.SendMessage(&request, &reply) != HOST_OK
			|| reply.FindRef("result", &result) != HOST_OK) {
			return "";
		}
		return result.Name();
	}

	std::vector<std::string> fLog;
	std::vector<std::string> fNames;
	bool fHadToken { false };
	HostMessenger fService;
	HostEntryRef fFirst;
	std::string fNext;
	std::string fPrevious;
};

// Gives each test a fresh temporary folder and points XDG_DATA_HOME at its "data" subfolder, so
// anything written there stays inside that folder. TearDown puts the old value back.
class HostStartup : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp rewrites the X's in place, so the array must be writable and afterwards holds
		// the created path.
		char pattern[] = "/tmp/tunewell-startup-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		const char* old = std::getenv("XDG_DATA_HOME");
		fOldDataHome = old != nullptr ? old : "";
		setenv("XDG_DATA_HOME", (fFolder + "/data").c_str(), 1);
	}
	void TearDown() override
	{
		// An old value that was empty is treated as absent and unset rather than restored.
		if (fOldDataHome.empty())
			unsetenv("XDG_DATA_HOME");
		else
			setenv("XDG_DATA_HOME", fOldDataHome.c_str(), 1);
		EXPECT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	}
	// Creates or overwrites the file with a MIDI header chunk tag as its content, and returns its
	// full path.
	std::string Song(const std::string& name)
	{
		std::ofstream(fFolder + "/" + name) << "MThd";
		return fFolder + "/" + name;
	}

	std::string fFolder;
	std::string fOldDataHome;
};

} // namespace

// Options win over files wherever they stand: "--help" after a file gives kHelp with no files, and
// an unknown option after a file gives kError. After "--", every argument, even "--help" or "-",
// is a file.
TEST(HostCommandLine, SplitsOptionsFromFiles)
{
	struct Case {
		std::vector<const char*> argv;
		HostCommandLine::Action action;
		std::vector<std::string> files;
	};
	using Action = HostCommandLine::Action;
	const Case cases[] = {
		{ { "tunewell" }, Action::kRun, {} },
		{ { "tunewell", "a.mid", "b c.kar" }, Action::kRun, { "a.mid", "b c.kar" } },
		{ { "tunewell", "a.mid", "--help" }, Action::kHelp, {} },
		{ { "tunewell", "--version", "--bogus" }, Action::kVersion, {} },
		{ { "tunewell", "--", "--help", "-x.mid", "-" }, Action::kRun, { "--help", "-x.mid", "-" } },
		{ { "tunewell", "a.mid", "--bogus" }, Action::kError, {} },
	};
	for (const Case& test : cases) {
		HostCommandLine line = HostCommandLine::Parse(static_cast<int>(test.argv.size()),
			test.argv.data());
		EXPECT_EQ(line.action, test.action) << test.argv.back();
		EXPECT_EQ(line.files, test.files) << test.argv.back();
	}
	// The error names the program by the last component of argv[0], and the newline in the option
	// is shown as '?'.
	const char* nasty[] = { "/usr/bin/tunewell", "--a\nb" };
	HostCommandLine line = HostCommandLine::Parse(2, nasty);
	EXPECT_EQ(line.error, "tunewell: unknown option '--a?b' (try --help)");
}

TEST(HostCommandLineDeathTest, HelpVersionAndUnknownOptionsExit)
{
	// The threadsafe style re-runs the test binary for each death test rather than forking a
	// process that may already hold threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Run is expected to end the process for these options, so exit code 42 can only show up if
	// Run returns, and then the exit-code check fails.
	auto run = [](std::vector<const char*> argv) {
		HostApplication app(kSignature);
		app.SetCommandLineTexts("Usage: tunewell [FILE...]\n", "Tunewell 1.0\n");
		app.Run(static_cast<int>(argv.size()), argv.data());
		std::exit(42); // not reached
	};
	EXPECT_EXIT(run({ "tunewell", "--help" }), testing::ExitedWithCode(0), "");
	EXPECT_EXIT(run({ "tunewell", "--version" }), testing::ExitedWithCode(0), "");
	EXPECT_EXIT(run({ "tunewell", "--frobnicate" }), testing::ExitedWithCode(2),
		"tunewell: unknown option '--frobnicate'");
}

// The missing file is dropped and the other two arrive in one refs message, in argument order.
// Sorted by name the folder is "02 second.mid", "10 first.kar", "11 last.mid", so the neighbours
// of the first argument are "11 last.mid" next and "02 second.mid" previous.
TEST_F(HostStartup, FileArgumentsArriveAsOneOpenRequestBeforeReadyToRun)
{
	const std::string second = Song("02 second.mid");
	const std::string first = Song("10 first.kar");
	// Passed to no one; it exists only to be the next neighbour.
	Song("11 last.mid");
	const std::string missing = fFolder + "/missing.mid";
	StartupApp app;
	const char* argv[] = { "tunewell", first.c_str(), missing.c_str(), second.c_str() };
	ASSERT_GT(app.Run(4, argv), 0);

	EXPECT_EQ(app.fLog, (std::vector<std::string> { "refs", "ready" }));
	EXPECT_EQ(app.fNames, (std::vector<std::string> { "10 first.kar", "02 second.mid" }));
	EXPECT_TRUE(app.fHadToken);
	EXPECT_EQ(app.fNext, "11 last.mid");
	EXPECT_EQ(app.fPrevious, "02 second.mid");
	// The service ended with the application.
	EXPECT_FALSE(app.fService.IsValid());
	// Both documents went into the recent documents, the later one first.
	HostMessage recent;
	// Recent documents come newest first: the second document was opened after the first, so it is
	// at index 0.
	ASSERT_EQ(host_roster->GetRecentDocuments(&recent, 20, nullptr, kSignature), HOST_OK);
	HostEntryRef ref;
	ASSERT_EQ(recent.FindRef("refs", 0, &ref), HOST_OK);
	EXPECT_STREQ(ref.Name(), "02 second.mid");
	ASSERT_EQ(recent.FindRef("refs", 1, &ref), HOST_OK);
	EXPECT_STREQ(ref.Name(), "10 first.kar");
}

// With no arguments, or only missing files, no refs message is sent; ReadyToRun still runs, and no
// folder service is started.
TEST_F(HostStartup, NoExistingFileNoMessage)
{
	const std::string missing = fFolder + "/missing.mid";
	for (std::vector<const char*> argv : { std::vector<const char*> { "tunewell" },
			std::vector<const char*> { "tunewell", missing.c_str() } }) {
		StartupApp app;
		ASSERT_GT(app.Run(static_cast<int>(argv.size()), argv.data()), 0);
		EXPECT_EQ(app.fLog, (std::vector<std::string> { "ready" }));
		EXPECT_FALSE(app.FolderService().IsValid());
	}
}
