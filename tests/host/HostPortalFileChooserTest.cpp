// test-label: concurrency
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/app/HostLooper.h"
#include "host/storage/HostFilePanel.h"
#include "host/storage/HostFilePanelWindow.h"
#include "host/storage/HostPortalFileChooser.h"
#include "support/RefsReceiver.h"
#include "support/ThreadTestSupport.h"

namespace {

// Introspection data for the one method the scripted portal answers: OpenFile with a string, a
// string and an options dictionary in, and an object path out.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>)";

// A file chooser portal that follows a script, on the private bus of the test.
class ScriptedPortal {
public:
	// kOpenDialog takes the request and leaves its dialog open: no Response comes.
	enum class Script { kChoose, kCancel, kSilent, kBadReply, kBadResponse, kOpenDialog };

	// The constructor blocks until Serve has tried to connect and claim the portal name, so Owned
	// is settled by the time it returns.
	ScriptedPortal(Script script, std::vector<std::string> uris)
		: fScript(script), fUris(std::move(uris))
	{
		fThread = std::thread([this] { Serve(); });
		std::unique_lock lock(fLock);
		fChanged.wait(lock, [&] { return fReady; });
	}
	// Quitting the loop lets Serve answer any held call, close the bus and return, so the join
	// does not hang.
	~ScriptedPortal()
	{
		g_main_loop_quit(fLoop);
		fThread.join();
	}

	// fOwned is written before fReady is set under the lock that the constructor waits on, so
	// reads after construction see the final value.
	bool Owned() const { return fOwned; }
	// The options of the last call, in GVariant text form, copied under the lock because the
	// portal thread writes them. The string is empty until a call arrives.
	std::string Options()
	{
		std::lock_guard lock(fLock);
		return fOptions;
	}

private:
	// Runs on the portal thread for each OpenFile call. It records the options, then follows the
	// script: it answers with nothing, a wrongly typed reply, or a request handle. After a handle
	// it may also send a Response signal.
	static void OnCall(GDBusConnection* connection, const gchar* sender, const gchar*,
		const gchar*, const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
		gpointer data)
	{
		auto* portal = static_cast<ScriptedPortal*>(data);
		// Child 2 is the options dictionary, the third argument in the introspection data.
		GVariant* options = g_variant_get_child_value(parameters, 2);
		gchar* printed = g_variant_print(options, FALSE);
		const gchar* token = "none";
		// token stays "none" when the caller sends no handle_token.
		g_variant_lookup(options, "handle_token", "&s", &token);
		// The request path joins the sender's unique name, minus its first character, with the
		// token. The loop below replaces dots because D-Bus object path elements may not contain
		// them.
		std::string handle = std::string("/org/freedesktop/portal/desktop/request/")
			+ (sender + 1) + "/" + token;
		for (char& c : handle) {
			if (c == '.')
				c = '_';
		}
		{
			std::lock_guard lock(portal->fLock);
			portal->fOptions = printed;
		}
		g_free(printed);
		g_variant_unref(options);

		switch (portal->fScript) {
			case Script::kSilent:
				// The invocation is kept unanswered so Serve can send an error for it at shutdown.
				portal->fHeld = invocation; // never answered
				return;
			case Script::kBadReply: {
				// Past GDBus's own checks of the reply's type.
				GDBusMessage* reply = g_dbus_message_new_method_reply(
					g_dbus_method_invocation_get_message(invocation));
				g_dbus_message_set_body(reply, g_variant_new("(s)", "nonsense"));
				g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
					nullptr, nullptr);
				g_object_unref(reply);
				// The invocation is released here because no return call consumed it.
				g_object_unref(invocation);
				return;
			}
			default:
				break;
		}
		// The handle is returned before the Response signal is emitted, so the caller has the path
		// before a signal arrives on it.
		g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
		if (portal->fScript == Script::kOpenDialog)
			return;
		GVariant* response = nullptr;
		if (portal->fScript == Script::kBadResponse) {
			response = g_variant_new("(s)", "nonsense");
		} else {
			GVariantBuilder results;
			g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
			if (portal->fScript == Script::kChoose) {
				std::vector<const char*> uris;
				for (const std::string& uri : portal->fUris)
					uris.push_back(uri.c_str());
				g_variant_builder_add(&results, "{sv}", "uris",
					g_variant_new_strv(uris.data(), static_cast<gssize>(uris.size())));
			}
			// Code 0 carries the chosen uris. The cancel script sends 1 with empty results, which
			// the chooser must report as cancelled.
			response = g_variant_new("(u@a{sv})", portal->fScript == Script::kChoose ? 0u : 1u,
				g_variant_builder_end(&results));
		}
		// The signal is addressed to the caller's unique name only.
		g_dbus_connection_emit_signal(connection, sender, handle.c_str(),
			"org.freedesktop.portal.Request", "Response", response, nullptr);
	}

