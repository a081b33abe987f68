// Something that sends a message to a target: the message it owns, and the target as a
// messenger. Controls are invokers; a control without a target sends to its window.
#pragma once

#include <memory>

#include "host/app/HostMessage.h"
#include "host/app/HostMessenger.h"

class HostHandler;
class HostLooper;

class HostInvoker {
public:
	HostInvoker() = default;
	// Takes ownership of the message.
	HostInvoker(HostMessage* message, const HostHandler* target, const HostLooper* looper = nullptr);
	HostInvoker(HostMessage* message, HostMessenger target);
	virtual ~HostInvoker();

	// Replaces (and deletes) the message; null leaves none.
	virtual status_t SetMessage(HostMessage* message);
	HostMessage* Message() const { return fMessage.get(); }
	uint32 Command() const { return fMessage != nullptr ? fMessage->what : 0; }

	virtual status_t SetTarget(const HostHandler* target, const HostLooper* looper = nullptr);
	virtual status_t SetTarget(HostMessenger messenger);
	bool IsTargetLocal() const { return true; }
	HostHandler* Target(HostLooper** looper = nullptr) const;
	// Where messages go; for a control with no target of its own, its window.
	virtual HostMessenger Messenger() const;

	// Sends a copy of the message (the invoker's own when null) to the target. HOST_BAD_VALUE
	// when there is no message to send.
	virtual status_t Invoke(HostMessage* message = nullptr);

protected:
	bool HasTarget() const { return fTargetSet; }

private:
	std::unique_ptr<HostMessage> fMessage;
	HostMessenger fMessenger;
	bool fTargetSet { false };
};
