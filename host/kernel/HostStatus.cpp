/*
 * Maps each status code to a short, fixed English phrase and returns a string literal, so callers
 * never own or free the result. Every value not listed falls to the default, including every
 * positive number, since HOST_OK is the only listed code that is not negative.
 */
#include "host/kernel/HostStatus.h"

const char* host_strerror(status_t status)
{
	// The phrases describe how the code is used rather than restate its name: HOST_BAD_PORT_ID
	// reads "target gone", and HOST_BAD_HANDLER covers a handler that is gone as well as one never
	// attached.
	switch (status) {
		case HOST_OK: return "no error";
		case HOST_ERROR: return "general error";
		case HOST_NO_MEMORY: return "out of memory";
		case HOST_BAD_VALUE: return "bad value";
		case HOST_BAD_INDEX: return "index out of range";
		case HOST_BAD_TYPE: return "field of another type";
		case HOST_NAME_NOT_FOUND: return "name not found";
		case HOST_TIMED_OUT: return "timed out";
		case HOST_WOULD_BLOCK: return "would block";
		case HOST_INTERRUPTED: return "interrupted";
		case HOST_BAD_HANDLER: return "handler gone or not attached";
		case HOST_BAD_PORT_ID: return "target gone";
		case HOST_BAD_THREAD_ID: return "no such thread";
		case HOST_NO_INIT: return "not initialised";
		case HOST_ENTRY_NOT_FOUND: return "entry not found";
		case HOST_NOT_ALLOWED: return "not allowed";
		case HOST_MISMATCHED_VALUES: return "mismatched values";
		case HOST_BAD_SCRIPT_SYNTAX: return "bad scripting request";
		case HOST_NO_REPLY: return "no reply";
		case HOST_IO_ERROR: return "input/output error";
		case HOST_BUSY: return "busy";
		case HOST_UNSUPPORTED: return "unsupported";
		case HOST_FILE_EXISTS: return "file exists";
		case HOST_NAME_TOO_LONG: return "name too long";
		case HOST_NOT_A_DIRECTORY: return "not a directory";
		default: return "unknown error";
	}
}
