/*
 * Stores a message's named fields as a vector of Field records, each with a type code and a list
 * of values held in one variant. Every typed Add, Find and Replace goes through the AddValue,
 * FindSlot, FindValue, CopyValue and ReplaceValue templates, which check the name, the field's
 * type code and the index, in that order. Messages stored inside fields are shared, read-only
 * copies stripped of reply links. Scripting specifiers live in one field, with fCurrentSpecifier
 * as a cursor into it. Replies go through the reply token when there is one, otherwise through the
 * return-address messenger.
 */
#include "host/app/HostMessage.h"

#include <cstdio>
#include <cstring>
#include <variant>

#include "host/app/HostAppDefs.h"
#include "host/app/HostReplySlot.h"

namespace {

using Value = std::variant<int8, int16, int32, int64, bool, float, double, std::string,
	const void*, HostPoint, HostRect, HostColor, HostEntryRef, HostMessenger,
	std::shared_ptr<const HostMessage>, std::vector<uint8>>;

// The field that AddSpecifier fills. RemoveName resets the specifier cursor when this field is
// removed.
const char* kSpecifiersField = "specifiers";

} // namespace

// Fields keep insertion order, which GetInfo by index and ToString follow. A name appears at most
// once, because AddValue appends to an existing field of that name.
struct HostMessage::Field {
	std::string name;
	type_code type { 0 };
	// Every value shares the field's type code, but reads still check the variant alternative.
	// AddData can store raw bytes under codes that typed accessors also use.
	std::vector<Value> values;
};

