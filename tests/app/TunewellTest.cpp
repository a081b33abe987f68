// test-label: concurrency
// The application with its window, running as the program runs them (the application's loop on
// a thread of the test, the window on the headless display, the engine in real time): documents
// reaching the window from every source, failed loads, drops, the file manager's messenger and
// stepping to neighbour songs through it, and quitting.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "app/Tunewell.h"
#include "app/TunewellWindow.h"
#include "host/app/HostAppDefs.h"
#include "host/app/HostFolderService.h"
#include "host/interface/HostAlert.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostTextView.h"
#include "host/kernel/HostKernel.h"
#include "host/storage/HostEntry.h"
#include "support/KarFixture.h"
#include "support/TunewellWindowTestAccess.h"

using karfixture::MakeSong;
using karfixture::TempFile;
using karfixture::TempFolder;

namespace {

std::vector<uint8_t> ShortSong()
{
	return MakeSong({ { 100, "\\la " }, { 300, "/one" }, { 500, "/two" }, { 700, "/three" },
						{ 900, "/four" } },
		3000);
}

HostEntryRef RefOf(const char* path)
{
	HostEntryRef ref;
	HostEntry(path).GetRef(&ref);
	return ref;
}

// Stands in for a file manager's window: answers neighbour requests from a table, records what
// it was asked and the selections it was given; or never answers at all.
class FakeShelver : public HostLooper {
public:
	explicit FakeShelver(bool answers = true) : HostLooper("shelver"), fAnswers(answers) {}

	void MessageReceived(HostMessage* message) override
	{
		if (message->what == HOST_SET_PROPERTY) {
			HostEntryRef ref;
			message->FindRef("data", &ref);
			std::lock_guard lock(fLock);
			fSelections.push_back(ref.Name());
			return;
		}
		if (message->what != HOST_GET_PROPERTY) {
			HostLooper::MessageReceived(message);
			return;
		}
		HostMessage specifier;
		int32 index = 0;
		message->GetCurrentSpecifier(&index, &specifier);
		HostEntryRef from;
		specifier.FindRef("data", &from);
		HostMessage reply(HOST_REPLY);
		{
			std::lock_guard lock(fLock);
			fAsked.push_back(std::string(specifier.what == 'snxt' ? "next of " : "previous of ")
				+ from.Name());
			if (!fAnswers) {
				fHeld.push_back(*message);  // keeps the sender waiting
				DetachCurrentMessage();
				return;
			}
			auto found = fNeighbours.find(from.Name());
			if (found != fNeighbours.end())
				reply.AddRef("result", &found->second);
		}
		message->SendReply(&reply);
	}

	void SetNext(const std::string& from, const HostEntryRef& to)
	{
		std::lock_guard lock(fLock);
		fNeighbours[from] = to;
	}
	std::vector<std::string> Asked()
	{
		std::lock_guard lock(fLock);
		return fAsked;
	}
	// Once everything sent to it so far has been handled.
	std::vector<std::string> Selections()
	{
		HostMessage sync('sync');
		HostMessage reply;
		HostMessenger(this).SendMessage(&sync, &reply);
		std::lock_guard lock(fLock);
		return fSelections;
	}

private:
	const bool fAnswers;
	std::mutex fLock;
	std::map<std::string, HostEntryRef> fNeighbours;
	std::vector<std::string> fAsked;
	std::vector<std::string> fSelections;
	std::vector<HostMessage> fHeld;
};

class TunewellTest : public testing::Test {
protected:
	// The recently-used list the application writes is the test's own, not the desktop's.
	static void SetUpTestSuite()
	{
		char folder[] = "/tmp/tunewell-dataXXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		sDataHome = folder;
		setenv("XDG_DATA_HOME", folder, 1);
	}
	static void TearDownTestSuite()
	{
		unlink((sDataHome + "/recently-used.xbel").c_str());
		rmdir(sDataHome.c_str());
	}

	void SetUp() override { ASSERT_EQ(fApp.InitCheck(), HOST_OK); }

	void TearDown() override
	{
		if (fRunner.joinable()) {
			fApp.PostMessage(HOST_QUIT_REQUESTED);
			fRunner.join();
		}
	}

