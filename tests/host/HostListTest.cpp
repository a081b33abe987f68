/*
 * Checks HostList as an ordered list of pointers: insertion at an index, lookups, and the move,
 * swap, replace and remove calls, each of which fails and leaves the list unchanged when given an
 * index outside it.
 */
#include <gtest/gtest.h>

#include "host/support/HostList.h"

TEST(HostList, KeepsOrderAndRejectsBadIndices)
{
	int a, b, c, d;
	HostList list;
	EXPECT_TRUE(list.IsEmpty());
	list.AddItem(&a);
	list.AddItem(&c);
	// Inserting at 1 puts b between a and c; index 4 lies past the end of three items and is
	// refused.
	EXPECT_TRUE(list.AddItem(&b, 1));
	EXPECT_FALSE(list.AddItem(&d, 4));
	EXPECT_FALSE(list.AddItem(&d, -1));
	ASSERT_EQ(list.CountItems(), 3);
	EXPECT_EQ(list.ItemAt(0), &a);
	EXPECT_EQ(list.ItemAt(1), &b);
	EXPECT_EQ(list.LastItem(), &c);
	EXPECT_EQ(list.IndexOf(&c), 2);
	EXPECT_EQ(list.IndexOf(&d), -1);

	for (int32 bad : { -1, 3, 100 }) {
		EXPECT_EQ(list.ItemAt(bad), nullptr);
		EXPECT_EQ(list.RemoveItem(bad), nullptr);
		EXPECT_FALSE(list.ReplaceItem(bad, &d));
		EXPECT_FALSE(list.SwapItems(0, bad));
		EXPECT_FALSE(list.MoveItem(bad, 0));
	}
	EXPECT_EQ(list.CountItems(), 3);

	EXPECT_TRUE(list.MoveItem(0, 2)); // b c a
	EXPECT_EQ(list.ItemAt(2), &a);
	EXPECT_TRUE(list.SwapItems(0, 1)); // c b a
	EXPECT_EQ(list.FirstItem(), &c);
	EXPECT_EQ(list.RemoveItem(1), &b);
	EXPECT_TRUE(list.RemoveItem(&a));
	EXPECT_FALSE(list.RemoveItem(&a));
	EXPECT_EQ(list.CountItems(), 1);
	list.MakeEmpty();
	EXPECT_EQ(list.FirstItem(), nullptr);
	EXPECT_EQ(list.LastItem(), nullptr);
}