namespace {

template<typename Fields>
auto FindField(Fields& fields, const char* name) -> decltype(&fields[0])
{
	for (auto& field : fields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

} // namespace

HostMessage::HostMessage() = default;

HostMessage::HostMessage(uint32 command) : what(command) {}

// Copying a message copies each field. Nested messages are then shared between the copies, which
// is why they are held as const.
HostMessage::HostMessage(const HostMessage& other) = default;
HostMessage::HostMessage(HostMessage&& other) noexcept = default;
HostMessage& HostMessage::operator=(const HostMessage& other) = default;
HostMessage& HostMessage::operator=(HostMessage&& other) noexcept = default;
HostMessage::~HostMessage() = default;

// #pragma mark - generic field access

namespace {

template<typename T, typename Fields>
status_t AddValue(Fields& fields, const char* name, type_code type, T&& value)
{
	// A null or empty name is refused. A name already present with another type code gives
	// HOST_BAD_TYPE and leaves the field as it was; for example, AddInt32("x") after
	// AddString("x") fails.
	if (name == nullptr || name[0] == '\0')
		return HOST_BAD_VALUE;
	if (auto* field = FindField(fields, name)) {
		if (field->type != type)
			return HOST_BAD_TYPE;
		field->values.emplace_back(std::forward<T>(value));
		return HOST_OK;
	}
	// A new field goes at the end, keeping insertion order.
	auto& field = fields.emplace_back();
	field.name = name;
	field.type = type;
	field.values.emplace_back(std::forward<T>(value));
	return HOST_OK;
}

// The index'th value of the named field of that type; null, with the reason in `status`, when
// there is none.
template<typename Fields>
auto FindSlot(Fields& fields, const char* name, type_code type, int32 index, status_t* status)
	-> decltype(&fields[0].values[0])
{
	*status = HOST_BAD_VALUE;
	if (name == nullptr)
		return nullptr;
	// The checks run in a fixed order: a missing name wins over a wrong type, and a wrong type
	// over a bad index. For example, looking up int32 "x" at index 3, when "x" is a string field
	// with one value, gives HOST_BAD_TYPE.
	auto* field = FindField(fields, name);
	*status = field == nullptr ? HOST_NAME_NOT_FOUND
		: field->type != type ? HOST_BAD_TYPE
		: index < 0 || index >= static_cast<int32>(field->values.size()) ? HOST_BAD_INDEX
		: HOST_OK;
	return *status == HOST_OK ? &field->values[index] : nullptr;
}

template<typename T, typename Fields>
status_t FindValue(const Fields& fields, const char* name, type_code type, int32 index,
	const T** value)
{
	status_t status;
	const auto* slot = FindSlot(fields, name, type, index, &status);
	if (slot == nullptr)
		return status;
	// Points, rects and colors have no case in AddData, so a value AddData stored under such a
	// code is raw bytes. Reading it through a typed accessor fails here with HOST_BAD_TYPE.
	const T* found = std::get_if<T>(slot);
	if (found == nullptr)
		return HOST_BAD_TYPE;
	*value = found;
	return HOST_OK;
}

// Copies a found value out; `value` is left as it was when the lookup fails.
template<typename T, typename Fields>
status_t CopyValue(const Fields& fields, const char* name, type_code type, int32 index, T* value)
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	const T* found = nullptr;
	status_t status = FindValue(fields, name, type, index, &found);
	if (status == HOST_OK)
		*value = *found;
	return status;
}

template<typename T, typename Fields>
status_t ReplaceValue(Fields& fields, const char* name, type_code type, int32 index, T&& value)
{
	status_t status;
	auto* slot = FindSlot(fields, name, type, index, &status);
	if (slot == nullptr)
		return status;
	// A raw-bytes value cannot be replaced with a typed one, so a field never mixes alternatives
	// this way.
	if (!std::holds_alternative<std::decay_t<T>>(*slot))
		return HOST_BAD_TYPE;
	*slot = std::forward<T>(value);
	return HOST_OK;
}

} // namespace

// Each simple type gets an Add, a Find and a Replace built on the templates. The Type(value) cast
// picks the exact variant alternative, so an int8 is never stored as an int32.
#define HOST_SIMPLE_FIELD(Name, Type, Code) \
	status_t HostMessage::Add##Name(const char* name, Type value) \
	{ \
		return AddValue(fFields, name, Code, Type(value)); \
	} \
	status_t HostMessage::Find##Name(const char* name, int32 index, Type* value) const \
	{ \
		return CopyValue(fFields, name, Code, index, value); \
	} \
	status_t HostMessage::Replace##Name(const char* name, int32 index, Type value) \
	{ \
		return ReplaceValue(fFields, name, Code, index, Type(value)); \
	}

HOST_SIMPLE_FIELD(Int8, int8, HOST_INT8_TYPE)
HOST_SIMPLE_FIELD(Int16, int16, HOST_INT16_TYPE)
HOST_SIMPLE_FIELD(Int32, int32, HOST_INT32_TYPE)
HOST_SIMPLE_FIELD(Int64, int64, HOST_INT64_TYPE)
HOST_SIMPLE_FIELD(Bool, bool, HOST_BOOL_TYPE)
HOST_SIMPLE_FIELD(Float, float, HOST_FLOAT_TYPE)
HOST_SIMPLE_FIELD(Double, double, HOST_DOUBLE_TYPE)
HOST_SIMPLE_FIELD(Point, HostPoint, HOST_POINT_TYPE)
HOST_SIMPLE_FIELD(Rect, HostRect, HOST_RECT_TYPE)
HOST_SIMPLE_FIELD(Color, HostColor, HOST_RGB_COLOR_TYPE)

#undef HOST_SIMPLE_FIELD

status_t HostMessage::AddString(const char* name, const char* value)
{
	// A null string is refused rather than stored as empty.
	if (value == nullptr)
		return HOST_BAD_VALUE;
	return AddValue(fFields, name, HOST_STRING_TYPE, std::string(value));
}

status_t HostMessage::AddString(const char* name, const std::string& value)
{
	return AddValue(fFields, name, HOST_STRING_TYPE, std::string(value));
}

// The returned pointer points into the stored string. It is only good while the message's fields
// are unchanged and the message lives.
status_t HostMessage::FindString(const char* name, int32 index, const char** value) const
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	const std::string* found = nullptr;
	status_t status = FindValue(fFields, name, HOST_STRING_TYPE, index, &found);
	if (status == HOST_OK)
		*value = found->c_str();
	return status;
}

status_t HostMessage::FindString(const char* name, int32 index, std::string* value) const
{
	return CopyValue(fFields, name, HOST_STRING_TYPE, index, value);
}

