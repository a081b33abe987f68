/*
 * Gives each handler a registry token at construction and drops it at destruction, so messengers
 * and LockLooperWithTimeout reach the handler or its looper only through HostHandlerRegistry.
 * SetLooper, called by HostLooper, keeps fLooper, the registry's owner record and each filter's
 * fLooper in step.
 */
#include "host/app/HostHandler.h"

#include <algorithm>

#include "host/app/HostAppDefs.h"
#include "host/app/HostHandlerRegistry.h"
#include "host/app/HostLooper.h"
#include "host/app/HostMessage.h"
#include "host/app/HostMessageFilter.h"

HostHandler::HostHandler(const char* name)
	:
	fName(name != nullptr ? name : "")
{
	fToken = HostHandlerRegistry::Register(this);
}

HostHandler::~HostHandler()
{
	// Leaves the looper before deleting its filters and unregistering, so no dispatch finds a
	// half-destroyed handler.
	if (fLooper != nullptr)
		fLooper->RemoveHandler(this);
	for (HostMessageFilter* filter : fFilters)
		delete filter;
	HostHandlerRegistry::Unregister(fToken);
}

void HostHandler::MessageReceived(HostMessage* message)
{
	// A handler named as its own successor is not followed, which would recurse forever.
	if (fNextHandler != nullptr && fNextHandler != this) {
		fNextHandler->MessageReceived(message);
		return;
	}
	if (message != nullptr && message->IsSourceWaiting()) {
		HostMessage reply(HOST_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", HOST_BAD_SCRIPT_SYNTAX);
		message->SendReply(&reply);
	}
}

void HostHandler::SetName(const char* name)
{
	fName = name != nullptr ? name : "";
}

void HostHandler::SetNextHandler(HostHandler* handler)
{
	// Passing null clears the chain; passing this handler is ignored.
	if (handler != this)
		fNextHandler = handler;
}

bool HostHandler::LockLooper()
{
	return LockLooperWithTimeout(HOST_INFINITE_TIMEOUT) == HOST_OK;
}

status_t HostHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	// Through the registry, not fLooper: the looper may be going on its own thread, and the pin
	// keeps it alive until the lock wait ends (a quitting looper wakes every waiter).
	int64 looperToken = 0;
	HostLooper* looper = HostHandlerRegistry::PinOwner(fToken, &looperToken);
	if (looper == nullptr)
		return HOST_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	HostHandlerRegistry::Unpin(looperToken);
	if (status != HOST_OK)
		return status;
	// The handler may have been moved to another looper while the lock was awaited.
	if (fLooper != looper) {
		// Moved to another looper while we waited.
		looper->Unlock();
		return HOST_MISMATCHED_VALUES;
	}
	return HOST_OK;
}

void HostHandler::UnlockLooper()
{
	if (fLooper != nullptr)
		fLooper->Unlock();
}

void HostHandler::AddFilter(HostMessageFilter* filter)
{
	// Rejects null, a filter already in this list, or one whose fLooper is set.
	if (filter == nullptr || filter->fLooper != nullptr
		|| std::find(fFilters.begin(), fFilters.end(), filter) != fFilters.end()) {
		return;
	}
	filter->fLooper = fLooper;
	fFilters.push_back(filter);
}

bool HostHandler::RemoveFilter(HostMessageFilter* filter)
{
	auto found = std::find(fFilters.begin(), fFilters.end(), filter);
	if (found == fFilters.end())
		return false;
	fFilters.erase(found);
	filter->fLooper = nullptr;
	return true;
}

HostMessageFilter* HostHandler::FilterAt(int32 index) const
{
	if (index < 0 || index >= CountFilters())
		return nullptr;
	return fFilters[index];
}

void HostHandler::SetLooper(HostLooper* looper)
{
	fLooper = looper;
	// A handler without a looper is recorded with owner token 0.
	HostHandlerRegistry::SetOwner(fToken, looper != nullptr ? looper->Token() : 0);
	for (HostMessageFilter* filter : fFilters)
		filter->fLooper = looper;
}
