/*
 * Messengers address a looper, and optionally one handler in it, by registry tokens rather than
 * pointers, so a stale messenger fails instead of touching a deleted looper. Each operation pins
 * the looper through the registry only for its own duration. Every asynchronous send copies the
 * message and queues the copy through Post. The synchronous overload instead attaches a reply
 * token that shares a reply slot, then blocks on the slot's condition variable until it leaves the
 * waiting state or the timeout passes.
 */
#include "host/app/HostMessenger.h"

#include <chrono>

#include "host/app/HostHandler.h"
#include "host/app/HostHandlerRegistry.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostLooper.h"
#include "host/app/HostMessage.h"
#include "host/app/HostReplySlot.h"

namespace {

// Keeps a looper alive (not necessarily running) while a messenger uses it.
class PinnedLooper {
public:
	// Pin yields null when the registry has no live looper for the tokens; the destructor unpins
	// only after a successful pin, keeping pins balanced.
	PinnedLooper(int64 looperToken, int64 handlerToken)
		:
		fToken(looperToken),
		fLooper(HostHandlerRegistry::Pin(looperToken, handlerToken))
	{
	}
	~PinnedLooper()
	{
		if (fLooper != nullptr)
			HostHandlerRegistry::Unpin(fToken);
	}
	PinnedLooper(const PinnedLooper&) = delete;
	PinnedLooper& operator=(const PinnedLooper&) = delete;

	HostLooper* Get() const { return fLooper; }

private:
	int64 fToken;
	HostLooper* fLooper;
};

// 2^50 microseconds is about 35.7 years; reply timeouts at or above it wait without a deadline, so
// an infinite timeout never goes into the now-plus-timeout arithmetic.
constexpr bigtime_t kLongestTimedWait = bigtime_t(1) << 50;

} // namespace

// A handler must already belong to a looper and, when both are given, to that looper; a looper
// alone leaves the handler token untouched. On any failure no token is assigned.
HostMessenger::HostMessenger(const HostHandler* handler, const HostLooper* looper, status_t* result)
{
	status_t status = HOST_OK;
	if (handler == nullptr && looper == nullptr) {
		status = HOST_BAD_VALUE;
	} else if (handler != nullptr) {
		const HostLooper* owner = handler->Looper();
		if (owner == nullptr || (looper != nullptr && looper != owner)) {
			status = HOST_MISMATCHED_VALUES;
		} else {
			fLooperToken = owner->Token();
			fHandlerToken = handler->Token();
		}
	} else {
		fLooperToken = looper->Token();
	}
	if (result != nullptr)
		*result = status;
}

// The registry check catches loopers or handlers deleted since the messenger was made.
bool HostMessenger::IsValid() const
{
	return fLooperToken != 0 && HostHandlerRegistry::IsAlive(fLooperToken, fHandlerToken);
}

// The handler is looked up only while the looper is pinned; the pin ends on return, so neither
// pointer is kept alive afterwards.
HostHandler* HostMessenger::Target(HostLooper** looper) const
{
	HostHandler* handler = nullptr;
	PinnedLooper pinned(fLooperToken, fHandlerToken);
	if (pinned.Get() != nullptr && fHandlerToken != 0)
		handler = HostHandlerRegistry::HandlerIn(fHandlerToken, fLooperToken);
	if (looper != nullptr)
		*looper = pinned.Get();
	return handler;
}

bool HostMessenger::LockTarget() const
{
	return LockTargetWithTimeout(HOST_INFINITE_TIMEOUT) == HOST_OK;
}

status_t HostMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	PinnedLooper pinned(fLooperToken, fHandlerToken);
	if (pinned.Get() == nullptr)
		return HOST_BAD_PORT_ID;
	// A looper that starts quitting while we wait wakes us with a failure, so the pin is
	// never held across its deletion.
	return pinned.Get()->LockWithTimeout(timeout);
}

