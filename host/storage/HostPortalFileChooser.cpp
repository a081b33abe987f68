/*
 * Asks the desktop portal's FileChooser to open a dialog and waits for the answer on a GLib main
 * context and bus connection private to each Run. Run connects to the session bus, subscribes to
 * the Response signal at the request path it predicts from its token, sends OpenFile
 * asynchronously, then turns the context until a Response, a closed connection, a failed call or
 * Cancel ends the wait. The callbacks write into an Exchange on Run's stack, so Run must let a
 * pending call finish before it returns. Cancel shares fContext and fCancellable with Run under
 * fContextLock and sets fCancelled, which the wait loop checks after every iteration.
 */
#include "host/storage/HostPortalFileChooser.h"

#include <gio/gio.h>

#include <atomic>

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Shared by every chooser, so each Run sends a distinct handle_token and so waits on a distinct
// request path, even across threads.
std::atomic<uint32> sNextToken { 1 };

// What one Run waits for, filled in by GLib callbacks on the Run's own context.
struct Exchange {
	bool callDone { false };
	bool callFailed { false };
	std::string handle;   // the request object the portal returned
	bool responded { false };
	bool closed { false };  // the connection went away: no answer will come
	// Set for a Response with the wrong signature, or one that reports success without a uris
	// list; Run then returns kUnavailable.
	bool garbage { false };
	uint32 code { 2 };
	std::vector<std::string> paths;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
	GVariant* parameters, gpointer data)
{
	auto* exchange = static_cast<Exchange*>(data);
	// Set before the type check so that even a malformed answer ends Run's wait loop.
	exchange->responded = true;
	if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
		exchange->garbage = true;
		return;
	}
	guint32 code = 2;
	GVariant* results = nullptr;
	g_variant_get(parameters, "(u@a{sv})", &code, &results);
	exchange->code = code;
	GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY);
	if (uris != nullptr) {
		gsize count = 0;
		const gchar** list = g_variant_get_strv(uris, &count);
		for (gsize i = 0; i < count; i++) {
			// Only local file URIs convert; others give null and are dropped, so a success holding
			// only such URIs leaves paths empty and Run reports kCancelled.
			gchar* path = g_filename_from_uri(list[i], nullptr, nullptr);
			if (path != nullptr)
				exchange->paths.emplace_back(path);
			g_free(path);
		}
		// g_variant_get_strv returns an array whose strings still belong to the variant, so only
		// the array itself is freed here.
		g_free(list);
		g_variant_unref(uris);
	} else if (code == 0) {
		// Success without any uris is unusable, while a cancelled or failed answer without them is
		// normal.
		exchange->garbage = true;
	}
	g_variant_unref(results);
}

void OnClosed(GDBusConnection*, gboolean, GError*, gpointer data)
{
	static_cast<Exchange*>(data)->closed = true;
}

void OnCallDone(GObject* source, GAsyncResult* result, gpointer data)
{
	auto* exchange = static_cast<Exchange*>(data);
	GError* error = nullptr;
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
	// Set on failure too, so the drain loop at the end of Run always ends once the call completes.
	exchange->callDone = true;
	if (reply == nullptr) {
		exchange->callFailed = true;
		g_clear_error(&error);
		return;
	}
	const gchar* handle = nullptr;
	// "&o" borrows the string from reply, so it is copied into handle before the reply is
	// released.
	g_variant_get(reply, "(&o)", &handle);
	exchange->handle = handle;
	g_variant_unref(reply);
}

// Returns one floating portal filter: a display name with its patterns, kind 0 for glob patterns
// and 1 for MIME types.
GVariant* Filter(const char* name, std::initializer_list<std::pair<uint32, const char*>> patterns)
{
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a(us)"));
	for (const auto& [kind, pattern] : patterns)
		g_variant_builder_add(&builder, "(us)", kind, pattern);
	return g_variant_new("(s@a(us))", name, g_variant_builder_end(&builder));
}

