/*
 * Holds an owned message and a target messenger, and sends the one to the other. Both constructors
 * go through SetTarget. Target and Invoke go through the virtual Messenger(), so a subclass that
 * overrides it redirects both.
 */
#include "host/app/HostInvoker.h"

#include "host/app/HostLooper.h"

HostInvoker::HostInvoker(HostMessage* message, const HostHandler* target, const HostLooper* looper)
	:
	fMessage(message)
{
	SetTarget(target, looper);
}

HostInvoker::HostInvoker(HostMessage* message, HostMessenger target)
	:
	fMessage(message)
{
	SetTarget(target);
}

HostInvoker::~HostInvoker() = default;

status_t HostInvoker::SetMessage(HostMessage* message)
{
	// Resetting to the pointer already held would delete the very message it keeps.
	if (message != fMessage.get())
		fMessage.reset(message);
	return HOST_OK;
}

status_t HostInvoker::SetTarget(const HostHandler* target, const HostLooper* looper)
{
	if (target == nullptr && looper == nullptr) {
		fMessenger = HostMessenger();
		fTargetSet = false;
		return HOST_OK;
	}
	status_t result = HOST_OK;
	// The target counts as set even when building the messenger fails; the caller sees that
	// failure only in the returned status.
	fMessenger = HostMessenger(target, looper, &result);
	fTargetSet = true;
	return result;
}

status_t HostInvoker::SetTarget(HostMessenger messenger)
{
	fMessenger = messenger;
	fTargetSet = true;
	return HOST_OK;
}

HostHandler* HostInvoker::Target(HostLooper** looper) const
{
	return Messenger().Target(looper);
}

HostMessenger HostInvoker::Messenger() const
{
	return fMessenger;
}

status_t HostInvoker::Invoke(HostMessage* message)
{
	HostMessage* send = message != nullptr ? message : fMessage.get();
	if (send == nullptr)
		return HOST_BAD_VALUE;
	return Messenger().SendMessage(send, nullptr, 0);
}
