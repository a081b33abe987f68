// Constants of the user-interface part of the platform: input message codes and their
// modifier bits and key characters, view resizing modes and flags, drawing modes and patterns,
// window looks, feels and flags, border styles and alignments.
#pragma once

#include "host/app/HostAppDefs.h"
#include "host/support/HostColor.h"
#include "host/kernel/HostStatus.h"

// Input messages (HOST_MOUSE_DOWN '_MDN', HOST_MOUSE_UP '_MUP', HOST_MOUSE_MOVED '_MMV',
// HOST_MOUSE_WHEEL_CHANGED '_MWC', HOST_KEY_DOWN '_KYD', HOST_KEY_UP '_KYU', HOST_SIMPLE_DATA
// 'DATA', HOST_WINDOW_ACTIVATED, HOST_WINDOW_RESIZED, HOST_WINDOW_MOVED) are the platform's
// command codes of host/app/HostAppDefs.h. Fields the display back ends put in them:
//   mouse: "where" (HostPoint, window coordinates), "buttons" (int32), "modifiers" (int32),
//          "when" (int64), and for mouse-down "clicks" (int32); the wheel: "wheel_delta_y"
//          (float, lines, positive downwards);
//   keys:  "modifiers", "raw_char" (int32, the character without modifiers applied), "byte"
//          (int8, the character with them), "key" (int32, the physical key code), "when";
//   drops: "refs" (entry references), "where";
//   window: "active" (bool); "width", "height" (float); "where" (HostPoint, screen).
// Modifier bits of "modifiers". Ctrl is the command key; Alt is option; Super is control.
enum : uint32 {
	HOST_SHIFT_KEY = 0x00000001,
	HOST_COMMAND_KEY = 0x00000002,
	HOST_CONTROL_KEY = 0x00000004,
	HOST_CAPS_LOCK = 0x00000008,
	HOST_SCROLL_LOCK = 0x00000010,
	HOST_NUM_LOCK = 0x00000020,
	HOST_OPTION_KEY = 0x00000040,
	HOST_MENU_KEY = 0x00000080,
	HOST_LEFT_SHIFT_KEY = 0x00000100,
	HOST_RIGHT_SHIFT_KEY = 0x00000200,
	HOST_LEFT_COMMAND_KEY = 0x00000400,
	HOST_RIGHT_COMMAND_KEY = 0x00000800,
	HOST_LEFT_CONTROL_KEY = 0x00001000,
	HOST_RIGHT_CONTROL_KEY = 0x00002000,
	HOST_LEFT_OPTION_KEY = 0x00004000,
	HOST_RIGHT_OPTION_KEY = 0x00008000,
};

// Mouse buttons of "buttons".
enum : uint32 {
	HOST_PRIMARY_MOUSE_BUTTON = 0x01,
	HOST_SECONDARY_MOUSE_BUTTON = 0x02,
	HOST_TERTIARY_MOUSE_BUTTON = 0x04,
};

// Characters of "raw_char" and "byte" for keys that have no printable character.
enum : uint8 {
	HOST_BACKSPACE = 0x08,
	HOST_TAB = 0x09,
	HOST_ENTER = 0x0a,
	HOST_RETURN = 0x0a,
	HOST_SPACE = 0x20,
	HOST_ESCAPE = 0x1b,
	HOST_LEFT_ARROW = 0x1c,
	HOST_RIGHT_ARROW = 0x1d,
	HOST_UP_ARROW = 0x1e,
	HOST_DOWN_ARROW = 0x1f,
	HOST_INSERT = 0x05,
	HOST_DELETE = 0x7f,
	HOST_HOME = 0x01,
	HOST_END = 0x04,
	HOST_PAGE_UP = 0x0b,
	HOST_PAGE_DOWN = 0x0c,
	HOST_FUNCTION_KEY = 0x10,
};

// Transit codes of MouseMoved.
enum : uint32 {
	HOST_ENTERED_VIEW = 0,
	HOST_INSIDE_VIEW = 1,
	HOST_EXITED_VIEW = 2,
	HOST_OUTSIDE_VIEW = 3,
};

// SetMouseEventMask: which events go to the view until the buttons are released, and options.
enum : uint32 {
	HOST_POINTER_EVENTS = 0x00000001,
	HOST_KEYBOARD_EVENTS = 0x00000002,
};
enum : uint32 {
	HOST_LOCK_WINDOW_FOCUS = 0x00000001,
	HOST_SUSPEND_VIEW_FOCUS = 0x00000002,
	HOST_NO_POINTER_HISTORY = 0x00000004,
};

