// Type codes of message fields: four characters, the first one most significant.
#pragma once

#include "host/kernel/HostStatus.h"

enum : type_code {
	HOST_ANY_TYPE = 'ANYT',
	HOST_BOOL_TYPE = 'BOOL',
	HOST_INT8_TYPE = 'BYTE',
	HOST_INT16_TYPE = 'SHRT',
	HOST_INT32_TYPE = 'LONG',
	HOST_INT64_TYPE = 'LLNG',
	HOST_FLOAT_TYPE = 'FLOT',
	HOST_DOUBLE_TYPE = 'DBLE',
	HOST_STRING_TYPE = 'CSTR',
	HOST_POINTER_TYPE = 'PNTR',
	HOST_MESSAGE_TYPE = 'MSGG',
	HOST_MESSENGER_TYPE = 'MSNG',
	HOST_REF_TYPE = 'RREF',
	HOST_POINT_TYPE = 'BPNT',
	HOST_RECT_TYPE = 'RECT',
	HOST_RGB_COLOR_TYPE = 'RGBC',
	HOST_RAW_TYPE = 'RAWT',
};
