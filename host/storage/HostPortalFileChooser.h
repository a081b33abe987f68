// The desktop's own file chooser, reached through the XDG desktop portal
// (org.freedesktop.portal.FileChooser.OpenFile on the session bus, answered by the Response
// signal of the request object the call returns).
//
// Threads: Run blocks the calling thread on a GLib main context of its own; Cancel may be
// called from any other thread and makes a running Run return soon with kCancelled (closing
// the portal's dialog), also while it is still connecting to the bus, or a later one return at
// once. A bus connection that closes while Run waits ends it with kUnavailable. One chooser
// serves one request.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/HostStatus.h"

class HostPortalFileChooser {
public:
	enum class Outcome {
		kChosen,     // the user picked files: `paths` holds them
		kCancelled,  // the user (or Cancel) closed the dialog
		kUnavailable // no portal answered in time, or it answered something unusable
	};
	struct Request {
		std::string title { "Open" };
		bool multiple { true };
		std::string folder; // where the dialog starts (empty: the portal's choice)
	};

	HostPortalFileChooser() = default;
	HostPortalFileChooser(const HostPortalFileChooser&) = delete;
	HostPortalFileChooser& operator=(const HostPortalFileChooser&) = delete;

	// Waits up to `acceptTimeoutMs` for the portal to take the request, then for the user.
	Outcome Run(const Request& request, int32 acceptTimeoutMs, std::vector<std::string>* paths);
	void Cancel();

private:
	std::atomic<bool> fCancelled { false };
	std::mutex fContextLock; // guards fContext and fCancellable
	void* fContext { nullptr }; // the running Run's GMainContext
	void* fCancellable { nullptr }; // the running Run's GCancellable, for its waits on the bus
};
