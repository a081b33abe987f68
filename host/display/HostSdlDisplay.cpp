/*
 * Shows host windows through SDL2 and turns SDL events into window messages. Window threads call
 * WindowCreated, WindowChanged, FramePresented and WindowDestroyed, which only update a Record
 * under fLock and then call Wake. The display thread runs Pump: _Update applies the records,
 * making, reshaping and drawing native windows outside the lock, then the queued events are
 * handled. Each Record keeps two pixel buffers: pixels, written by FramePresented, and shown,
 * which _Blit reads, so drawing never holds fLock. Native windows of destroyed windows wait in
 * fRetired until the display thread destroys them.
 */
#include "host/display/HostSdlDisplay.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/support/HostEntryRef.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/kernel/HostKernel.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostTextEncoding.h"
#include "host/interface/HostWindow.h"

namespace {

uint32 Modifiers(SDL_Keymod mod)
{
	// The GUI key takes the control role, because Ctrl already serves as the command key.
	uint32 result = 0;
	if (mod & KMOD_LSHIFT)
		result |= HOST_SHIFT_KEY | HOST_LEFT_SHIFT_KEY;
	if (mod & KMOD_RSHIFT)
		result |= HOST_SHIFT_KEY | HOST_RIGHT_SHIFT_KEY;
	// Ctrl is the command key, as Linux users expect of shortcuts.
	if (mod & KMOD_LCTRL)
		result |= HOST_COMMAND_KEY | HOST_LEFT_COMMAND_KEY;
	if (mod & KMOD_RCTRL)
		result |= HOST_COMMAND_KEY | HOST_RIGHT_COMMAND_KEY;
	if (mod & KMOD_LALT)
		result |= HOST_OPTION_KEY | HOST_LEFT_OPTION_KEY;
	if (mod & KMOD_RALT)
		result |= HOST_OPTION_KEY | HOST_RIGHT_OPTION_KEY;
	if (mod & KMOD_LGUI)
		result |= HOST_CONTROL_KEY | HOST_LEFT_CONTROL_KEY;
	if (mod & KMOD_RGUI)
		result |= HOST_CONTROL_KEY | HOST_RIGHT_CONTROL_KEY;
	if (mod & KMOD_CAPS)
		result |= HOST_CAPS_LOCK;
	if (mod & KMOD_NUM)
		result |= HOST_NUM_LOCK;
	if (mod & KMOD_SCROLL)
		result |= HOST_SCROLL_LOCK;
	return result;
}

// The character a key gives without modifiers; 0 for keys that give none (shift alone...).
int32 RawChar(SDL_Keycode key)
{
	switch (key) {
		case SDLK_LEFT: return HOST_LEFT_ARROW;
		case SDLK_RIGHT: return HOST_RIGHT_ARROW;
		case SDLK_UP: return HOST_UP_ARROW;
		case SDLK_DOWN: return HOST_DOWN_ARROW;
		case SDLK_RETURN:
		case SDLK_KP_ENTER: return HOST_ENTER;
		case SDLK_ESCAPE: return HOST_ESCAPE;
		case SDLK_BACKSPACE: return HOST_BACKSPACE;
		case SDLK_TAB: return HOST_TAB;
		case SDLK_DELETE: return HOST_DELETE;
		case SDLK_HOME: return HOST_HOME;
		case SDLK_END: return HOST_END;
		case SDLK_PAGEUP: return HOST_PAGE_UP;
		case SDLK_PAGEDOWN: return HOST_PAGE_DOWN;
		case SDLK_INSERT: return HOST_INSERT;
		case SDLK_KP_PERIOD: return '.';
		default: break;
	}
	// Every function key gives the same character; the "key" scancode tells which one it was.
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return HOST_FUNCTION_KEY;
	// Keypad digits map to plain digits: SDLK_KP_5 gives '1' + 4 = '5'.
	if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
		return '1' + (key - SDLK_KP_1);
	if (key == SDLK_KP_0)
		return '0';
	// SDL keycodes of printable ASCII and Latin-1 keys equal the character itself.
	if ((key >= 0x20 && key < 0x7f) || (key >= 0xa0 && key <= 0xff))
		return key;
	return 0;
}

// The character with shift applied, for the common US layout (letters and digits row).
int32 ShiftedChar(int32 raw, uint32 modifiers)
{
	bool shift = (modifiers & HOST_SHIFT_KEY) != 0;
	bool caps = (modifiers & HOST_CAPS_LOCK) != 0;
	if (raw >= 'a' && raw <= 'z')
		return shift != caps ? raw - 'a' + 'A' : raw;
	if (!shift)
		return raw;
	static const char kFrom[] = "1234567890-=[]\\;',./`";
	static const char kTo[] = "!@#$%^&*()_+{}|:\"<>?~";
	// kFrom and kTo match position by position (';' at index 15 gives ':'). raw > 0 keeps strchr
	// from matching the terminating NUL.
	if (const char* at = raw > 0 && raw < 0x80 ? std::strchr(kFrom, raw) : nullptr)
		return kTo[at - kFrom];
	return raw;
}

uint32 Buttons(uint32 state)
{
	uint32 buttons = 0;
	if (state & SDL_BUTTON_LMASK)
		buttons |= HOST_PRIMARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_RMASK)
		buttons |= HOST_SECONDARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_MMASK)
		buttons |= HOST_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

} // namespace

