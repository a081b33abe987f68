// Integer types, status codes and time values shared by the whole platform layer.
// A status is 0 (HOST_OK) for success and negative for an error, so callers can test `< 0`.
#pragma once

#include <cstdint>

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using status_t = int32;
using bigtime_t = int64; // microseconds
using thread_id = int32;
using type_code = uint32;

// A wait with this timeout never gives up on time alone.
inline constexpr bigtime_t HOST_INFINITE_TIMEOUT = INT64_MAX;

enum : status_t {
	HOST_OK = 0,
	HOST_ERROR = -1,
	HOST_NO_MEMORY = -2147483647 + 0,
	HOST_BAD_VALUE = -2147483647 + 1,
	HOST_BAD_INDEX = -2147483647 + 2,
	HOST_BAD_TYPE = -2147483647 + 3,
	HOST_NAME_NOT_FOUND = -2147483647 + 4,
	HOST_TIMED_OUT = -2147483647 + 5,
	HOST_WOULD_BLOCK = -2147483647 + 6,
	HOST_INTERRUPTED = -2147483647 + 7,
	HOST_BAD_HANDLER = -2147483647 + 8,
	HOST_BAD_PORT_ID = -2147483647 + 9,
	HOST_BAD_THREAD_ID = -2147483647 + 10,
	HOST_NO_INIT = -2147483647 + 11,
	HOST_ENTRY_NOT_FOUND = -2147483647 + 12,
	HOST_NOT_ALLOWED = -2147483647 + 13,
	HOST_MISMATCHED_VALUES = -2147483647 + 14,
	HOST_BAD_SCRIPT_SYNTAX = -2147483647 + 15,
	HOST_NO_REPLY = -2147483647 + 16,
	HOST_IO_ERROR = -2147483647 + 17,
	HOST_BUSY = -2147483647 + 18,
	HOST_UNSUPPORTED = -2147483647 + 19,
	HOST_FILE_EXISTS = -2147483647 + 20,
	HOST_NAME_TOO_LONG = -2147483647 + 21,
	HOST_NOT_A_DIRECTORY = -2147483647 + 22,
};

// A short English name for a status, for test failure output and tools.
const char* host_strerror(status_t status);
