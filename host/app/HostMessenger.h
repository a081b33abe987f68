// An address of a handler in a looper (or of a looper's preferred handler). It holds tokens,
// not pointers: every use looks the target up in the process's registry of live handlers, so a
// messenger whose target is gone simply becomes invalid and sends fail with HOST_BAD_PORT_ID.
// Copies are cheap and may be used from any thread.
#pragma once

#include <cstddef>

#include "host/kernel/HostStatus.h"

class HostHandler;
class HostLooper;
class HostMessage;

class HostMessenger {
public:
	HostMessenger() = default;
	// A handler that belongs to a looper, or a looper (with a null handler: the looper's
	// preferred handler). `result` (optional) tells why the messenger is invalid.
	HostMessenger(const HostHandler* handler, const HostLooper* looper = nullptr,
		status_t* result = nullptr);

	bool IsValid() const;
	bool IsTargetLocal() const { return true; }
	// The target's pointers as of now (null when gone). Only safe to use while the target's
	// looper is locked by the caller (see LockTarget).
	HostHandler* Target(HostLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Asynchronous sends: the message is copied into the target's queue. `timeout` bounds the
	// wait for room in a full queue.
	status_t SendMessage(uint32 command, HostHandler* replyTo = nullptr) const;
	status_t SendMessage(uint32 command, std::nullptr_t) const;
	status_t SendMessage(const HostMessage* message, HostHandler* replyTo = nullptr,
		bigtime_t timeout = HOST_INFINITE_TIMEOUT) const;
	status_t SendMessage(const HostMessage* message, std::nullptr_t,
		bigtime_t timeout = HOST_INFINITE_TIMEOUT) const;
	status_t SendMessage(const HostMessage* message, const HostMessenger& replyTo,
		bigtime_t timeout = HOST_INFINITE_TIMEOUT) const;

	// Synchronous sends: wait for the target's reply, which replaces *reply. Fails with
	// HOST_BAD_PORT_ID when the target is gone or quitting, HOST_TIMED_OUT when a timeout ran
	// out, HOST_NO_REPLY when the target quit or dropped the message without replying (the reply
	// is then left unchanged), HOST_WOULD_BLOCK when called on the target looper's own thread
	// or by a thread holding its lock.
	status_t SendMessage(uint32 command, HostMessage* reply) const;
	status_t SendMessage(const HostMessage* message, HostMessage* reply,
		bigtime_t deliveryTimeout = HOST_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = HOST_INFINITE_TIMEOUT) const;

	bool operator==(const HostMessenger& other) const
	{
		return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
	}

	int64 LooperToken() const { return fLooperToken; }
	// 0 when the messenger aims at the looper's preferred handler.
	int64 HandlerToken() const { return fHandlerToken; }

private:
	status_t Post(const HostMessage* message, const HostMessenger* replyTo,
		bigtime_t timeout) const;

	int64 fLooperToken { 0 };
	int64 fHandlerToken { 0 };
};
