// A message: a 32-bit command code (`what`) and named fields, each holding one or more values
// of one type. Messages are plain values: copying one copies all of its fields.
//
// Finding a field that is missing, of another type, or an index past its values fails with
// HOST_NAME_NOT_FOUND, HOST_BAD_TYPE or HOST_BAD_INDEX and leaves the out-value alone.
//
// Scripting: AddSpecifier pushes a specifier (a message whose `what` is the kind of specifier,
// with a string "property" and, for some kinds, "index" or "name"); the receiver reads the
// current (last pushed, not yet popped) one with GetCurrentSpecifier and steps back with
// PopSpecifier. Specifiers are kept in the field "specifiers".
//
// Replies: a message sent synchronously (HostMessenger::SendMessage with a reply) carries a
// reply slot; SendReply fills it and wakes the sender. A message that is copied (for example
// detached by a handler to answer later) shares the slot with its copy; when the last copy
// goes away unanswered, the sender wakes with HOST_NO_REPLY. A message posted with a reply
// handler carries that handler's address instead, and SendReply posts the reply there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/support/HostColor.h"
#include "host/support/HostEntryRef.h"
#include "host/app/HostMessenger.h"
#include "host/support/HostRect.h"
#include "host/kernel/HostStatus.h"
#include "host/support/HostTypeCodes.h"

class HostHandler;
class HostReplyToken;

class HostMessage {
public:
	HostMessage();
	explicit HostMessage(uint32 command);
	HostMessage(const HostMessage& other);
	HostMessage(HostMessage&& other) noexcept;
	HostMessage& operator=(const HostMessage& other);
	HostMessage& operator=(HostMessage&& other) noexcept;
	virtual ~HostMessage();

	uint32 what { 0 };