GVariant* Options(const HostPortalFileChooser::Request& request, const std::string& token)
{
	// Held until both the filter list and current_filter have taken it.
	GVariant* songs = g_variant_ref_sink(Filter("MIDI and karaoke files", { { 0, "*.mid" },
		{ 0, "*.MID" }, { 0, "*.midi" }, { 0, "*.kar" }, { 0, "*.KAR" }, { 0, "*.rmi" },
		{ 1, "audio/midi" }, { 1, "audio/x-midi" } }));
	GVariant* all = Filter("All files", { { 0, "*" } });
	GVariantBuilder filters;
	g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
	g_variant_builder_add_value(&filters, songs);
	g_variant_builder_add_value(&filters, all);

	GVariantBuilder options;
	g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
	// The token makes the request object path predictable, which is what ExpectedHandle relies on.
	g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
	g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(request.multiple));
	g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
	// songs goes in a second time here, which is why it was ref-sunk instead of left floating for
	// the filter list to consume.
	g_variant_builder_add(&options, "{sv}", "current_filter", songs);
	if (!request.folder.empty()) {
		// A byte string with its terminating NUL, as the portal expects paths.
		g_variant_builder_add(&options, "{sv}", "current_folder",
			g_variant_new_bytestring(request.folder.c_str()));
	}
	// Drops this function's own reference; the builder's entries keep the filter alive.
	g_variant_unref(songs);
	return g_variant_builder_end(&options);
}

// The request object path the portal will use for our token.
std::string ExpectedHandle(GDBusConnection* bus, const std::string& token)
{
	// Example: unique name ":1.42" and token "tunewell7" give
	// "/org/freedesktop/portal/desktop/request/1_42/tunewell7".
	std::string sender = g_dbus_connection_get_unique_name(bus);
	if (!sender.empty() && sender[0] == ':')
		sender.erase(0, 1);
	for (char& c : sender) {
		if (c == '.')
			c = '_';
	}
	return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

} // namespace