	// With `argv`, as the program starts from its command line.
	void Run(std::vector<std::string> argv = {})
	{
		fRunner = std::thread([this, argv] {
			if (argv.empty()) {
				fApp.Run();
				return;
			}
			std::vector<const char*> arguments { "tunewell" };
			for (const std::string& argument : argv)
				arguments.push_back(argument.c_str());
			fApp.Run(static_cast<int>(arguments.size()), arguments.data());
		});
		// The loop is ready once ReadyToRun has been called; what is posted from then on comes
		// behind it.
		while (fApp.IsLaunching())
			snooze(1000);
		Settle();
	}

	// Waits until the application has handled what was posted to it before, and the window too.
	void Settle()
	{
		HostMessage sync('sync');
		HostMessage reply;
		ASSERT_EQ(HostMessenger(&fApp).SendMessage(&sync, &reply), HOST_OK);
		if (TunewellWindow* window = fApp.Window()) {
			ASSERT_EQ(window->PostAndWait(HostMessage('sync')), HOST_OK);
		}
	}

	void Open(const std::vector<const char*>& paths, const HostMessenger* shelver = nullptr)
	{
		HostMessage refs(HOST_REFS_RECEIVED);
		for (const char* path : paths) {
			HostEntryRef ref = RefOf(path);
			refs.AddRef("refs", &ref);
		}
		if (shelver != nullptr)
			refs.AddMessenger("ShelverViewToken", *shelver);
		fApp.PostMessage(&refs);
		Settle();
	}

	// What the window shows and holds, read under its lock.
	struct Seen {
		std::string title;
		std::string document;
		HostMessenger shelver;
		bool playing { false };
		bool enabled { false };
	};
	Seen Look()
	{
		Seen seen;
		TunewellWindow* window = fApp.Window();
		if (window == nullptr || !window->Lock())
			return seen;
		TunewellWindowTestAccess access(window);
		seen.title = window->Title();
		seen.document = window->DocumentRef().Name();
		seen.shelver = window->ShelverMessenger();
		seen.playing = window->Song()->IsPlaying();
		seen.enabled = access.PlayButton()->IsEnabled();
		window->Unlock();
		return seen;
	}

	void Send(uint32 what) { ASSERT_EQ(fApp.Window()->PostAndWait(HostMessage(what)), HOST_OK); }