HostSdlDisplay::HostSdlDisplay() = default;

HostSdlDisplay::~HostSdlDisplay()
{
	// When Init never succeeded, there is no video subsystem or window to tear down.
	if (!fInitialised)
		return;
	std::lock_guard lock(fLock);
	for (auto& [window, record] : fRecords) {
		if (record->native != nullptr)
			SDL_DestroyWindow(record->native);
	}
	for (SDL_Window* native : fRetired)
		SDL_DestroyWindow(native);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

status_t HostSdlDisplay::Init()
{
	// A second Init does nothing.
	if (fInitialised)
		return HOST_OK;
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	// Frames are copied in as changed rectangles of a plain pixel buffer, which the video
	// driver's own window framebuffer (XShm on X11) takes as it is. The accelerated one goes
	// through a GL renderer, which with software GL (virtual machines, Xvfb) costs several
	// times the CPU of the whole synthesis. $SDL_FRAMEBUFFER_ACCELERATION still overrides.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	// An X server whose last client has just left resets, and refuses connections meanwhile
	// (SDL then falls back to a driver that shows nothing): a named display gets a few tries.
	const bool named = DisplayNamed();
	// The first failure ends Init at once when no display is named. Otherwise it retries after
	// kDisplayRetryWait until kDisplayAttempts tries have failed.
	for (int32 attempt = 1; !_StartVideo(); attempt++) {
		if (!named || attempt >= kDisplayAttempts)
			return HOST_ERROR;
		snooze(kDisplayRetryWait);
	}
	// One private event type, used only by Wake to end the wait in Pump.
	fWakeEvent = SDL_RegisterEvents(1);
	SDL_Rect bounds;
	// SDL bounds become an inclusive rectangle: x 0 with w 1920 gives right 1919.
	if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
		HostScreen::SetMainFrame(HostRect(bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1));
	SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
	// Text input must be on for SDL_TEXTINPUT events, which _HandleText needs, to arrive.
	SDL_StartTextInput();
	fInitialised = true;
	return HOST_OK;
}

bool HostSdlDisplay::DisplayNamed()
{
	const char* x11 = std::getenv("DISPLAY");
	const char* wayland = std::getenv("WAYLAND_DISPLAY");
	return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool HostSdlDisplay::_StartVideo()
{
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		return false;
	// Only a desktop the user can see counts as a display (unless a driver was asked for by
	// name): SDL's fall-backs such as the framebuffer console would show nothing useful.
	const char* driver = SDL_GetCurrentVideoDriver();
	// A driver asked for through SDL_VIDEODRIVER is accepted whatever it is.
	if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr && std::strcmp(driver, "x11") != 0
		&& std::strcmp(driver, "wayland") != 0) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return false;
	}
	return true;
}

