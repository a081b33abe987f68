/*
 * Exercises HostMessage as a store of named, typed fields. The tests add values under names, read
 * them back by name and index, and check the status codes returned when a call fails. They also
 * check that a failed read leaves the caller's output untouched. Later cases cover removing and
 * replacing values, a specifier stack that a receiver reads from the top down, and replying to a
 * message that no sender waits on. A copy is checked to be a separate value, so changes to it
 * never reach the original.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/app/HostAppDefs.h"
#include "host/app/HostMessage.h"

namespace {

// Every ref built here shares the same two numbers and differs only by name, so equality between
// refs hinges on the name.
HostEntryRef RefFor(const char* name)
{
	return HostEntryRef(7, 42, name);
}

} // namespace

TEST(HostMessage, CommandCodesAreBigEndianCharacters)
{
	// A multi-character literal packs its first character into the highest byte. Each constant
	// must equal that big-endian packing, whether it is a named code or a literal passed to the
	// constructor.
	EXPECT_EQ(uint32(HOST_REFS_RECEIVED), 0x5F525243u);
	EXPECT_EQ(uint32(HOST_REF_TYPE), 0x52524546u);
	EXPECT_EQ(HostMessage('play').what, 0x706C6179u);
}

TEST(HostMessage, EachFieldTypeRoundTripsByIndex)
{
	// Some names repeat on purpose: i32, s and refs each get two values. That way a find at index
	// 1 must return the second add, not the first.
	HostMessage message('test');
	ASSERT_EQ(message.AddInt8("i8", -8), HOST_OK);
	ASSERT_EQ(message.AddInt16("i16", -1600), HOST_OK);
	ASSERT_EQ(message.AddInt32("i32", 1), HOST_OK);
	ASSERT_EQ(message.AddInt32("i32", 2), HOST_OK);
	ASSERT_EQ(message.AddInt64("i64", int64(1) << 40), HOST_OK);
	ASSERT_EQ(message.AddBool("b", true), HOST_OK);
	ASSERT_EQ(message.AddFloat("f", 0.5f), HOST_OK);
	ASSERT_EQ(message.AddDouble("d", 0.25), HOST_OK);
	ASSERT_EQ(message.AddString("s", "one"), HOST_OK);
	ASSERT_EQ(message.AddString("s", "two"), HOST_OK);
	HostEntryRef first = RefFor("a.mid"), second = RefFor("b.kar");
	ASSERT_EQ(message.AddRef("refs", &first), HOST_OK);
	ASSERT_EQ(message.AddRef("refs", &second), HOST_OK);
	int anchor;
	ASSERT_EQ(message.AddPointer("p", &anchor), HOST_OK);
	HostMessage inner('innr');
	inner.AddInt32("x", 5);
	ASSERT_EQ(message.AddMessage("m", &inner), HOST_OK);
	// A default messenger has no target; here it only needs to be storable as a field.
	ASSERT_EQ(message.AddMessenger("to", HostMessenger()), HOST_OK);

	struct Info { const char* name; type_code type; int32 count; };
	// Expected type and count for each name. The counts of 2 match the names added twice above.
	const Info infos[] = {
		{ "i8", HOST_INT8_TYPE, 1 }, { "i16", HOST_INT16_TYPE, 1 }, { "i32", HOST_INT32_TYPE, 2 },
		{ "i64", HOST_INT64_TYPE, 1 }, { "b", HOST_BOOL_TYPE, 1 }, { "f", HOST_FLOAT_TYPE, 1 },
		{ "d", HOST_DOUBLE_TYPE, 1 }, { "s", HOST_STRING_TYPE, 2 }, { "refs", HOST_REF_TYPE, 2 },
		{ "p", HOST_POINTER_TYPE, 1 }, { "m", HOST_MESSAGE_TYPE, 1 },
		{ "to", HOST_MESSENGER_TYPE, 1 },
	};
	for (const Info& info : infos) {
		type_code type = 0;
		int32 count = 0;
		// GetInfo reports the field's type and how many values it holds. Streaming the name labels
		// any failure with the field that caused it.
		ASSERT_EQ(message.GetInfo(info.name, &type, &count), HOST_OK) << info.name;
		EXPECT_EQ(type, info.type) << info.name;
		EXPECT_EQ(count, info.count) << info.name;
	}

	int8 i8 = 0; int16 i16 = 0; int32 i32 = 0; int64 i64 = 0; bool b = false; float f = 0;
	double d = 0; const char* s = nullptr; void* p = nullptr;
	EXPECT_EQ(message.FindInt8("i8", &i8), HOST_OK); EXPECT_EQ(i8, -8);
	EXPECT_EQ(message.FindInt16("i16", &i16), HOST_OK); EXPECT_EQ(i16, -1600);
	// Index 1 selects the second i32 added, so the result is 2, not 1.
	EXPECT_EQ(message.FindInt32("i32", 1, &i32), HOST_OK); EXPECT_EQ(i32, 2);
	EXPECT_EQ(message.FindInt64("i64", &i64), HOST_OK); EXPECT_EQ(i64, int64(1) << 40);
	EXPECT_EQ(message.FindBool("b", &b), HOST_OK); EXPECT_TRUE(b);
	EXPECT_EQ(message.FindFloat("f", &f), HOST_OK); EXPECT_EQ(f, 0.5f);
	EXPECT_EQ(message.FindDouble("d", &d), HOST_OK); EXPECT_EQ(d, 0.25);
	EXPECT_EQ(message.FindString("s", 1, &s), HOST_OK); EXPECT_STREQ(s, "two");
	EXPECT_EQ(message.FindPointer("p", &p), HOST_OK); EXPECT_EQ(p, &anchor);
	HostEntryRef ref;
	// Index 1 must give the second ref, which only its name b.kar tells apart from the first.
	EXPECT_EQ(message.FindRef("refs", 1, &ref), HOST_OK); EXPECT_EQ(ref, second);
	HostMessage found;
	// The nested field comes back as a whole message, with its own what of 'innr' and its own
	// field x = 5.
	EXPECT_EQ(message.FindMessage("m", &found), HOST_OK);
	EXPECT_EQ(found.what, uint32('innr'));
	EXPECT_EQ(found.GetInt32("x", 0), 5);

	// Copies are independent values.
	HostMessage copy(message);
	// Replacing index 1 in the copy turns its second i32 from 2 to 99. The original must still
	// read 2, and the copy's index 0 stays 1.
	copy.ReplaceInt32("i32", 1, 99);
	EXPECT_EQ(message.FindInt32("i32", 1, &i32), HOST_OK);
	EXPECT_EQ(i32, 2);
	EXPECT_EQ(copy.GetInt32("i32", 0), 1);
}

TEST(HostMessage, FailedFindsLeaveTheValueAlone)
{
	HostMessage message;
	message.AddInt32("n", 3);
	message.AddString("s", "x");
	struct Case { const char* name; int32 index; status_t status; };
	// Each case fails for a different reason: an unknown name, a name holding strings instead of
	// int32, and indexes past the end or below zero. With one value in n, index 1 is already out
	// of range.
	const Case cases[] = {
		{ "missing", 0, HOST_NAME_NOT_FOUND },
		{ "s", 0, HOST_BAD_TYPE },
		{ "n", 1, HOST_BAD_INDEX },
		{ "n", -1, HOST_BAD_INDEX },
	};
	for (const Case& c : cases) {
		// The value is seeded with a sentinel, so the check after the call shows that the failed
		// find wrote nothing.
		int32 value = -77;
		EXPECT_EQ(message.FindInt32(c.name, c.index, &value), c.status) << c.name;
		EXPECT_EQ(value, -77) << c.name;
	}
	HostEntryRef ref = RefFor("keep");
	EXPECT_EQ(message.FindRef("n", &ref), HOST_BAD_TYPE);
	EXPECT_EQ(ref, RefFor("keep"));
	// A name that holds int32 values refuses a string, so each name keeps a single type.
	EXPECT_EQ(message.AddString("n", "not an int"), HOST_BAD_TYPE);
	EXPECT_EQ(message.ReplaceString("n", "x"), HOST_BAD_TYPE);
	// n holds one value, so index 4 is out of range for a replace just as it is for a find.
	EXPECT_EQ(message.ReplaceInt32("n", 4, 1), HOST_BAD_INDEX);
	type_code type;
	EXPECT_EQ(message.GetInfo("missing", &type), HOST_NAME_NOT_FOUND);
	// A null name is rejected as a bad value rather than reported as a missing name.
	EXPECT_EQ(message.FindInt32(nullptr, nullptr), HOST_BAD_VALUE);
}

TEST(HostMessage, RemoveAndReplace)
{
	HostMessage message;
	for (int32 i = 0; i < 3; i++)
		message.AddInt32("n", i);
	// Removing index 1 of 0, 1, 2 shifts the later value down, so index 1 then reads 2.
	EXPECT_EQ(message.RemoveData("n", 1), HOST_OK);
	int32 value = 0;
	EXPECT_EQ(message.FindInt32("n", 1, &value), HOST_OK);
	EXPECT_EQ(value, 2);
	EXPECT_EQ(message.ReplaceInt32("n", 0, 10), HOST_OK);
	// The call without an index reads the first value, now 10. The -1 is only the default for a
	// missing field.
	EXPECT_EQ(message.GetInt32("n", -1), 10);
	EXPECT_EQ(message.RemoveName("n"), HOST_OK);
	// Removing the last name empties the message, and a second removal finds nothing.
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.RemoveName("n"), HOST_NAME_NOT_FOUND);

	message.AddInt32("a", 1);
	message.AddString("b", "x");
	message.AddInt32("c", 2);
	const char* name = nullptr;
	type_code type = 0;
	// GetInfo by type counts only fields of that type, in the order they were added. a is the
	// int32 at 0 and c is at 1, with b skipped as a string, so index 2 is past the end.
	EXPECT_EQ(message.GetInfo(HOST_INT32_TYPE, 1, &name, &type), HOST_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(message.GetInfo(HOST_INT32_TYPE, 2, &name, &type), HOST_BAD_INDEX);
	// HOST_ANY_TYPE counts every name regardless of type, giving 3.
	EXPECT_EQ(message.CountNames(HOST_ANY_TYPE), 3);
}

TEST(HostMessage, SpecifiersAreBuiltAndReadBack)
{
	// The neighbour request: 'PGET' with one specifier 'snxt' carrying "property" and "data".
	HostEntryRef current = RefFor("song.mid");
	HostMessage specifier('snxt');
	specifier.AddString("property", "Entry");
	specifier.AddRef("data", &current);
	HostMessage request(HOST_GET_PROPERTY);
	// AddSpecifier pushes the specifier onto the request, and HasSpecifiers then reports a
	// non-empty stack.
	ASSERT_EQ(request.AddSpecifier(&specifier), HOST_OK);
	EXPECT_TRUE(request.HasSpecifiers());

	HostMessage received(request); // what the receiving looper holds
	int32 index = -1, kind = 0;
	const char* property = nullptr;
	HostMessage read;
	// GetCurrentSpecifier gives the top specifier: its position on the stack, the specifier
	// message, its what as the kind, and its property field.
	ASSERT_EQ(received.GetCurrentSpecifier(&index, &read, &kind, &property), HOST_OK);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(uint32(kind), uint32('snxt'));
	EXPECT_STREQ(property, "Entry");
	HostEntryRef data;
	EXPECT_EQ(read.FindRef("data", &data), HOST_OK);
	EXPECT_EQ(data, current);

	// The selection change: a direct specifier, the data in the request itself.
	HostMessage select(HOST_SET_PROPERTY);
	// The string overload adds a direct specifier that holds only the property name. Passing null
	// for the message skips copying it out.
	ASSERT_EQ(select.AddSpecifier("Selection"), HOST_OK);
	ASSERT_EQ(select.GetCurrentSpecifier(&index, nullptr, &kind, &property), HOST_OK);
	EXPECT_EQ(uint32(kind), uint32(HOST_DIRECT_SPECIFIER));
	EXPECT_STREQ(property, "Selection");

	// Nested specifiers are read innermost last-in first.
	HostMessage nested(HOST_GET_PROPERTY);
	nested.AddSpecifier("Title");
	// The index overload stores 2 in the specifier's index field. Being added last, Window is on
	// top at position 1.
	nested.AddSpecifier("Window", 2);
	ASSERT_EQ(nested.GetCurrentSpecifier(&index, &read, &kind, &property), HOST_OK);
	EXPECT_EQ(index, 1);
	EXPECT_STREQ(property, "Window");
	EXPECT_EQ(read.GetInt32("index", -1), 2);
	// PopSpecifier exposes the one below, Title. After a second pop no specifier is left, and the
	// call reports bad script syntax, as it does on a message that never had one.
	EXPECT_EQ(nested.PopSpecifier(), HOST_OK);
	ASSERT_EQ(nested.GetCurrentSpecifier(&index, nullptr, nullptr, &property), HOST_OK);
	EXPECT_STREQ(property, "Title");
	EXPECT_EQ(nested.PopSpecifier(), HOST_OK);
	EXPECT_EQ(nested.GetCurrentSpecifier(&index), HOST_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(HostMessage().GetCurrentSpecifier(&index), HOST_BAD_SCRIPT_SYNTAX);
}

TEST(HostMessage, ReplyWithoutSenderFails)
{
	HostMessage message('abcd');
	EXPECT_FALSE(message.IsSourceWaiting());
	// No sender waits on a locally built message, so SendReply must fail. The test does not pin
	// which error it returns.
	EXPECT_NE(message.SendReply('rply'), HOST_OK);
}