status_t HostMessenger::Post(const HostMessage* message, const HostMessenger* replyTo,
	bigtime_t timeout) const
{
	if (message == nullptr)
		return HOST_BAD_VALUE;
	// Dropping a reply token copied from the caller's message keeps this copy from answering
	// someone else's waiting sender; the return address becomes replyTo or an invalid messenger.
	auto copy = std::make_unique<HostMessage>(*message);
	copy->fReplyToken.reset();
	copy->fReplyTo = replyTo != nullptr ? *replyTo : HostMessenger();
	PinnedLooper pinned(fLooperToken, fHandlerToken);
	if (pinned.Get() == nullptr)
		return HOST_BAD_PORT_ID;
	return pinned.Get()->Enqueue(std::move(copy), fHandlerToken, timeout);
}

status_t HostMessenger::SendMessage(uint32 command, HostHandler* replyTo) const
{
	HostMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t HostMessenger::SendMessage(uint32 command, std::nullptr_t) const
{
	HostMessage message(command);
	return Post(&message, nullptr, HOST_INFINITE_TIMEOUT);
}

status_t HostMessenger::SendMessage(const HostMessage* message, HostHandler* replyTo,
	bigtime_t timeout) const
{
	if (replyTo == nullptr)
		return Post(message, nullptr, timeout);
	HostMessenger replyAddress(replyTo);
	return Post(message, &replyAddress, timeout);
}

status_t HostMessenger::SendMessage(const HostMessage* message, std::nullptr_t,
	bigtime_t timeout) const
{
	return Post(message, nullptr, timeout);
}

status_t HostMessenger::SendMessage(const HostMessage* message, const HostMessenger& replyTo,
	bigtime_t timeout) const
{
	return Post(message, &replyTo, timeout);
}

status_t HostMessenger::SendMessage(uint32 command, HostMessage* reply) const
{
	HostMessage message(command);
	return SendMessage(&message, reply);
}

status_t HostMessenger::SendMessage(const HostMessage* message, HostMessage* reply,
	bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
	if (message == nullptr || reply == nullptr)
		return HOST_BAD_VALUE;
	// The slot is shared with the token inside the queued copy, so it outlives this call while the
	// receiver still holds the message.
	auto slot = std::make_shared<HostReplySlot>();
	{
		auto copy = std::make_unique<HostMessage>(*message);
		copy->fReplyTo = HostMessenger();
		copy->fReplyToken = std::make_shared<HostReplyToken>(slot);
		PinnedLooper pinned(fLooperToken, fHandlerToken);
		HostLooper* looper = pinned.Get();
		if (looper == nullptr)
			return HOST_BAD_PORT_ID;
		// Waiting on the looper's own thread, or while holding its lock, would wait forever:
		// its thread needs the lock to dispatch the message.
		if (looper->Thread() == find_thread(nullptr) || looper->IsLocked())
			return HOST_WOULD_BLOCK;
		// The block ends right after queueing so the looper pin is released before this thread
		// starts waiting for the reply.
		status_t status = looper->Enqueue(std::move(copy), fHandlerToken, deliveryTimeout);
		if (status != HOST_OK)
			return status;
	}

	// Example: replyTimeout 500000 waits until half a second from now; if no reply arrived by
	// then, the slot is marked kSenderGone while still under its lock.
	std::unique_lock lock(slot->lock);
	auto answered = [&] { return slot->state != HostReplySlot::State::kWaiting; };
	if (replyTimeout >= kLongestTimedWait) {
		slot->changed.wait(lock, answered);
	} else if (!slot->changed.wait_until(lock,
			std::chrono::steady_clock::now() + std::chrono::microseconds(replyTimeout),
			answered)) {
		slot->state = HostReplySlot::State::kSenderGone;
		return HOST_TIMED_OUT;
	}
	// A slot that left the waiting state without a reply, such as when the last copy was dropped
	// unanswered, yields HOST_NO_REPLY.
	if (slot->state != HostReplySlot::State::kReplied)
		return HOST_NO_REPLY;
	*reply = std::move(slot->reply);
	return HOST_OK;
}