// Resizing modes: which sides of its parent a view's sides follow when the parent resizes.
// Four 4-bit fields (left, top, right, bottom), each naming the parent side it follows.
inline constexpr uint32 host_rule(uint32 left, uint32 top, uint32 right, uint32 bottom)
{
	return (left << 12) | (top << 8) | (right << 4) | bottom;
}
enum : uint32 {
	HOST_FOLLOW_NONE = 0,
	HOST_FOLLOW_LEFT_SIDE = 1,
	HOST_FOLLOW_RIGHT_SIDE = 2,
	HOST_FOLLOW_TOP_SIDE = 1,
	HOST_FOLLOW_BOTTOM_SIDE = 2,
	HOST_FOLLOW_H_CENTER = 3,
	HOST_FOLLOW_V_CENTER = 3,
};
enum : uint32 {
	HOST_FOLLOW_LEFT = host_rule(1, 0, 1, 0),
	HOST_FOLLOW_RIGHT = host_rule(2, 0, 2, 0),
	HOST_FOLLOW_LEFT_RIGHT = host_rule(1, 0, 2, 0),
	HOST_FOLLOW_H_CENTER_ONLY = host_rule(3, 0, 3, 0),
	HOST_FOLLOW_TOP = host_rule(0, 1, 0, 1),
	HOST_FOLLOW_BOTTOM = host_rule(0, 2, 0, 2),
	HOST_FOLLOW_TOP_BOTTOM = host_rule(0, 1, 0, 2),
	HOST_FOLLOW_V_CENTER_ONLY = host_rule(0, 3, 0, 3),
	HOST_FOLLOW_ALL_SIDES = host_rule(1, 1, 2, 2),
	HOST_FOLLOW_ALL = HOST_FOLLOW_ALL_SIDES,
	HOST_FOLLOW_LEFT_TOP = host_rule(1, 1, 1, 1),
};

// View flags.
enum : uint32 {
	HOST_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	HOST_WILL_DRAW = 0x20000000u,
	HOST_PULSE_NEEDED = 0x10000000u,
	HOST_NAVIGABLE_JUMP = 0x08000000u,
	HOST_FRAME_EVENTS = 0x04000000u,
	HOST_NAVIGABLE = 0x02000000u,
	HOST_SUBPIXEL_PRECISE = 0x01000000u,
};

// Drawing modes.
enum host_drawing_mode {
	HOST_OP_COPY = 0,
	// Pixels of a bitmap that are transparent, and everything when the high colour is the
	// transparent colour, are left alone.
	HOST_OP_OVER = 1,
	// Each drawn pixel takes the inverse of its colour (the text view's highlight).
	HOST_OP_INVERT = 3,
};

// An 8 x 8 pattern: a set bit draws the high colour, a clear bit the low colour. Row i is
// data[i & 7]; its most significant bit is column 0.
struct host_pattern {
	uint8 data[8];
};
inline constexpr host_pattern HOST_SOLID_HIGH { { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } };
inline constexpr host_pattern HOST_SOLID_LOW { { 0, 0, 0, 0, 0, 0, 0, 0 } };
inline constexpr host_pattern HOST_MIXED_COLORS { { 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55 } };

// A view colour with which the view is not erased before it draws.
inline constexpr HostColor HOST_TRANSPARENT_COLOR = HOST_TRANSPARENT_32_BIT;

// The panel background colour of the platform's windows and boxes.
inline constexpr HostColor host_panel_background_color() { return { 216, 216, 216, 255 }; }

// Window looks, feels and flags.
enum host_window_look {
	HOST_BORDERED_WINDOW_LOOK = 20,
	HOST_NO_BORDER_WINDOW_LOOK = 19,
	HOST_TITLED_WINDOW_LOOK = 1,
	HOST_DOCUMENT_WINDOW_LOOK = 11,
	HOST_MODAL_WINDOW_LOOK = 3,
	HOST_FLOATING_WINDOW_LOOK = 7,
};
enum host_window_feel {
	HOST_NORMAL_WINDOW_FEEL = 0,
	HOST_MODAL_APP_WINDOW_FEEL = 1,
	HOST_FLOATING_APP_WINDOW_FEEL = 4,
	// The pop-up window of an open menu (the platform's own; see HostMenuWindow).
	HOST_MENU_WINDOW_FEEL = 0x100,
};
enum : uint32 {
	HOST_NOT_MOVABLE = 0x00000001,
	HOST_NOT_CLOSABLE = 0x00000020,
	HOST_NOT_ZOOMABLE = 0x00000040,
	HOST_NOT_MINIMIZABLE = 0x00004000,
	HOST_NOT_RESIZABLE = 0x00000002,
	HOST_NOT_H_RESIZABLE = 0x00000004,
	HOST_NOT_V_RESIZABLE = 0x00000008,
	HOST_ASYNCHRONOUS_CONTROLS = 0x00080000,
	HOST_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};
inline constexpr uint32 HOST_CURRENT_WORKSPACE = 0;

// Border styles of boxes and scroll views.
enum host_border_style {
	HOST_PLAIN_BORDER = 0,
	HOST_FANCY_BORDER = 1,
	HOST_NO_BORDER = 2,
};

// Horizontal alignment of text.
enum host_alignment {
	HOST_ALIGN_LEFT = 0,
	HOST_ALIGN_RIGHT = 1,
	HOST_ALIGN_CENTER = 2,
};

// Scroll bar orientation.
enum host_orientation {
	HOST_HORIZONTAL = 0,
	HOST_VERTICAL = 1,
};

// Width of a scroll bar, excluding the one-pixel frame it shares with its neighbour.
inline constexpr float HOST_V_SCROLL_BAR_WIDTH = 14.0f;
inline constexpr float HOST_H_SCROLL_BAR_HEIGHT = 14.0f;