status_t HostMessage::ReplaceString(const char* name, int32 index, const char* value)
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	return ReplaceValue(fFields, name, HOST_STRING_TYPE, index, std::string(value));
}

status_t HostMessage::AddPointer(const char* name, const void* value)
{
	return AddValue(fFields, name, HOST_POINTER_TYPE, value);
}

status_t HostMessage::FindPointer(const char* name, int32 index, void** value) const
{
	// Pointers are stored as const void* and handed back without const. The message never
	// dereferences them and does not own them.
	if (value == nullptr)
		return HOST_BAD_VALUE;
	const void* const* found = nullptr;
	status_t status = FindValue(fFields, name, HOST_POINTER_TYPE, index, &found);
	if (status == HOST_OK)
		*value = const_cast<void*>(*found);
	return status;
}

status_t HostMessage::ReplacePointer(const char* name, int32 index, const void* value)
{
	return ReplaceValue(fFields, name, HOST_POINTER_TYPE, index, value);
}

status_t HostMessage::AddRef(const char* name, const HostEntryRef* value)
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	// The ref is copied into the field, so the caller's object may go away afterwards.
	return AddValue(fFields, name, HOST_REF_TYPE, HostEntryRef(*value));
}

status_t HostMessage::FindRef(const char* name, int32 index, HostEntryRef* value) const
{
	return CopyValue(fFields, name, HOST_REF_TYPE, index, value);
}

status_t HostMessage::ReplaceRef(const char* name, int32 index, const HostEntryRef* value)
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	return ReplaceValue(fFields, name, HOST_REF_TYPE, index, HostEntryRef(*value));
}

status_t HostMessage::AddMessenger(const char* name, const HostMessenger& value)
{
	return AddValue(fFields, name, HOST_MESSENGER_TYPE, HostMessenger(value));
}

status_t HostMessage::FindMessenger(const char* name, int32 index, HostMessenger* value) const
{
	return CopyValue(fFields, name, HOST_MESSENGER_TYPE, index, value);
}

status_t HostMessage::ReplaceMessenger(const char* name, int32 index, const HostMessenger& value)
{
	return ReplaceValue(fFields, name, HOST_MESSENGER_TYPE, index, HostMessenger(value));
}

// A message stored in a field carries no reply obligations of its own.
std::shared_ptr<const HostMessage> HostMessage::StoredCopy(const HostMessage& message)
{
	// The copy is a new shared object with its reply token and return address removed, so
	// answering the nested message reaches no one.
	auto copy = std::make_shared<HostMessage>(message);
	copy->fReplyToken.reset();
	copy->fReplyTo = HostMessenger();
	return copy;
}

status_t HostMessage::AddMessage(const char* name, const HostMessage* value)
{
	if (value == nullptr || value == this)
		return HOST_BAD_VALUE;
	return AddValue(fFields, name, HOST_MESSAGE_TYPE, StoredCopy(*value));
}

status_t HostMessage::FindMessage(const char* name, int32 index, HostMessage* value) const
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	const std::shared_ptr<const HostMessage>* found = nullptr;
	status_t status = FindValue(fFields, name, HOST_MESSAGE_TYPE, index, &found);
	// The assignment is skipped when the caller's object is the stored copy itself.
	if (status == HOST_OK && value != found->get())
		*value = **found;
	return status;
}

status_t HostMessage::ReplaceMessage(const char* name, int32 index, const HostMessage* value)
{
	if (value == nullptr)
		return HOST_BAD_VALUE;
	return ReplaceValue(fFields, name, HOST_MESSAGE_TYPE, index, StoredCopy(*value));
}

