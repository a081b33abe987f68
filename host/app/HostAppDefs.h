// Command codes the platform itself sends or understands. Four characters, the first one most
// significant ('_RRC' is 0x5F525243).
#pragma once

#include "host/kernel/HostStatus.h"

enum : uint32 {
	// Application hooks.
	HOST_REFS_RECEIVED = '_RRC',
	HOST_ABOUT_REQUESTED = '_ABR',
	HOST_QUIT_REQUESTED = '_QRQ',
	HOST_READY_TO_RUN = '_RTR',
	HOST_ARGV_RECEIVED = '_ARG',
	HOST_PULSE = '_PUL',
	// The looper's own quit request (never handed to a handler).
	HOST_QUIT = '_QIT',

	// Input and window events.
	HOST_KEY_DOWN = '_KYD',
	HOST_KEY_UP = '_KYU',
	HOST_UNMAPPED_KEY_DOWN = '_UKD',
	HOST_UNMAPPED_KEY_UP = '_UKU',
	HOST_MODIFIERS_CHANGED = '_MCH',
	HOST_MOUSE_DOWN = '_MDN',
	HOST_MOUSE_UP = '_MUP',
	HOST_MOUSE_MOVED = '_MMV',
	HOST_MOUSE_WHEEL_CHANGED = '_MWC',
	HOST_WINDOW_ACTIVATED = '_WAC',
	HOST_WINDOW_RESIZED = '_WRS',
	HOST_WINDOW_MOVED = '_WMV',
	HOST_SIMPLE_DATA = 'DATA',

	// Scripting.
	HOST_GET_PROPERTY = 'PGET',
	HOST_SET_PROPERTY = 'PSET',
	HOST_CREATE_PROPERTY = 'PCRT',
	HOST_DELETE_PROPERTY = 'PDEL',
	HOST_COUNT_PROPERTIES = 'PCNT',
	HOST_EXECUTE_PROPERTY = 'PEXE',
	HOST_GET_SUPPORTED_SUITES = 'SUIT',
	// The reply to a scripting request; "error" holds a status, "result" the answer.
	HOST_REPLY = 'RPLY',
	// The default reply of a handler that does not understand a request that awaits one.
	HOST_MESSAGE_NOT_UNDERSTOOD = '_NUN',
	HOST_NO_REPLY_COMMAND = '_NRP',
};

// Kinds of specifier (the "what" of a specifier message).
enum : uint32 {
	HOST_NO_SPECIFIER = 0,
	HOST_DIRECT_SPECIFIER = 'sdir',
	HOST_INDEX_SPECIFIER = 'sind',
	HOST_REVERSE_INDEX_SPECIFIER = 'srix',
	HOST_NAME_SPECIFIER = 'snam',
	HOST_ID_SPECIFIER = 'sidn',
};