HostSdlDisplay* HostSdlDisplay::InstallIfAvailable()
{
	static HostSdlDisplay* sInstalled = nullptr;
	// Once installed, the same display is returned. A failed Init leaves nothing installed, so a
	// later call tries again.
	if (sInstalled != nullptr)
		return sInstalled;
	auto display = std::make_unique<HostSdlDisplay>();
	if (display->Init() != HOST_OK)
		return nullptr;
	sInstalled = display.release();
	HostDisplayServer::Install(sInstalled);
	HostApplication::SetDisplayLoop(sInstalled);
	return sInstalled;
}

void HostSdlDisplay::RunUntilQuit(std::function<bool()> applicationGone)
{
	// Every change a window makes, and the application's end, wakes the loop: it sleeps until
	// then (an idle poll ten times a second cost more processor time than drawing the window).
	// The long time-out only covers a wake-up that SDL could not queue.
	while (!applicationGone())
		Pump(kIdleWaitMs);
	// The application is gone; its windows have gone with it.
	Pump(0);
}

void HostSdlDisplay::Wake()
{
	{
		std::lock_guard lock(fLock);
		// fWakePending folds many wakes into one queued event until Pump consumes it.
		if (!fInitialised || fWakePending)
			return;
		fWakePending = true;
	}
	SDL_Event event {};
	event.type = fWakeEvent;
	if (SDL_PushEvent(&event) <= 0) {
		// Not queued (a full queue, or a filter refused it): the next wake must try again.
		std::lock_guard lock(fLock);
		fWakePending = false;
	}
}

void HostSdlDisplay::Pump(int32 timeoutMs)
{
	if (!fInitialised)
		return;
	// Changes made since the last pump are shown before the thread may sleep.
	_Update();
	SDL_Event event;
	if (SDL_WaitEventTimeout(&event, _WaitMs(timeoutMs))) {
		do {
			if (event.type == fWakeEvent) {
				std::lock_guard lock(fLock);
				// Cleared so that the next change pushes a fresh wake event.
				fWakePending = false;
			} else {
				_HandleEvent(event);
			}
		} while (SDL_PollEvent(&event));
		std::lock_guard lock(fLock);
		// A key-down still waiting for its text when the batch ends is posted now, with its
		// guessed text.
		_FlushPendingKeys();
	}
	_CheckApplicationFocus();
	// Shows what the events just handled changed, such as damage from an exposed window.
	_Update();
}

int32 HostSdlDisplay::_WaitMs(int32 timeoutMs)
{
	// Normally the caller's timeout. While a focus loss is settling, the wait ends no later than
	// fFocusLostAt + kFocusSettleMs, and is 0 once that time has passed.
	if (fFocusLostAt == 0)
		return timeoutMs;
	const uint64 due = fFocusLostAt + kFocusSettleMs;
	const uint64 now = SDL_GetTicks64();
	return static_cast<int32>(std::min<uint64>(static_cast<uint64>(timeoutMs), due > now ? due - now : 0));
}

void HostSdlDisplay::_CheckApplicationFocus()
{
	std::lock_guard lock(fLock);
	const bool focused = std::any_of(fRecords.begin(), fRecords.end(),
		[](const auto& entry) { return entry.second->focused; });
	// A window regained focus, or the application already counts as inactive: any running settle
	// count is dropped.
	if (focused || !fApplicationFocused) {
		fApplicationFocused = focused;
		fFocusLostAt = 0;
		return;
	}
	const uint64 now = SDL_GetTicks64();
	if (fFocusLostAt == 0)
		fFocusLostAt = std::max<uint64>(now, 1);
	// Focus moving between this application's windows is lost on one and gained on another a
	// moment later. Waiting kFocusSettleMs keeps that from deactivating the application.
	if (now - fFocusLostAt < kFocusSettleMs)
		return;
	fApplicationFocused = false;
	fFocusLostAt = 0;
	for (auto& [window, record] : fRecords)
		window->PostMessage(HostWindow::kApplicationDeactivated);
}