	void Serve()
	{
		// A private main context, pushed as this thread's default, lets this thread dispatch its
		// own bus traffic.
		GMainContext* context = g_main_context_new();
		g_main_context_push_thread_default(context);
		fLoop = g_main_loop_new(context, FALSE);
		// Connects to the session bus that GTestDBus set up for the test.
		gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
		GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address,
			GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
				| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, nullptr);
		g_free(address);
		GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
		static const GDBusInterfaceVTable vtable = { OnCall, nullptr, nullptr, { nullptr } };
		guint object = 0;
		if (bus != nullptr) {
			object = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
				node->interfaces[0], &vtable, this, nullptr, nullptr);
			// Claims the portal's well-known name. Only a result of 1 counts as owning it, and the
			// tests assert on ownership before relying on the portal.
			GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus",
				"/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
				g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
				G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
			if (reply != nullptr) {
				guint32 result = 0;
				g_variant_get(reply, "(u)", &result);
				fOwned = result == 1;
				g_variant_unref(reply);
			}
		}
		{
			std::lock_guard lock(fLock);
			fReady = true;
			fChanged.notify_all();
		}
		g_main_loop_run(fLoop);
		// A held call gets an error reply so its caller is not left waiting.
		if (fHeld != nullptr)
			g_dbus_method_invocation_return_dbus_error(fHeld, "org.test.Gone", "gone");
		if (bus != nullptr) {
			g_dbus_connection_unregister_object(bus, object);
			g_dbus_connection_close_sync(bus, nullptr, nullptr);
			g_object_unref(bus);
		}
		g_dbus_node_info_unref(node);
		// Pending sources are drained so that callbacks queued on this context run before it is
		// freed.
		while (g_main_context_pending(context))
			g_main_context_iteration(context, FALSE);
		g_main_loop_unref(fLoop);
		g_main_context_pop_thread_default(context);
		g_main_context_unref(context);
	}

	Script fScript;
	std::vector<std::string> fUris;
	std::thread fThread;
	GMainLoop* fLoop { nullptr };
	GDBusMethodInvocation* fHeld { nullptr };
	bool fOwned { false };
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fReady { false };
	std::string fOptions;
};

// A private session bus for each test (dbus-daemon through GTestDBus).
class HostPortalFileChooserTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Each test gets a fresh private bus that no real portal is on. TearDown stops the bus and
		// removes the temporary folder.
		fBus = g_test_dbus_new(G_TEST_DBUS_NONE);
		g_test_dbus_up(fBus);
		char pattern[] = "/tmp/tunewell-portal-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		// One file name contains a space, so its URI needs escaping.
		std::ofstream(fFolder + "/a song.mid") << "MThd";
		std::ofstream(fFolder + "/b.kar") << "MThd";
	}
	void TearDown() override
	{
		g_test_dbus_down(fBus);
		g_object_unref(fBus);
		EXPECT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
	}
	std::string Uri(const std::string& name)
	{
		// Builds the file URI the portal hands back, with the space escaped by g_filename_to_uri.
		gchar* uri = g_filename_to_uri((fFolder + "/" + name).c_str(), nullptr, nullptr);
		std::string text = uri;
		g_free(uri);
		return text;
	}

	GTestDBus* fBus { nullptr };
	std::string fFolder;
};

} // namespace