	// Fields.
	status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
	// The index-th field of the type (HOST_ANY_TYPE for all), in the order fields were added.
	status_t GetInfo(type_code type, int32 index, const char** name, type_code* foundType,
		int32* count = nullptr) const;
	int32 CountNames(type_code type) const;
	bool HasField(const char* name, type_code type = HOST_ANY_TYPE) const;
	bool IsEmpty() const;
	status_t MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);

	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* value);
	status_t AddString(const char* name, const std::string& value);
	status_t AddPointer(const char* name, const void* value);
	status_t AddPoint(const char* name, HostPoint value);
	status_t AddRect(const char* name, HostRect value);
	status_t AddColor(const char* name, HostColor value);
	status_t AddRef(const char* name, const HostEntryRef* value);
	status_t AddMessenger(const char* name, const HostMessenger& value);
	status_t AddMessage(const char* name, const HostMessage* value);
	status_t AddData(const char* name, type_code type, const void* data, int32 length);

	status_t FindInt8(const char* name, int8* value) const { return FindInt8(name, 0, value); }
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const { return FindInt16(name, 0, value); }
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const { return FindInt64(name, 0, value); }
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const { return FindDouble(name, 0, value); }
	status_t FindDouble(const char* name, int32 index, double* value) const;
	// The string stays owned by the message and lives until the field changes.
	status_t FindString(const char* name, const char** value) const { return FindString(name, 0, value); }
	status_t FindString(const char* name, int32 index, const char** value) const;
	status_t FindString(const char* name, std::string* value) const { return FindString(name, 0, value); }
	status_t FindString(const char* name, int32 index, std::string* value) const;
	status_t FindPointer(const char* name, void** value) const { return FindPointer(name, 0, value); }
	status_t FindPointer(const char* name, int32 index, void** value) const;
	status_t FindPoint(const char* name, HostPoint* value) const { return FindPoint(name, 0, value); }
	status_t FindPoint(const char* name, int32 index, HostPoint* value) const;
	status_t FindRect(const char* name, HostRect* value) const { return FindRect(name, 0, value); }
	status_t FindRect(const char* name, int32 index, HostRect* value) const;
	status_t FindColor(const char* name, HostColor* value) const { return FindColor(name, 0, value); }
	status_t FindColor(const char* name, int32 index, HostColor* value) const;
	status_t FindRef(const char* name, HostEntryRef* value) const { return FindRef(name, 0, value); }
	status_t FindRef(const char* name, int32 index, HostEntryRef* value) const;
	status_t FindMessenger(const char* name, HostMessenger* value) const { return FindMessenger(name, 0, value); }
	status_t FindMessenger(const char* name, int32 index, HostMessenger* value) const;
	status_t FindMessage(const char* name, HostMessage* value) const { return FindMessage(name, 0, value); }
	status_t FindMessage(const char* name, int32 index, HostMessage* value) const;
	// The data stays owned by the message.
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		int32* length) const;

	status_t ReplaceInt8(const char* name, int8 value) { return ReplaceInt8(name, 0, value); }
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt16(const char* name, int16 value) { return ReplaceInt16(name, 0, value); }
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceInt32(const char* name, int32 value) { return ReplaceInt32(name, 0, value); }
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value) { return ReplaceInt64(name, 0, value); }
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value) { return ReplaceFloat(name, 0, value); }
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value) { return ReplaceDouble(name, 0, value); }
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceString(const char* name, const char* value) { return ReplaceString(name, 0, value); }
	status_t ReplaceString(const char* name, int32 index, const char* value);
	status_t ReplacePointer(const char* name, const void* value) { return ReplacePointer(name, 0, value); }
	status_t ReplacePointer(const char* name, int32 index, const void* value);
	status_t ReplacePoint(const char* name, HostPoint value) { return ReplacePoint(name, 0, value); }
	status_t ReplacePoint(const char* name, int32 index, HostPoint value);
	status_t ReplaceRect(const char* name, HostRect value) { return ReplaceRect(name, 0, value); }
	status_t ReplaceRect(const char* name, int32 index, HostRect value);
	status_t ReplaceColor(const char* name, HostColor value) { return ReplaceColor(name, 0, value); }
	status_t ReplaceColor(const char* name, int32 index, HostColor value);
	status_t ReplaceRef(const char* name, const HostEntryRef* value) { return ReplaceRef(name, 0, value); }
	status_t ReplaceRef(const char* name, int32 index, const HostEntryRef* value);
	status_t ReplaceMessenger(const char* name, const HostMessenger& value) { return ReplaceMessenger(name, 0, value); }
	status_t ReplaceMessenger(const char* name, int32 index, const HostMessenger& value);
	status_t ReplaceMessage(const char* name, const HostMessage* value) { return ReplaceMessage(name, 0, value); }
	status_t ReplaceMessage(const char* name, int32 index, const HostMessage* value);

	// Convenience readers that return `fallback` when the field is missing or of another type.
	int32 GetInt32(const char* name, int32 fallback) const;
	bool GetBool(const char* name, bool fallback) const;
	const char* GetString(const char* name, const char* fallback) const;

	// Scripting.
	status_t AddSpecifier(const char* property);
	status_t AddSpecifier(const char* property, int32 index);
	status_t AddSpecifier(const char* property, const char* name);
	status_t AddSpecifier(const HostMessage* specifier);
	bool HasSpecifiers() const;
	// The current specifier: its position in "specifiers", the specifier itself, its kind and
	// its property (owned by the message). HOST_BAD_SCRIPT_SYNTAX when there is none left.
	status_t GetCurrentSpecifier(int32* index, HostMessage* specifier = nullptr,
		int32* kind = nullptr, const char** property = nullptr) const;
	status_t PopSpecifier();

	// Replies.
	bool IsSourceWaiting() const;
	bool IsReply() const { return fIsReply; }
	// The address replies go to (invalid when nobody asked for one).
	HostMessenger ReturnAddress() const;
	status_t SendReply(uint32 command);
	status_t SendReply(const HostMessage* reply);

	// A readable dump, for tools and test failures.
	std::string ToString() const;

private:
	friend class HostMessenger;
	friend class HostLooper;

	struct Field;
	static std::shared_ptr<const HostMessage> StoredCopy(const HostMessage& message);
	std::vector<Field> fFields;
	int32 fCurrentSpecifier { -1 };
	bool fIsReply { false };
	std::shared_ptr<HostReplyToken> fReplyToken;
	HostMessenger fReplyTo;
};