SDL_Window* HostSdlDisplay::NativeWindow(HostWindow* window)
{
	std::lock_guard lock(fLock);
	auto found = fRecords.find(window);
	// Null until the display thread has made the native window, and after the window is destroyed.
	return found != fRecords.end() ? found->second->native : nullptr;
}

void HostSdlDisplay::WindowCreated(HostWindow* window, const HostWindowState& state)
{
	{
		std::lock_guard lock(fLock);
		auto record = std::make_shared<Record>();
		record->window = window;
		record->state = state;
		// Only the record is made here; native windows are made by _ApplyState on the display
		// thread.
		fRecords[window] = std::move(record);
	}
	Wake();
}

void HostSdlDisplay::WindowChanged(HostWindow* window, const HostWindowState& state)
{
	{
		std::lock_guard lock(fLock);
		auto found = fRecords.find(window);
		if (found == fRecords.end())
			return;
		found->second->state = state;
		found->second->stateChanged = true;
	}
	Wake();
}

void HostSdlDisplay::WindowDestroyed(HostWindow* window)
{
	{
		std::lock_guard lock(fLock);
		auto found = fRecords.find(window);
		if (found == fRecords.end())
			return;
		// Destroyed on the display thread; from here on no event reaches the window.
		if (found->second->native != nullptr)
			fRetired.push_back(found->second->native);
		found->second->destroyed = true;
		// A Work item of an _Update in progress may still hold the record. The destroyed flag
		// tells _ApplyState to retire a native window it has just made.
		fRecords.erase(found);
	}
	Wake();
}

void HostSdlDisplay::FramePresented(HostWindow* window, const HostBitmap& frame, const HostRegion& changed)
{
	{
		std::lock_guard lock(fLock);
		auto found = fRecords.find(window);
		if (found == fRecords.end() || !frame.IsValid())
			return;
		Record& record = *found->second;
		const int32 width = frame.PixelWidth(), height = frame.PixelHeight();
		HostRegion area = changed;
		// A new frame size reallocates the copy, fills it with a fixed value and marks the whole
		// frame as changed.
		if (width != record.width || height != record.height) {
			record.width = width;
			record.height = height;
			record.pixels.assign(static_cast<size_t>(width) * height, 0xffd8d8d8u);
			area.Set(HostRect(0, 0, width - 1, height - 1));
		}
		// Changed rectangles are clipped to the frame, so no copy reaches past the bitmap.
		area.IntersectWith(host_clipping_rect { 0, 0, width - 1, height - 1 });
		const uint8* bits = static_cast<const uint8*>(frame.Bits());
		for (const host_clipping_rect& r : area.ClippingRects()) {
			for (int32 y = r.top; y <= r.bottom; y++) {
				// Four bytes a pixel. The source row steps by BytesPerRow and the destination row
				// by width: y 2, left 3 and width 100 start at pixel 203.
				std::memcpy(&record.pixels[static_cast<size_t>(y) * width + r.left],
					bits + static_cast<size_t>(y) * frame.BytesPerRow() + r.left * 4, (r.right - r.left + 1) * 4);
			}
		}
		// Damage piles up until the display thread takes it in _Update.
		record.damage.Include(area);
	}
	Wake();
}

