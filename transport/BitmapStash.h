// A transport button's built images, one slot per mode mask, each made by the button's
// MakeBitmap the first time it is asked for and kept until the stash is destroyed.
//
// Threads: the window's thread, as the button's drawing.
#pragma once

#include <array>
#include <memory>

#include "host/interface/HostBitmap.h"
#include "host/kernel/HostStatus.h"

class TransportButton;

class BitmapStash {
public:
	static constexpr uint32 kSlotCount = 16;

	explicit BitmapStash(TransportButton* owner);
	~BitmapStash();

	// The image for the mask, made on first use; null for a mask of kSlotCount or more, or
	// when the owner has no image for it.
	HostBitmap* GetBitmap(uint32 mask);

private:
	TransportButton* fOwner;
	std::array<std::unique_ptr<HostBitmap>, kSlotCount> fSlots;
};
