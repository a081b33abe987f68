// A filter sees a message before its handler does and decides whether it goes on
// (HOST_DISPATCH_MESSAGE) or is dropped (HOST_SKIP_MESSAGE); it may also change the target.
// Filters run on the looper's thread with the looper locked, in the order they were added.
// A filter that names a command only sees messages with that command.
#pragma once

#include "host/kernel/HostStatus.h"

class HostHandler;
class HostLooper;
class HostMessage;
class HostMessageFilter;

enum filter_result {
	HOST_SKIP_MESSAGE,
	HOST_DISPATCH_MESSAGE,
};

enum message_delivery {
	HOST_ANY_DELIVERY,
	HOST_DROPPED_DELIVERY,
	HOST_PROGRAMMED_DELIVERY,
};

enum message_source {
	HOST_ANY_SOURCE,
	HOST_REMOTE_SOURCE,
	HOST_LOCAL_SOURCE,
};

using filter_hook = filter_result (*)(HostMessage* message, HostHandler** target,
	HostMessageFilter* filter);

class HostMessageFilter {
public:
	HostMessageFilter(uint32 command, filter_hook hook = nullptr);
	HostMessageFilter(message_delivery delivery, message_source source, filter_hook hook = nullptr);
	HostMessageFilter(message_delivery delivery, message_source source, uint32 command,
		filter_hook hook = nullptr);
	virtual ~HostMessageFilter();

	HostMessageFilter(const HostMessageFilter&) = delete;
	HostMessageFilter& operator=(const HostMessageFilter&) = delete;

	// The default calls the hook function, or dispatches when there is none.
	virtual filter_result Filter(HostMessage* message, HostHandler** target);

	message_delivery MessageDelivery() const { return fDelivery; }
	message_source MessageSource() const { return fSource; }
	uint32 Command() const { return fCommand; }
	bool FiltersAnyCommand() const { return fAnyCommand; }
	filter_hook FilterFunction() const { return fHook; }
	// The looper it is installed in (directly or through a handler), or null.
	HostLooper* Looper() const { return fLooper; }

private:
	friend class HostLooper;
	friend class HostHandler;

	message_delivery fDelivery { HOST_ANY_DELIVERY };
	message_source fSource { HOST_ANY_SOURCE };
	uint32 fCommand { 0 };
	bool fAnyCommand { true };
	filter_hook fHook { nullptr };
	HostLooper* fLooper { nullptr };
};