	static inline std::string sDataHome;
	Tunewell fApp;
	std::thread fRunner;
	TempFile fFirst { ShortSong(), "first.kar" };
	TempFile fSecond { ShortSong(), "second.mid" };
	TempFile fThird { ShortSong(), "third.kar" };
};

TEST_F(TunewellTest, ADocumentAtStartUpMakesTheOneWindowAndPlays)
{
	HostMessage refs(HOST_REFS_RECEIVED);
	HostEntryRef ref = RefOf(fFirst.Path());
	refs.AddRef("refs", &ref);
	fApp.PostMessage(&refs);  // before the loop runs, as the command line's files come
	Run();
	EXPECT_EQ(fApp.CountWindows(), 1);
	Seen seen = Look();
	EXPECT_EQ(seen.title, "first.kar");
	EXPECT_EQ(seen.document, "first.kar");
	EXPECT_TRUE(seen.playing);
	EXPECT_FALSE(seen.shelver.IsValid());
}

TEST_F(TunewellTest, WithoutADocumentTheWindowWaitsWithItsControlsDisabled)
{
	Run();
	ASSERT_NE(fApp.Window(), nullptr);
	EXPECT_EQ(fApp.CountWindows(), 1);
	Seen seen = Look();
	EXPECT_EQ(seen.title, "Tunewell");
	EXPECT_FALSE(seen.enabled);
	EXPECT_FALSE(seen.playing);
	ASSERT_TRUE(fApp.Window()->Lock());
	EXPECT_FALSE(fApp.Window()->IsHidden());
	fApp.Window()->Unlock();
}

TEST_F(TunewellTest, OfThreeReferencesTheFirstPlays)
{
	Run();
	Open({ fSecond.Path(), fFirst.Path(), fThird.Path() });
	Seen seen = Look();
	EXPECT_EQ(seen.title, "second.mid");
	EXPECT_EQ(seen.document, "second.mid");
	EXPECT_TRUE(seen.playing);
	// The next request plays its own first document: the others were not queued.
	Open({ fThird.Path(), fSecond.Path() });
	EXPECT_EQ(Look().title, "third.kar");
}

TEST_F(TunewellTest, AFailedLoadKeepsTheTitleDocumentAndFileManager)
{
	TempFile text(std::vector<uint8_t> { 'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g' },
		"notes.txt");
	TempFile empty(std::vector<uint8_t> {}, "empty.mid");
	const std::string folder = std::string(fFirst.Path()).substr(0,
		std::string(fFirst.Path()).rfind('/'));
	const std::string deleted = folder + "/deleted.kar";

	FakeShelver* shelver = new FakeShelver();
	shelver->Run();
	HostMessenger messenger(shelver);
	Run();
	Open({ fFirst.Path() }, &messenger);

	for (const char* bad : { text.Path(), empty.Path(), folder.c_str(), deleted.c_str() }) {
		SCOPED_TRACE(bad);
		Open({ bad });
		Seen seen = Look();
		EXPECT_EQ(seen.title, "first.kar");
		EXPECT_EQ(seen.document, "first.kar");
		EXPECT_TRUE(seen.shelver == messenger);
		EXPECT_FALSE(seen.playing);
		EXPECT_FALSE(seen.enabled);
	}
	// Stepping still starts from the document that loaded.
	shelver->SetNext("first.kar", RefOf(fSecond.Path()));
	Send('NEXT');
	Settle();
	Seen seen = Look();
	EXPECT_EQ(seen.title, "second.mid");
	EXPECT_TRUE(seen.playing);
	EXPECT_EQ(shelver->Asked(), std::vector<std::string> { "next of first.kar" });
	EXPECT_EQ(shelver->Selections(), std::vector<std::string> { "second.mid" });
	shelver->Quit();
}

TEST_F(TunewellTest, ADocumentWithoutAFileManagerKeepsTheEarlierOne)
{
	FakeShelver* shelver = new FakeShelver();
	shelver->Run();
	HostMessenger messenger(shelver);
	Run();
	Open({ fFirst.Path() }, &messenger);
	Open({ fThird.Path() });  // as the open panel or a recent document sends it
	Seen seen = Look();
	EXPECT_EQ(seen.document, "third.kar");
	EXPECT_TRUE(seen.shelver == messenger);

	// The earlier window is asked about the new document; with no neighbour nothing changes.
	Send('PREV');
	Settle();
	seen = Look();
	EXPECT_EQ(seen.title, "third.kar");
	EXPECT_TRUE(seen.playing);
	EXPECT_EQ(shelver->Asked(), std::vector<std::string> { "previous of third.kar" });
	EXPECT_TRUE(shelver->Selections().empty());

	// Once the file manager's window is gone the steps do nothing.
	shelver->Quit();
	Send('NEXT');
	Settle();
	EXPECT_EQ(Look().title, "third.kar");
}

TEST_F(TunewellTest, AFileManagerThatNeverAnswersDoesNotHangTheWindow)
{
	FakeShelver* shelver = new FakeShelver(false);
	shelver->Run();
	HostMessenger messenger(shelver);
	Run();
	Open({ fFirst.Path() }, &messenger);
	Send('NEXT');  // returns once the wait has given up
	Settle();
	Seen seen = Look();
	EXPECT_EQ(seen.title, "first.kar");
	EXPECT_TRUE(seen.playing);
	shelver->Quit();
}

TEST_F(TunewellTest, StepsThroughTheFolderOfASongFromTheCommandLine)
{
	TempFolder folder;
	const std::vector<uint8_t> text { 'l', 'a' };
	folder.Add("A song.kar", ShortSong());
	const std::string second = folder.Add("b song.mid", ShortSong());
	folder.Add("c notes.txt", text);
	const std::string fourth = folder.Add("d song.kar", ShortSong());
	Run({ second });
	EXPECT_EQ(Look().title, "b song.mid");
	EXPECT_TRUE(Look().shelver.IsValid());

	Send('NEXT');  // past the text file
	Settle();
	EXPECT_EQ(Look().title, "d song.kar");
	EXPECT_EQ(Look().document, "d song.kar");
	Send('NEXT');  // the folder's end: nothing changes, the song goes on
	Settle();
	EXPECT_EQ(Look().title, "d song.kar");
	EXPECT_TRUE(Look().playing);

	unlink(second.c_str());  // the neighbour before has gone meanwhile
	Send('PREV');
	Settle();
	EXPECT_EQ(Look().title, "A song.kar");
	EXPECT_TRUE(Look().playing);
	HostLooper* looper = nullptr;
	fApp.FolderService().Target(&looper);
	auto* service = dynamic_cast<HostFolderService*>(looper);
	ASSERT_NE(service, nullptr);
	EXPECT_STREQ(service->Selection().Name(), "A song.kar");
}

TEST_F(TunewellTest, DropsPlayTheirFirstFileAndOthersAreIgnored)
{
	Run();
	HostMessage clipping(HOST_SIMPLE_DATA);
	clipping.AddString("text/plain", "just some words");
	ASSERT_EQ(fApp.Window()->PostAndWait(clipping), HOST_OK);
	Settle();
	EXPECT_EQ(Look().title, "Tunewell");
	EXPECT_FALSE(Look().playing);

	HostMessage files(HOST_SIMPLE_DATA);
	HostEntryRef ref = RefOf(fThird.Path());
	files.AddRef("refs", &ref);
	for (int32 more = 0; more < 100; more++)
		files.AddRef("refs", &ref);
	files.AddPoint("where", HostPoint(10, 10));
	ASSERT_EQ(fApp.Window()->PostAndWait(files), HOST_OK);
	Settle();
	Seen seen = Look();
	EXPECT_EQ(seen.title, "third.kar");
	EXPECT_TRUE(seen.playing);
}

TEST_F(TunewellTest, TheAboutBoxNamesTheProgramInBoldAndTheBankInUse)
{
	Run();
	Open({ fFirst.Path() });
	std::string bank;
	ASSERT_TRUE(fApp.Window()->Lock());
	bank = fApp.Window()->BankName();
	fApp.Window()->Unlock();
	ASSERT_FALSE(bank.empty());

	ASSERT_EQ(fApp.Window()->PostAndWait(HostMessage(HOST_ABOUT_REQUESTED)), HOST_OK);
	HostAlert* alert = nullptr;
	for (int32 waited = 0; waited < 500 && alert == nullptr; waited++) {
		snooze(10000);
		for (int32 index = 0; index < fApp.CountWindows(); index++) {
			if (auto* found = dynamic_cast<HostAlert*>(fApp.WindowAt(index)))
				alert = found;
		}
	}
	ASSERT_NE(alert, nullptr);
	// The alert is listed from its construction; its text is styled by the time Go shows it.
	for (int32 waited = 0; waited < 500; waited++) {
		ASSERT_TRUE(alert->Lock());
		const bool shown = !alert->IsHidden();
		alert->Unlock();
		if (shown)
			break;
		snooze(10000);
	}
	ASSERT_TRUE(alert->Lock());
	const std::string text = alert->TextView()->Text();
	HostFont first;
	HostFont after;
	alert->TextView()->GetFontAndColor(0, &first);
	alert->TextView()->GetFontAndColor(static_cast<int32>(std::strlen("Tunewell") + 1), &after);
	alert->Unlock();
	EXPECT_EQ(text.rfind("Tunewell\n", 0), 0u) << text;
	const size_t version = text.find("\nVersion ");
	ASSERT_NE(version, std::string::npos) << text;
	EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[version + 9]))) << text;
	EXPECT_NE(text.find("Sound bank: " + bank), std::string::npos) << text;
	EXPECT_NE(text.find("MIT"), std::string::npos);
	EXPECT_NE(text.find("GPL"), std::string::npos);
	EXPECT_EQ(first.Family(), HostFontFamily::kBold);
	EXPECT_NE(after.Family(), HostFontFamily::kBold);
	// The song goes on meanwhile.
	EXPECT_TRUE(Look().playing);

	HostMessage enter(HOST_KEY_DOWN);
	enter.AddInt32("raw_char", HOST_ENTER);
	enter.AddInt8("byte", static_cast<int8>(HOST_ENTER));
	enter.AddInt32("modifiers", 0);
	enter.AddInt32("key", 0);
	enter.AddInt64("when", 0);
	ASSERT_EQ(alert->PostInput(enter), HOST_OK);
	Settle();  // the application's loop is free again
	for (int32 waited = 0; waited < 500 && fApp.CountWindows() > 1; waited++)
		snooze(10000);  // the alert goes away on its own thread
	EXPECT_EQ(fApp.CountWindows(), 1);
	Open({ fThird.Path() });
	EXPECT_EQ(Look().title, "third.kar");
}

TEST_F(TunewellTest, QuittingFromTheWindowEndsTheApplication)
{
	Run();
	Open({ fFirst.Path() });
	fApp.Window()->PostMessage(HOST_QUIT_REQUESTED);  // the close box
	fRunner.join();
	EXPECT_EQ(fApp.CountWindows(), 0);
}

}  // namespace