void HostSdlDisplay::_Update()
{
	struct Work {
		std::shared_ptr<Record> record;
		bool applyState;
		HostWindowState state;
		HostRegion damage;
	};
	std::vector<SDL_Window*> retired;
	std::vector<Work> work;
	{
		std::lock_guard lock(fLock);
		// Retired windows are taken under the lock but destroyed after it is released.
		retired.swap(fRetired);
		for (auto& [window, record] : fRecords) {
			Work item { record, record->stateChanged, {}, {} };
			if (item.applyState) {
				item.state = record->state;
				record->stateChanged = false;
			}
			// Damage is taken only when a native window exists or a state change may make one;
			// otherwise it stays in the record.
			if (!record->damage.IsEmpty() && (record->native != nullptr || item.applyState)) {
				// The changed pixels go to the display thread's own copy of the frame.
				Record& r = *record;
				// A changed size copies the whole frame into shown; otherwise only the damaged
				// rows are copied.
				if (r.shownWidth != r.width || r.shownHeight != r.height) {
					r.shown = r.pixels;
					r.shownWidth = r.width;
					r.shownHeight = r.height;
				} else {
					for (const host_clipping_rect& c : r.damage.ClippingRects()) {
						for (int32 y = c.top; y <= c.bottom; y++) {
							const size_t at = static_cast<size_t>(y) * r.width + c.left;
							std::copy_n(r.pixels.begin() + at, c.right - c.left + 1, r.shown.begin() + at);
						}
					}
				}
				// Swap hands the damage to the work item and leaves the record's damage empty.
				item.damage.Swap(r.damage);
			}
			if (item.applyState || !item.damage.IsEmpty())
				work.push_back(std::move(item));
		}
	}
	for (SDL_Window* native : retired)
		SDL_DestroyWindow(native);
	for (Work& item : work) {
		Record& record = *item.record;
		// After a state change, the whole shown frame is drawn again, not only the damage.
		if (item.applyState) {
			_ApplyState(record, item.state);
			if (record.native != nullptr)
				item.damage.Set(HostRect(0, 0, record.shownWidth - 1, record.shownHeight - 1));
		}
		if (record.native != nullptr && !item.damage.IsEmpty())
			_Blit(record, item.damage);
	}
}

void HostSdlDisplay::_ApplyState(Record& record, const HostWindowState& state)
{
	// Frames are inclusive: a Width() of 299 gives 300 pixels.
	const int width = static_cast<int>(state.frame.Width()) + 1;
	const int height = static_cast<int>(state.frame.Height()) + 1;
	if (record.native == nullptr) {
		// A hidden window gets no native window until it is first shown.
		if (state.hidden)
			return;
		// Made hidden, and shown at the end, once size and position have been applied.
		Uint32 flags = SDL_WINDOW_HIDDEN | (state.resizable ? SDL_WINDOW_RESIZABLE : 0);
		if (state.look == HOST_NO_BORDER_WINDOW_LOOK)
			flags |= SDL_WINDOW_BORDERLESS;
		switch (state.feel) {
			case HOST_MENU_WINDOW_FEEL:
				// A pop-up that takes no focus from the window whose menu it shows.
				flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR
					| SDL_WINDOW_ALWAYS_ON_TOP;
				break;
			case HOST_MODAL_APP_WINDOW_FEEL:
				flags |= SDL_WINDOW_ALWAYS_ON_TOP;
				break;
			case HOST_FLOATING_APP_WINDOW_FEEL:
				flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY;
				break;
			default:
				break;
		}
		SDL_Window* native = SDL_CreateWindow(state.title.c_str(), static_cast<int>(state.frame.left),
			static_cast<int>(state.frame.top), width, height, flags);
		// When creation fails, native stays null and the next state change tries again.
		if (native == nullptr)
			return;
		std::lock_guard lock(fLock);
		if (record.destroyed) {
			// The window went while its native window was being made.
			fRetired.push_back(native);
			return;
		}
		record.native = native;
		record.nativeId = SDL_GetWindowID(native);
	}
	SDL_Window* native = record.native;
	// Titles are UTF-8; a file name's invalid bytes show as U+FFFD rather than vanish.
	const std::string title = HostTextEncoding::ValidUtf8(state.title.data(), state.title.size());
	// The title is set only when it differs from the current one.
	if (std::strcmp(SDL_GetWindowTitle(native), title.c_str()) != 0)
		SDL_SetWindowTitle(native, title.c_str());
	// Minimum sizes are at least 1 pixel, and maximum sizes are capped at 32767.
	SDL_SetWindowMinimumSize(native, std::max(1, static_cast<int>(state.minWidth) + 1),
		std::max(1, static_cast<int>(state.minHeight) + 1));
	SDL_SetWindowMaximumSize(native, std::min(32767, static_cast<int>(state.maxWidth) + 1),
		std::min(32767, static_cast<int>(state.maxHeight) + 1));
	int currentWidth = 0, currentHeight = 0, x = 0, y = 0;
	SDL_GetWindowSize(native, &currentWidth, &currentHeight);
	if (currentWidth != width || currentHeight != height)
		SDL_SetWindowSize(native, width, height);
	SDL_GetWindowPosition(native, &x, &y);
	if (x != static_cast<int>(state.frame.left) || y != static_cast<int>(state.frame.top))
		SDL_SetWindowPosition(native, static_cast<int>(state.frame.left), static_cast<int>(state.frame.top));
	bool shown = (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) != 0;
	if (state.hidden && shown)
		SDL_HideWindow(native);
	else if (!state.hidden && !shown)
		SDL_ShowWindow(native);
}

