/*
 * Constructors record which deliveries, sources and command a filter accepts, and Filter hands
 * each message to the stored hook or lets it through when there is none.
 */
#include "host/app/HostMessageFilter.h"

HostMessageFilter::HostMessageFilter(uint32 command, filter_hook hook)
	:
	fCommand(command),
	fAnyCommand(false),
	fHook(hook)
{
}

// No command is given here, so fAnyCommand keeps its default of true and the filter matches every
// command.
HostMessageFilter::HostMessageFilter(message_delivery delivery, message_source source,
	filter_hook hook)
	:
	fDelivery(delivery),
	fSource(source),
	fHook(hook)
{
}

HostMessageFilter::HostMessageFilter(message_delivery delivery, message_source source,
	uint32 command, filter_hook hook)
	:
	fDelivery(delivery),
	fSource(source),
	fCommand(command),
	fAnyCommand(false),
	fHook(hook)
{
}

HostMessageFilter::~HostMessageFilter() = default;

filter_result HostMessageFilter::Filter(HostMessage* message, HostHandler** target)
{
	if (fHook != nullptr)
		return fHook(message, target, this);
	return HOST_DISPATCH_MESSAGE;
}