status_t HostMessage::AddData(const char* name, type_code type, const void* data, int32 length)
{
	if (data == nullptr || length < 0)
		return HOST_BAD_VALUE;
	// A fixed-size type must come with exactly its size: an int32 with length 4 is stored, while
	// length 2 gives HOST_BAD_VALUE. memcpy reads the bytes without assuming the buffer is aligned
	// for the type.
	auto fixed = [&](auto sample) -> status_t {
		if (length != static_cast<int32>(sizeof(sample)))
			return HOST_BAD_VALUE;
		std::memcpy(&sample, data, sizeof(sample));
		return AddValue(fFields, name, type, decltype(sample)(sample));
	};
	switch (type) {
		case HOST_INT8_TYPE: return fixed(int8 {});
		case HOST_INT16_TYPE: return fixed(int16 {});
		case HOST_INT32_TYPE: return fixed(int32 {});
		case HOST_INT64_TYPE: return fixed(int64 {});
		case HOST_BOOL_TYPE: return fixed(bool {});
		case HOST_FLOAT_TYPE: return fixed(float {});
		case HOST_DOUBLE_TYPE: return fixed(double {});
		case HOST_STRING_TYPE: {
			const char* text = static_cast<const char*>(data);
			// strnlen stops at the first NUL within length, so the stored string has no
			// terminator. "abc" passed with length 4 stores three characters, and FindData reports
			// a size of 4 again.
			return AddValue(fFields, name, type, std::string(text, strnlen(text, length)));
		}
		case HOST_REF_TYPE:
		case HOST_MESSENGER_TYPE:
		case HOST_MESSAGE_TYPE:
		case HOST_POINTER_TYPE:
			// These carry more than their bytes; use their own Add operations.
			return HOST_BAD_TYPE;
		// Any other code, points, rects and colors among them, is stored as an opaque byte vector
		// that only FindData hands back.
		default: {
			const uint8* bytes = static_cast<const uint8*>(data);
			return AddValue(fFields, name, type, std::vector<uint8>(bytes, bytes + length));
		}
	}
}

status_t HostMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	int32* length) const
{
	if (name == nullptr || data == nullptr)
		return HOST_BAD_VALUE;
	const Field* field = FindField(fFields, name);
	if (field == nullptr)
		return HOST_NAME_NOT_FOUND;
	// HOST_ANY_TYPE matches a field of any type.
	if (type != HOST_ANY_TYPE && field->type != type)
		return HOST_BAD_TYPE;
	if (index < 0 || index >= static_cast<int32>(field->values.size()))
		return HOST_BAD_INDEX;
	const Value& value = field->values[index];
	const void* found = nullptr;
	int32 size = 0;
	// Strings report their length plus the NUL, and byte vectors their size. Fixed types give the
	// address of the stored value itself. Refs, messengers and messages leave found null and fail
	// with HOST_BAD_TYPE.
	std::visit([&](const auto& item) {
		using T = std::decay_t<decltype(item)>;
		if constexpr (std::is_same_v<T, std::string>) {
			found = item.c_str();
			size = static_cast<int32>(item.size() + 1);
		} else if constexpr (std::is_same_v<T, std::vector<uint8>>) {
			found = item.data();
			size = static_cast<int32>(item.size());
		} else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, HostPoint>
			|| std::is_same_v<T, HostRect> || std::is_same_v<T, HostColor>
			|| std::is_same_v<T, const void*>) {
			// For a pointer field this is the address of the stored pointer, not the pointer
			// itself.
			found = &item;
			size = sizeof(T);
		}
	}, value);
	if (found == nullptr)
		return HOST_BAD_TYPE;
	*data = found;
	if (length != nullptr)
		*length = size;
	return HOST_OK;
}

// #pragma mark - information

status_t HostMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	const Field* field = FindField(fFields, name);
	if (field == nullptr)
		return HOST_NAME_NOT_FOUND;
	if (type != nullptr)
		*type = field->type;
	if (count != nullptr)
		*count = static_cast<int32>(field->values.size());
	return HOST_OK;
}

status_t HostMessage::GetInfo(type_code type, int32 index, const char** name,
	type_code* foundType, int32* count) const
{
	if (index < 0)
		return HOST_BAD_INDEX;
	// Only fields of the wanted type are counted. With fields a (int32), b (string) and c (int32),
	// index 1 with HOST_INT32_TYPE gives c.
	for (const Field& field : fFields) {
		if (type != HOST_ANY_TYPE && field.type != type)
			continue;
		if (index-- > 0)
			continue;
		if (name != nullptr)
			*name = field.name.c_str();
		if (foundType != nullptr)
			*foundType = field.type;
		if (count != nullptr)
			*count = static_cast<int32>(field.values.size());
		return HOST_OK;
	}
	// Running off the end gives HOST_BAD_INDEX when some field matched the type, and HOST_BAD_TYPE
	// when none did.
	return type == HOST_ANY_TYPE || CountNames(type) > 0 ? HOST_BAD_INDEX : HOST_BAD_TYPE;
}