void HostSdlDisplay::_Blit(Record& record, const HostRegion& damage)
{
	SDL_Surface* surface = SDL_GetWindowSurface(record.native);
	if (surface == nullptr || record.shown.empty())
		return;
	// Wraps shown without copying: ARGB8888 with a row pitch of width × 4 bytes.
	SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(record.shown.data(), record.shownWidth,
		record.shownHeight, 32, record.shownWidth * 4, SDL_PIXELFORMAT_ARGB8888);
	if (source == nullptr)
		return;
	// Pixels, alpha included, are copied as they are, with no blending onto the surface.
	SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
	HostRegion area = damage;
	area.IntersectWith(host_clipping_rect { 0, 0, record.shownWidth - 1, record.shownHeight - 1 });
	std::vector<SDL_Rect> rects;
	for (const host_clipping_rect& r : area.ClippingRects()) {
		SDL_Rect rect { r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1 };
		SDL_Rect target = rect;
		SDL_BlitSurface(source, &rect, surface, &target);
		rects.push_back(rect);
	}
	SDL_FreeSurface(source);
	if (!rects.empty())
		SDL_UpdateWindowSurfaceRects(record.native, rects.data(), static_cast<int>(rects.size()));
}

HostSdlDisplay::Record* HostSdlDisplay::_RecordForId(uint32 windowId)
{
	// A linear search, done under fLock; records without a native window never match.
	for (auto& [window, record] : fRecords) {
		if (record->native != nullptr && record->nativeId == windowId)
			return record.get();
	}
	return nullptr;
}

