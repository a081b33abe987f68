// Something that receives messages on a looper's thread. A handler belongs to at most one
// looper (a looper is its own first handler). Every handler has a token that is never reused
// in the process; messengers find their target through it, so they never touch a handler that
// is gone.
#pragma once

#include <string>
#include <vector>

#include "host/kernel/HostStatus.h"

class HostLooper;
class HostMessage;
class HostMessageFilter;

class HostHandler {
public:
	explicit HostHandler(const char* name = nullptr);
	virtual ~HostHandler();

	HostHandler(const HostHandler&) = delete;
	HostHandler& operator=(const HostHandler&) = delete;

	// The default passes the message to the next handler; without one, a message whose sender
	// waits for a reply is answered with HOST_MESSAGE_NOT_UNDERSTOOD (with "error" =
	// HOST_BAD_SCRIPT_SYNTAX), so a synchronous sender never waits for nothing.
	virtual void MessageReceived(HostMessage* message);

	HostLooper* Looper() const { return fLooper; }
	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name);

	HostHandler* NextHandler() const { return fNextHandler; }
	void SetNextHandler(HostHandler* handler);

	// Lock the handler's looper; false when it has none or it is quitting or gone.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// Filters of this handler, run after the looper's common filters when a message is aimed at
	// this handler. The handler owns them until RemoveFilter hands one back.
	void AddFilter(HostMessageFilter* filter);
	bool RemoveFilter(HostMessageFilter* filter);
	int32 CountFilters() const { return static_cast<int32>(fFilters.size()); }
	HostMessageFilter* FilterAt(int32 index) const;

	int64 Token() const { return fToken; }

private:
	friend class HostLooper;
	void SetLooper(HostLooper* looper);

	int64 fToken { 0 };
	std::string fName;
	HostLooper* fLooper { nullptr };
	HostHandler* fNextHandler { nullptr };
	std::vector<HostMessageFilter*> fFilters;
};