int32 HostMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == HOST_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool HostMessage::HasField(const char* name, type_code type) const
{
	type_code found;
	return GetInfo(name, &found) == HOST_OK && (type == HOST_ANY_TYPE || found == type);
}

bool HostMessage::IsEmpty() const
{
	return fFields.empty();
}

status_t HostMessage::MakeEmpty()
{
	fFields.clear();
	// The specifier cursor is reset together with the field it pointed into.
	fCurrentSpecifier = -1;
	return HOST_OK;
}

status_t HostMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->name == name) {
			// Erasing shifts the later fields, so indices used with GetInfo, and pointers from
			// FindString and FindData, no longer hold.
			fFields.erase(it);
			if (std::strcmp(name, kSpecifiersField) == 0)
				fCurrentSpecifier = -1;
			return HOST_OK;
		}
	}
	return HOST_NAME_NOT_FOUND;
}

status_t HostMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	Field* field = FindField(fFields, name);
	if (field == nullptr)
		return HOST_NAME_NOT_FOUND;
	if (index < 0 || index >= static_cast<int32>(field->values.size()))
		return HOST_BAD_INDEX;
	field->values.erase(field->values.begin() + index);
	// A field left with no values is removed entirely. When that field is the specifier field,
	// RemoveName also resets the cursor.
	if (field->values.empty())
		return RemoveName(name);
	return HOST_OK;
}

int32 HostMessage::GetInt32(const char* name, int32 fallback) const
{
	int32 value = fallback;
	// Find leaves the value untouched on any failure, so the fallback is what comes back for a
	// missing name, wrong type or bad index.
	FindInt32(name, &value);
	return value;
}

bool HostMessage::GetBool(const char* name, bool fallback) const
{
	bool value = fallback;
	FindBool(name, &value);
	return value;
}

const char* HostMessage::GetString(const char* name, const char* fallback) const
{
	const char* value = fallback;
	FindString(name, &value);
	return value;
}

// #pragma mark - scripting

status_t HostMessage::AddSpecifier(const HostMessage* specifier)
{
	if (specifier == nullptr)
		return HOST_BAD_VALUE;
	// The specifier is stored as a copy. If a "specifiers" field of another type exists, this
	// fails before the cursor moves.
	status_t status = AddMessage(kSpecifiersField, specifier);
	if (status != HOST_OK)
		return status;
	type_code type;
	int32 count = 0;
	GetInfo(kSpecifiersField, &type, &count);
	// The cursor points at the newest specifier, so the last one added is handled first.
	fCurrentSpecifier = count - 1;
	return HOST_OK;
}

status_t HostMessage::AddSpecifier(const char* property)
{
	if (property == nullptr)
		return HOST_BAD_VALUE;
	HostMessage specifier(HOST_DIRECT_SPECIFIER);
	specifier.AddString("property", property);
	return AddSpecifier(&specifier);
}

status_t HostMessage::AddSpecifier(const char* property, int32 index)
{
	if (property == nullptr)
		return HOST_BAD_VALUE;
	HostMessage specifier(HOST_INDEX_SPECIFIER);
	specifier.AddString("property", property);
	specifier.AddInt32("index", index);
	return AddSpecifier(&specifier);
}

status_t HostMessage::AddSpecifier(const char* property, const char* name)
{
	if (property == nullptr || name == nullptr)
		return HOST_BAD_VALUE;
	HostMessage specifier(HOST_NAME_SPECIFIER);
	specifier.AddString("property", property);
	specifier.AddString("name", name);
	return AddSpecifier(&specifier);
}

bool HostMessage::HasSpecifiers() const
{
	return fCurrentSpecifier >= 0;
}

