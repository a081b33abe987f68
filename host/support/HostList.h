// An ordered list of untyped pointers. It owns nothing: whoever puts items in deletes them.
// Every index operation checks its index and does nothing (false, null) for one out of range.
#pragma once

#include <vector>

#include "host/kernel/HostStatus.h"

class HostList {
public:
	explicit HostList(int32 capacityHint = 20);

	bool AddItem(void* item);
	// Inserts at `index` (0 ... CountItems()); false outside.
	bool AddItem(void* item, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool ReplaceItem(int32 index, void* item);
	bool SwapItems(int32 a, int32 b);
	bool MoveItem(int32 from, int32 to);
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	void* FirstItem() const { return ItemAt(0); }
	void* LastItem() const { return ItemAt(CountItems() - 1); }
	bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
	int32 IndexOf(const void* item) const;
	int32 CountItems() const { return static_cast<int32>(fItems.size()); }
	bool IsEmpty() const { return fItems.empty(); }

private:
	bool ValidIndex(int32 index) const { return index >= 0 && index < CountItems(); }

	std::vector<void*> fItems;
};
