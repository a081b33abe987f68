/*
 * Caches a button's images by mode mask; each is built through the owner's MakeBitmap on first
 * request.
 */
#include "transport/BitmapStash.h"

#include "transport/TransportButton.h"

BitmapStash::BitmapStash(TransportButton* owner)
	:
	fOwner(owner)
{
}

BitmapStash::~BitmapStash() = default;

HostBitmap*
BitmapStash::GetBitmap(uint32 mask)
{
	if (mask >= kSlotCount)
		return nullptr;
	// A null result from MakeBitmap leaves the slot empty, so the next call asks again.
	if (fSlots[mask] == nullptr)
		fSlots[mask].reset(fOwner->MakeBitmap(mask));
	return fSlots[mask].get();
}