status_t HostMessage::GetCurrentSpecifier(int32* index, HostMessage* specifier, int32* kind,
	const char** property) const
{
	// The cursor is read but not moved. After "Window" and then "View" are added, this reports
	// "View" at index 1; after one PopSpecifier it reports "Window" at index 0.
	if (fCurrentSpecifier < 0)
		return HOST_BAD_SCRIPT_SYNTAX;
	const std::shared_ptr<const HostMessage>* stored = nullptr;
	// A cursor past the end of a field shortened by RemoveData fails here.
	if (FindValue(fFields, kSpecifiersField, HOST_MESSAGE_TYPE, fCurrentSpecifier, &stored)
			!= HOST_OK) {
		return HOST_BAD_SCRIPT_SYNTAX;
	}
	const HostMessage& found = **stored;
	if (index != nullptr)
		*index = fCurrentSpecifier;
	if (kind != nullptr)
		*kind = static_cast<int32>(found.what);
	// The property pointer points into the stored specifier and is only good while the message
	// keeps it.
	if (property != nullptr) {
		const char* text = nullptr;
		if (found.FindString("property", &text) != HOST_OK)
			return HOST_BAD_SCRIPT_SYNTAX;
		*property = text;
	}
	if (specifier != nullptr && specifier != &found)
		*specifier = found;
	return HOST_OK;
}

status_t HostMessage::PopSpecifier()
{
	if (fCurrentSpecifier < 0)
		return HOST_BAD_VALUE;
	// Popping the first specifier leaves -1, after which HasSpecifiers reports false and
	// GetCurrentSpecifier fails.
	fCurrentSpecifier--;
	return HOST_OK;
}

// #pragma mark - replies

bool HostMessage::IsSourceWaiting() const
{
	// False for copies made by PostMessage, PostMessageBeyondCapacity and StoredCopy, which have
	// had their reply tokens removed.
	return fReplyToken != nullptr && fReplyToken->Waiting();
}

HostMessenger HostMessage::ReturnAddress() const
{
	return fReplyTo;
}

status_t HostMessage::SendReply(uint32 command)
{
	HostMessage reply(command);
	return SendReply(&reply);
}

status_t HostMessage::SendReply(const HostMessage* reply)
{
	if (reply == nullptr)
		return HOST_BAD_VALUE;
	// The reply goes out as a copy marked as a reply, with its own reply path cleared so the
	// receiver cannot be asked to answer it.
	HostMessage copy(*reply);
	copy.fReplyToken.reset();
	copy.fReplyTo = HostMessenger();
	copy.fIsReply = true;
	// A reply token takes precedence over the return address. With neither, the reply fails with
	// HOST_BAD_VALUE.
	if (fReplyToken != nullptr)
		return fReplyToken->Deliver(copy);
	if (fReplyTo.IsValid())
		return fReplyTo.SendMessage(&copy, nullptr);
	return HOST_BAD_VALUE;
}

// #pragma mark - printing

std::string HostMessage::ToString() const
{
	// Shows a code as four quoted characters when every byte is printable ASCII, otherwise as
	// eight hex digits. For example, 0x41424344 prints as 'ABCD' and 0x00000001 as 0x00000001.
	auto code = [](uint32 value) {
		char text[16];
		bool printable = true;
		for (int shift = 24; shift >= 0; shift -= 8) {
			char c = static_cast<char>((value >> shift) & 0xff);
			printable = printable && c >= 0x20 && c < 0x7f;
		}
		if (printable) {
			std::snprintf(text, sizeof(text), "'%c%c%c%c'", char(value >> 24), char(value >> 16),
				char(value >> 8), char(value));
		} else {
			std::snprintf(text, sizeof(text), "0x%08x", value);
		}
		return std::string(text);
	};
	std::string text = "HostMessage(" + code(what) + ") {";
	for (const Field& field : fFields) {
		// Each field shows its name, type code and value count, not its values.
		text += " \"" + field.name + "\" " + code(field.type) + " x"
			+ std::to_string(field.values.size()) + ";";
	}
	return text + " }";
}
