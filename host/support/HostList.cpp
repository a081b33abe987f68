/*
 * Keeps a vector of untyped pointers behind index-checked operations; removal and lookup by item
 * compare pointers and act on the first match only.
 */
#include "host/support/HostList.h"

#include <algorithm>

HostList::HostList(int32 capacityHint)
{
	if (capacityHint > 0)
		fItems.reserve(static_cast<size_t>(capacityHint));
}

bool HostList::AddItem(void* item)
{
	fItems.push_back(item);
	// Always succeeds.
	return true;
}

bool HostList::AddItem(void* item, int32 index)
{
	// index may equal the count, which appends.
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool HostList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	// Removes only the first occurrence; a pointer added twice stays once.
	fItems.erase(fItems.begin() + index);
	return true;
}

void* HostList::RemoveItem(int32 index)
{
	if (!ValidIndex(index))
		return nullptr;
	void* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	return item;
}

bool HostList::ReplaceItem(int32 index, void* item)
{
	if (!ValidIndex(index))
		return false;
	fItems[index] = item;
	return true;
}

bool HostList::SwapItems(int32 a, int32 b)
{
	if (!ValidIndex(a) || !ValidIndex(b))
		return false;
	std::swap(fItems[a], fItems[b]);
	return true;
}

bool HostList::MoveItem(int32 from, int32 to)
{
	if (!ValidIndex(from) || !ValidIndex(to))
		return false;
	void* item = fItems[from];
	fItems.erase(fItems.begin() + from);
	// The insert counts `to` in the shortened list, so the item ends at index `to`: moving 0 to 2
	// in [a, b, c] gives [b, c, a].
	fItems.insert(fItems.begin() + to, item);
	return true;
}

void HostList::MakeEmpty()
{
	fItems.clear();
}

void* HostList::ItemAt(int32 index) const
{
	return ValidIndex(index) ? fItems[index] : nullptr;
}

int32 HostList::IndexOf(const void* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : static_cast<int32>(found - fItems.begin());
}