void HostSdlDisplay::_HandleEvent(const SDL_Event& event)
{
	// The window is alive while its record exists: its destructor removes the record under
	// fLock before anything of it goes away, and posting takes no window lock.
	std::lock_guard lock(fLock);
	const bigtime_t now = system_time();
	// Text goes first, so it can join the key-down it belongs to. Any other event posts a waiting
	// key-down first.
	if (event.type == SDL_TEXTINPUT) {
		_HandleText(event);
		return;
	}
	_FlushPendingKeys();
	switch (event.type) {
		case SDL_MOUSEMOTION:
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			const bool motion = event.type == SDL_MOUSEMOTION;
			Record* record = _RecordForId(motion ? event.motion.windowID : event.button.windowID);
			if (record == nullptr)
				return;
			HostMessage message(motion ? HOST_MOUSE_MOVED
				: event.type == SDL_MOUSEBUTTONDOWN ? HOST_MOUSE_DOWN : HOST_MOUSE_UP);
			float x = static_cast<float>(motion ? event.motion.x : event.button.x);
			float y = static_cast<float>(motion ? event.motion.y : event.button.y);
			message.AddPoint("where", HostPoint(x, y));
			// Motion events carry the full button state; a button event adds or removes just its
			// own button.
			if (motion)
				fHeldButtons = Buttons(event.motion.state);
			else if (event.type == SDL_MOUSEBUTTONDOWN)
				fHeldButtons |= Buttons(SDL_BUTTON(event.button.button));
			else
				fHeldButtons &= ~Buttons(SDL_BUTTON(event.button.button));
			message.AddInt32("buttons", static_cast<int32>(fHeldButtons));
			message.AddInt32("modifiers", static_cast<int32>(Modifiers(SDL_GetModState())));
			message.AddInt64("when", now);
			if (event.type == SDL_MOUSEBUTTONDOWN)
				message.AddInt32("clicks", event.button.clicks);
			record->window->PostInput(message);
			return;
		}
		case SDL_MOUSEWHEEL: {
			Record* record = _RecordForId(event.wheel.windowID);
			if (record == nullptr)
				return;
			int x = 0, y = 0;
			SDL_GetMouseState(&x, &y);
			HostMessage message(HOST_MOUSE_WHEEL_CHANGED);
			message.AddPoint("where", HostPoint(static_cast<float>(x), static_cast<float>(y)));
			float dy = static_cast<float>(event.wheel.y);
			if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
				dy = -dy;
			// SDL gives y > 0 for scrolling away from the user, once a flipped direction is
			// undone; the sign is turned so that this gives a negative delta.
			message.AddFloat("wheel_delta_y", -dy);
			message.AddInt64("when", now);
			record->window->PostInput(message);
			return;
		}
		case SDL_KEYDOWN:
		case SDL_KEYUP: {
			Record* record = _RecordForId(event.key.windowID);
			int32 raw = RawChar(event.key.keysym.sym);
			// Keys that give no character, such as shift alone, post nothing.
			if (record == nullptr || raw == 0)
				return;
			uint32 modifiers = Modifiers(static_cast<SDL_Keymod>(event.key.keysym.mod));
			auto message = std::make_unique<HostMessage>(
				event.type == SDL_KEYDOWN ? HOST_KEY_DOWN : HOST_KEY_UP);
			message->AddInt32("modifiers", static_cast<int32>(modifiers));
			message->AddInt32("raw_char", raw);
			const int32 scancode = static_cast<int32>(event.key.keysym.scancode);
			// A guess from the US layout, replaced when SDL_TEXTINPUT brings the real text.
			std::string text(1, static_cast<char>(ShiftedChar(raw, modifiers)));
			auto typed = record->keyText.find(scancode);
			// A key-up carries the same text its key-down typed, found by scancode.
			if (event.type == SDL_KEYUP && typed != record->keyText.end()) {
				text = typed->second;
				record->keyText.erase(typed);
			}
			message->AddInt8("byte", static_cast<int8>(text[0]));
			message->AddString("bytes", text);
			message->AddInt32("key", scancode);
			message->AddInt64("when", now);
			if (event.key.repeat)
				message->AddInt32("be:key_repeat", 1);
			// Printable key-downs without command or control wait in pendingKey for their text
			// event; all other keys are posted at once.
			const bool types = raw >= 0x20 && raw != HOST_DELETE
				&& (modifiers & (HOST_COMMAND_KEY | HOST_CONTROL_KEY)) == 0;
			if (event.type == SDL_KEYDOWN && types) {
				record->pendingKey = std::move(message);
				return;
			}
			record->window->PostInput(*message);
			return;
		}
		case SDL_WINDOWEVENT: {
			Record* record = _RecordForId(event.window.windowID);
			if (record == nullptr)
				return;
			switch (event.window.event) {
				case SDL_WINDOWEVENT_CLOSE:
					// A window that cannot be closed ignores its close box.
					if (record->state.closable)
						record->window->PostMessage(HOST_QUIT_REQUESTED);
					return;
				case SDL_WINDOWEVENT_SIZE_CHANGED: {
					int width = event.window.data1, height = event.window.data2;
					// A size equal to the window's own frame is the echo of a resize it asked for,
					// and is not posted.
					if (width == static_cast<int>(record->state.frame.Width()) + 1
						&& height == static_cast<int>(record->state.frame.Height()) + 1)
						return;
					HostMessage message(HOST_WINDOW_RESIZED);
					message.AddFloat("width", static_cast<float>(width - 1));
					message.AddFloat("height", static_cast<float>(height - 1));
					record->window->PostMessage(&message);
					// The whole frame is marked damaged, so it is drawn again.
					record->damage.Set(HostRect(0, 0, record->width - 1, record->height - 1));
					return;
				}
				case SDL_WINDOWEVENT_MOVED: {
					HostMessage message(HOST_WINDOW_MOVED);
					message.AddPoint("where", HostPoint(static_cast<float>(event.window.data1),
						static_cast<float>(event.window.data2)));
					record->window->PostMessage(&message);
					return;
				}
				case SDL_WINDOWEVENT_FOCUS_GAINED:
				case SDL_WINDOWEVENT_FOCUS_LOST: {
					// Read by _CheckApplicationFocus to decide whether the application still has
					// focus.
					record->focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
					HostMessage message(HOST_WINDOW_ACTIVATED);
					message.AddBool("active", event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
					record->window->PostMessage(&message);
					return;
				}
				case SDL_WINDOWEVENT_EXPOSED:
					record->damage.Set(HostRect(0, 0, record->width - 1, record->height - 1));
					return;
				default:
					return;
			}
		}
		case SDL_DROPBEGIN: {
			if (Record* record = _RecordForId(event.drop.windowID))
				record->drops.clear();
			return;
		}
		case SDL_DROPFILE: {
			Record* record = _RecordForId(event.drop.windowID);
			if (record != nullptr && event.drop.file != nullptr)
				record->drops.emplace_back(event.drop.file);
			// The file name belongs to the receiver, so it is freed even when no window matched.
			SDL_free(event.drop.file);
			return;
		}
		case SDL_DROPCOMPLETE: {
			Record* record = _RecordForId(event.drop.windowID);
			if (record == nullptr || record->drops.empty())
				return;
			// All files of one drop arrive as one message, as the platform's file manager sends them.
			HostMessage message(HOST_SIMPLE_DATA);
			for (const std::string& path : record->drops) {
				HostEntryRef ref;
				if (HostEntryRef::FromPath(path, &ref) == HOST_OK)
					message.AddRef("refs", &ref);
			}
			record->drops.clear();
			int x = 0, y = 0;
			SDL_GetMouseState(&x, &y);
			message.AddPoint("where", HostPoint(static_cast<float>(x), static_cast<float>(y)));
			// Nothing is posted when no dropped path became a ref.
			if (message.HasField("refs"))
				record->window->PostMessage(&message);
			return;
		}
		default:
			return;
	}
}