TEST_F(HostPortalFileChooserTest, EachAnswerOfThePortalHasItsOutcome)
{
	using Script = ScriptedPortal::Script;
	using Outcome = HostPortalFileChooser::Outcome;
	struct Case {
		const char* what;
		Script script;
		Outcome outcome;
		size_t paths;
	};
	const Case cases[] = {
		{ "chosen", Script::kChoose, Outcome::kChosen, 2 },
		{ "cancelled", Script::kCancel, Outcome::kCancelled, 0 },
		{ "never answers", Script::kSilent, Outcome::kUnavailable, 0 },
		{ "answers the call with nonsense", Script::kBadReply, Outcome::kUnavailable, 0 },
		{ "responds with nonsense", Script::kBadResponse, Outcome::kUnavailable, 0 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		// A new portal is made per case, since each script is fixed at construction.
		ScriptedPortal portal(test.script, { Uri("a song.mid"), Uri("b.kar") });
		ASSERT_TRUE(portal.Owned());
		HostPortalFileChooser chooser;
		HostPortalFileChooser::Request request;
		std::vector<std::string> paths;
		// 500 is the timeout passed to Run. The silent case depends on it to come back as
		// unavailable.
		EXPECT_EQ(chooser.Run(request, 500, &paths), test.outcome);
		EXPECT_EQ(paths.size(), test.paths);
		// Asked for songs with a way to see all files, several at once.
		const std::string options = portal.Options();
		EXPECT_NE(options.find("'MIDI and karaoke files'"), std::string::npos) << options;
		EXPECT_NE(options.find("'*.kar'"), std::string::npos) << options;
		EXPECT_NE(options.find("'All files', [(0, '*')]"), std::string::npos) << options;
		EXPECT_NE(options.find("'multiple': <true>"), std::string::npos) << options;
	}
	// No portal on the bus at all.
	HostPortalFileChooser chooser;
	std::vector<std::string> paths;
	// The last portal was destroyed at the end of the loop, so nothing owns the name and Run
	// reports unavailable.
	EXPECT_EQ(chooser.Run(HostPortalFileChooser::Request(), 500, &paths), Outcome::kUnavailable);
}

TEST_F(HostPortalFileChooserTest, ThePanelSendsWhatThePortalChoseOrFallsBackToItsOwn)
{
	// Forces the portal path for the panel. The chooser is set back to automatic at the end so
	// later tests start from that setting.
	HostFilePanel::SetChooser(HostFilePanel::Chooser::kDesktopPortal);
	auto* receiver = new thread_test::RefsReceiver();
	receiver->Run();
	HostMessenger target(receiver);
	{
		ScriptedPortal portal(ScriptedPortal::Script::kChoose, { Uri("b.kar"), Uri("gone.mid") });
		HostFilePanel panel(HOST_OPEN_PANEL, &target);
		panel.Show();
		ASSERT_TRUE(thread_test::Eventually([&] { return receiver->Received().size() == 1; }));
		// gone.mid does not exist in the folder, so only b.kar reaches the target, as a single
		// refs message.
		EXPECT_EQ(receiver->Received()[0], (std::vector<std::string> { "b.kar" }));
		ASSERT_TRUE(thread_test::Eventually([&] { return !panel.IsShowing(); }));
	}
	{
		// No portal: our own panel shows instead.
		HostFilePanel panel(HOST_OPEN_PANEL, &target);
		panel.SetPanelDirectory(fFolder.c_str());
		panel.Show();
		ASSERT_TRUE(thread_test::Eventually([&] { return panel.IsShowing(); }));
		ASSERT_TRUE(thread_test::Eventually([&] {
			HostFilePanelWindow* window = panel.Window();
			window->Lock();
			bool shown = !window->IsHidden();
			window->Unlock();
			return shown;
		}));
	}
	{
		// A request the user leaves open ends with the panel.
		ScriptedPortal portal(ScriptedPortal::Script::kSilent, {});
		HostFilePanel panel(HOST_OPEN_PANEL, &target);
		// The portal never answers, so the panel stays showing. Leaving the scope ends the panel
		// with its request still open.
		panel.Show();
		EXPECT_TRUE(panel.IsShowing());
		ASSERT_TRUE(thread_test::Eventually([&] { return !portal.Options().empty(); }));
	}
	// The request left open must not send a second refs message.
	EXPECT_EQ(receiver->Received().size(), 1u);
	receiver->Lock();
	receiver->Quit();
	HostFilePanel::SetChooser(HostFilePanel::Chooser::kAutomatic);
}

TEST_F(HostPortalFileChooserTest, ABusThatGoesAwayEndsTheWaitForTheDialog)
{
	ScriptedPortal portal(ScriptedPortal::Script::kOpenDialog, {});
	ASSERT_TRUE(portal.Owned());
	HostPortalFileChooser chooser;
	std::atomic<bool> returned { false };
	HostPortalFileChooser::Outcome outcome = HostPortalFileChooser::Outcome::kChosen;
	std::thread runner([&] {
		std::vector<std::string> paths;
		outcome = chooser.Run(HostPortalFileChooser::Request(), 5000, &paths);
		returned = true;
	});
	ASSERT_TRUE(thread_test::Eventually([&] { return !portal.Options().empty(); }));
	// Time for the handle to reach the chooser, so that it waits for the Response itself.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	// Stopping the test bus cuts the connection while the chooser waits for a Response that will
	// never come.
	g_test_dbus_stop(fBus);
	const bool ended = thread_test::Eventually([&] { return returned.load(); });
	// Cancel runs only if losing the bus did not end Run, so the join below cannot hang either
	// way.
	if (!ended)
		chooser.Cancel();
	runner.join();
	EXPECT_TRUE(ended);
	EXPECT_EQ(outcome, HostPortalFileChooser::Outcome::kUnavailable);
}

TEST(HostPortalFileChooserHungBusTest, CancelEndsAWaitForABusThatNeverAnswers)
{
	// A socket that takes the connection and never says a word.
	char folder[] = "/tmp/tunewell-hungbus-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/bus";
	// The listening socket is never accepted from. Connections still complete into the backlog, so
	// a client connects but never hears back.
	int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(listener, 0);
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener, 4), 0);
	const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	const std::string before = saved != nullptr ? saved : "";
	// Pointing the session bus address at this socket makes the chooser's connection wait forever.
	setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

	// Leaked if Run never returns, so that the stuck thread keeps a live chooser.
	auto* chooser = new HostPortalFileChooser;
	std::mutex lock;
	std::condition_variable changed;
	bool returned = false;
	HostPortalFileChooser::Outcome outcome = HostPortalFileChooser::Outcome::kChosen;
	std::thread runner([&, chooser] {
		std::vector<std::string> paths;
		HostPortalFileChooser::Outcome result
			= chooser->Run(HostPortalFileChooser::Request(), 500, &paths);
		std::lock_guard guard(lock);
		outcome = result;
		returned = true;
		changed.notify_all();
	});
	// Gives Run time to block on the silent bus before Cancel is called.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	chooser->Cancel();
	std::unique_lock waiting(lock);
	const bool ended
		= changed.wait_for(waiting, std::chrono::seconds(10), [&] { return returned; });
	waiting.unlock();
	// The environment is restored before any failure, so later tests see the original bus address.
	if (saved != nullptr)
		setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
	else
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
	close(listener);
	unlink(path.c_str());
	rmdir(folder);
	if (!ended) {
		// The runner is detached so the test does not block forever in join. The chooser is leaked
		// so the stuck thread still has a live object.
		runner.detach();
		FAIL() << "Run still waits for the bus after Cancel";
	}
	runner.join();
	delete chooser;
	// A cancelled wait must report kCancelled, not kUnavailable.
	EXPECT_EQ(outcome, HostPortalFileChooser::Outcome::kCancelled);
}