HostPortalFileChooser::Outcome HostPortalFileChooser::Run(const Request& request,
	int32 acceptTimeoutMs, std::vector<std::string>* paths)
{
	if (paths == nullptr)
		return Outcome::kUnavailable;
	paths->clear();
	if (fCancelled)
		return Outcome::kCancelled;
	// Pushed as the thread default, so the connection and every callback below dispatch only on
	// this context, not on any loop the thread may otherwise run.
	GMainContext* context = g_main_context_new();
	g_main_context_push_thread_default(context);
	// Cancel breaks the waits for the bus through it as well, so that a hung session bus does
	// not hold up whoever cancels and then waits for this thread.
	GCancellable* cancellable = g_cancellable_new();
	{
		std::lock_guard lock(fContextLock);
		fContext = context;
		fCancellable = cancellable;
		// Checking under the lock catches a Cancel that ran before fCancellable was published and
		// so could not cancel it.
		if (fCancelled)
			g_cancellable_cancel(cancellable);
	}

	// A connection of our own: the portal's signal reaches it on this context only.
	GError* error = nullptr;
	gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
	GDBusConnection* bus = nullptr;
	if (address != nullptr) {
		bus = g_dbus_connection_new_for_address_sync(address,
			GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
				| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
			nullptr, cancellable, &error);
	}
	g_free(address);
	g_clear_error(&error);

	// A connection broken off by Cancel is a cancellation, not a missing portal.
	Outcome outcome = bus == nullptr && fCancelled ? Outcome::kCancelled : Outcome::kUnavailable;
	if (bus != nullptr) {
		// Keeps a closed connection from ending the process; OnClosed ends the wait instead.
		g_dbus_connection_set_exit_on_close(bus, FALSE);
		const std::string token = "tunewell" + std::to_string(sNextToken++);
		Exchange exchange;
		gulong closedHandler = g_signal_connect(bus, "closed", G_CALLBACK(OnClosed), &exchange);
		std::string subscribed = ExpectedHandle(bus, token);
		// Subscribed before OpenFile is sent, so a Response that arrives right after the reply
		// cannot be missed.
		guint subscription = g_dbus_connection_signal_subscribe(bus, nullptr, kRequestInterface,
			"Response", subscribed.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse,
			&exchange, nullptr);
		GVariant* parameters = g_variant_new("(ss@a{sv})", "", request.title.c_str(),
			Options(request, token));
		// acceptTimeoutMs bounds only the wait for OpenFile's reply; the wait for the user
		// afterwards has no timeout.
		g_dbus_connection_call(bus, kPortalName, kPortalPath, kChooserInterface, "OpenFile",
			parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, acceptTimeoutMs, cancellable,
			OnCallDone, &exchange);
		guint extra = 0;
		while (!exchange.responded && !exchange.closed && !fCancelled
			&& !(exchange.callDone && exchange.callFailed)) {
			// Blocks until something dispatches; the wakeup in Cancel is what brings it back to
			// reread fCancelled.
			g_main_context_iteration(context, TRUE);
			// An older portal may pick another object path: listen there too.
			if (exchange.callDone && !exchange.callFailed && extra == 0
				&& exchange.handle != subscribed) {
				extra = g_dbus_connection_signal_subscribe(bus, nullptr, kRequestInterface,
					"Response", exchange.handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
					OnResponse, &exchange, nullptr);
			}
		}
		// A Response that already arrived wins over a later Cancel.
		if (fCancelled && !exchange.responded) {
			outcome = Outcome::kCancelled;
			// Not through the cancellable, which Cancel has cancelled; the timeout bounds it.
			if (!exchange.handle.empty() && !exchange.closed) {
				GVariant* closed = g_dbus_connection_call_sync(bus, kPortalName,
					exchange.handle.c_str(), kRequestInterface, "Close", nullptr, nullptr,
					G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
				if (closed != nullptr)
					g_variant_unref(closed);
			}
		} else if (exchange.responded && !exchange.garbage) {
			// Code 0 with no usable paths counts as a cancel; any other code keeps kUnavailable.
			if (exchange.code == 0 && !exchange.paths.empty()) {
				outcome = Outcome::kChosen;
				*paths = exchange.paths;
			} else if (exchange.code == 0 || exchange.code == 1) {
				outcome = Outcome::kCancelled;
			}
		}
		g_dbus_connection_signal_unsubscribe(bus, subscription);
		if (extra != 0)
			g_dbus_connection_signal_unsubscribe(bus, extra);
		// Let a pending call finish on this context before `exchange` goes away.
		g_cancellable_cancel(cancellable);
		while (!exchange.callDone)
			g_main_context_iteration(context, TRUE);
		g_signal_handler_disconnect(bus, closedHandler);
		g_dbus_connection_close_sync(bus, nullptr, nullptr);
		g_object_unref(bus);
		// Dispatches what closing left queued before the context is popped and freed.
		while (g_main_context_pending(context))
			g_main_context_iteration(context, FALSE);
	}
	{
		std::lock_guard lock(fContextLock);
		// Cleared before the context is freed, so a later Cancel never wakes or cancels freed
		// objects.
		fContext = nullptr;
		fCancellable = nullptr;
	}
	g_object_unref(cancellable);
	g_main_context_pop_thread_default(context);
	g_main_context_unref(context);
	return outcome;
}

void HostPortalFileChooser::Cancel()
{
	// Set before the lock so that a Run not yet past its own checks still sees it, at its start or
	// under the lock.
	fCancelled = true;
	std::lock_guard lock(fContextLock);
	if (fCancellable != nullptr)
		g_cancellable_cancel(static_cast<GCancellable*>(fCancellable));
	if (fContext != nullptr)
		g_main_context_wakeup(static_cast<GMainContext*>(fContext));
}
