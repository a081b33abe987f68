#include "transport/SkipButtonKeypressFilter.h"

#include "host/app/HostMessage.h"
#include "host/interface/HostInterfaceDefs.h"
#include "transport/TransportButton.h"

SkipButtonKeypressFilter::SkipButtonKeypressFilter(uint32 key, uint32 modifiers,
	TransportButton* button)
	:
	HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE),
	fKey(key),
	fModifiers(modifiers),
	fButton(button)
{
}

filter_result
SkipButtonKeypressFilter::Filter(HostMessage* message, HostHandler**)
{
	if (!fButton->IsEnabled())
		return HOST_DISPATCH_MESSAGE;
	if (message->what != HOST_KEY_DOWN && message->what != HOST_KEY_UP)
		return HOST_DISPATCH_MESSAGE;
	int32 modifiers = 0;
	int32 rawChar = 0;
	int8 byte = 0;
	int32 key = 0;
	if (message->FindInt32("modifiers", &modifiers) != HOST_OK
		|| message->FindInt32("raw_char", &rawChar) != HOST_OK
		|| message->FindInt8("byte", &byte) != HOST_OK
		|| message->FindInt32("key", &key) != HOST_OK)
		return HOST_DISPATCH_MESSAGE;
	if (static_cast<uint32>(rawChar) != fKey)
		return HOST_DISPATCH_MESSAGE;
	// The release of a key that holds the press ends it whatever modifiers are down by then:
	// otherwise a modifier pressed during the hold would leave the press repeating.
	if (message->what == HOST_KEY_UP && fButton->KeyHoldsPress()) {
		fButton->ShortcutKeyUp();
		return HOST_SKIP_MESSAGE;
	}
	if ((static_cast<uint32>(modifiers) & kComparedModifiers) != fModifiers)
		return HOST_DISPATCH_MESSAGE;
	if (message->what == HOST_KEY_DOWN)
		fButton->ShortcutKeyDown();
	else
		fButton->ShortcutKeyUp();
	return HOST_SKIP_MESSAGE;
}