void HostSdlDisplay::_HandleText(const SDL_Event& event)
{
	Record* record = _RecordForId(event.text.windowID);
	const std::string text = event.text.text;
	if (record == nullptr || text.empty())
		return;
	std::unique_ptr<HostMessage> message = std::move(record->pendingKey);
	if (message != nullptr) {
		// The waiting key-down takes the real text. The text is stored by scancode so the key-up
		// repeats it.
		record->keyText[message->GetInt32("key", 0)] = text;
	} else {
		// Text without a key of its own (an input method's result).
		message = std::make_unique<HostMessage>(HOST_KEY_DOWN);
		message->AddInt32("modifiers", static_cast<int32>(Modifiers(SDL_GetModState())));
		// The first byte of the UTF-8 text serves as the raw character.
		message->AddInt32("raw_char", static_cast<uint8>(text[0]));
		message->AddInt32("key", 0);
		message->AddInt64("when", system_time());
	}
	// The guessed byte fields are replaced by the real text.
	message->RemoveName("byte");
	message->RemoveName("bytes");
	message->AddInt8("byte", static_cast<int8>(text[0]));
	message->AddString("bytes", text);
	record->window->PostInput(*message);
}

void HostSdlDisplay::_FlushPendingKeys()
{
	// Runs under fLock. A key-down whose text never came is posted with its guessed text.
	for (auto& [window, record] : fRecords) {
		if (record->pendingKey == nullptr)
			continue;
		std::unique_ptr<HostMessage> message = std::move(record->pendingKey);
		record->window->PostInput(*message);
	}
}
