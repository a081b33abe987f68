#include "host/interface/HostWindow.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>

#include "host/app/HostApplication.h"
#include "host/interface/HostDisplayServer.h"
#include "host/app/HostHandlerRegistry.h"
#include "host/kernel/HostKernel.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostMenuTracker.h"
#include "host/interface/HostMenuWindow.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostView.h"

namespace {

// Private commands of the window.
enum : uint32 {
	kRedraw = '_UPD',   // wakes the thread to redraw after an Invalidate from another thread
	kSync = '_SYN',     // PostAndWait's marker; "token"
};

constexpr const char* kTokenField = "_token";

bool IsPointerEvent(uint32 what)
{
	return what == HOST_MOUSE_DOWN || what == HOST_MOUSE_UP || what == HOST_MOUSE_MOVED;
}

bool IsInputEvent(uint32 what)
{
	return IsPointerEvent(what) || what == HOST_MOUSE_WHEEL_CHANGED || what == HOST_KEY_DOWN
		|| what == HOST_KEY_UP;
}

// The view of a token if it still lives in the window. Hooks called on a list of views may
// remove or delete others on it; tokens are never reused, so a gone view is simply skipped.
HostView* LiveView(const HostWindow* window, int64 token)
{
	return static_cast<HostView*>(HostHandlerRegistry::HandlerIn(token, window->Token()));
}

} // namespace

struct HostWindow::Waiter {
	std::mutex lock;
	std::condition_variable changed;
	uint64 token { 0 };
	bool reached { false };
	bool done { false };
	status_t result { HOST_OK };
};

HostWindow::HostWindow(HostRect frame, const char* title, host_window_look look, host_window_feel feel,
	uint32 flags, uint32)
	:
	HostLooper(title != nullptr ? title : ""),
	fTitle(title != nullptr ? title : ""),
	fFrame(frame),
	fLook(look),
	fFeel(feel),
	fFlags(flags)
{
	// A frame that cannot be a window becomes the smallest one at its place.
	if (!fFrame.IsValid() || !(fFrame.Width() < 32768) || !(fFrame.Height() < 32768)) {
		float left = std::isfinite(frame.left) ? frame.left : 0;
		float top = std::isfinite(frame.top) ? frame.top : 0;
		fFrame = HostRect(left, top, left, top);
	}
	fTopView = std::make_unique<HostView>(Bounds(), "", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
	fTopView->SetViewColor(host_panel_background_color());
	fTopView->SetNextHandler(this);
	fTopView->_Attach(this, nullptr);
	_ResizeBuffer();
	fDirty.Include(host_clipping_rect { 0, 0, fFrameBuffer->PixelWidth() - 1, fFrameBuffer->PixelHeight() - 1 });
	// A menu's pop-up window belongs to the window of that menu, not to the application.
	if (host_app != nullptr && fFeel != HOST_MENU_WINDOW_FEEL)
		host_app->AddWindow(this);
	HostDisplayServer::Current()->WindowCreated(this, _State());
}

HostWindow::~HostWindow()
{
	{
		std::lock_guard lock(fInputLock);
		fQuitting = true;
		fPulseStop = true;
	}
	fPulseWake.notify_all();
	if (fPulseThread.joinable())
		fPulseThread.join();
	// Open menus go before the views they hang from.
	fMenuTracker.reset();
	HostDisplayServer::Current()->WindowDestroyed(this);
	if (fTopView != nullptr) {
		fTopView->_CallAllDetached();
		fTopView->_Detach();
		fTopView.reset();
	}
	_WakeWaiters(true);
	if (host_app != nullptr && fFeel != HOST_MENU_WINDOW_FEEL)
		host_app->RemoveWindow(this);
}

void HostWindow::Quit()
{
	// The display forgets the window before its thread ends, so no frame or input is lost
	// into a window that is going away.
	if (IsLocked()) {
		Hide();
	} else if (Lock()) {
		Hide();
		Unlock();
	}
	HostLooper::Quit();
}

bool HostWindow::QuitRequested()
{
	return true;
}

void HostWindow::MessageReceived(HostMessage* message)
{
	HostLooper::MessageReceived(message);
}

void HostWindow::DispatchMessage(HostMessage* message, HostHandler* target)
{
	// While menus are open they take the input, the window's own and what their pop-up
	// windows pass on.
	if (message->what == HostMenuWindow::kRelayedInput
		|| (fMenuTracker != nullptr && fMenuTracker->TakesInput())) {
		if (fMenuTracker != nullptr && fMenuTracker->Filter(message))
			return;
		if (message->what == HostMenuWindow::kRelayedInput)
			return;
	}
	switch (message->what) {
		case HOST_MOUSE_DOWN:
		case HOST_MOUSE_UP:
		case HOST_MOUSE_MOVED:
			_HandleMouse(message);
			return;
		case HOST_MOUSE_WHEEL_CHANGED:
			_HandleWheel(message);
			return;
		case HOST_KEY_DOWN:
		case HOST_KEY_UP:
			_HandleKey(message);
			return;
		case HOST_WINDOW_ACTIVATED: {
			bool active = message->GetBool("active", true);
			// A view tracking the pointer with the window's focus locked keeps the window
			// active until the release.
			fDeactivationHeld = !active && fMaskView != nullptr
				&& (fMaskOptions & HOST_LOCK_WINDOW_FOCUS) != 0;
			if (!fDeactivationHeld)
				_SetActive(active);
			if (!active) {
				// Keys let go while the window is inactive are never reported to it.
				fKeysDown.clear();
				fMenuKeys.clear();
			}
			return;
		}
		case HOST_WINDOW_RESIZED: {
			float width = 0, height = 0;
			if (message->FindFloat("width", &width) == HOST_OK && message->FindFloat("height", &height) == HOST_OK)
				ResizeTo(width, height);
			return;
		}
		case HOST_WINDOW_MOVED: {
			HostPoint where;
			if (message->FindPoint("where", &where) == HOST_OK && where != fFrame.LeftTop()) {
				fFrame.OffsetTo(where);
				FrameMoved(where);
			}
			return;
		}
		case HOST_PULSE: {
			{
				std::lock_guard lock(fInputLock);
				fPulsePending = false;
			}
			std::vector<HostView*> views { fTopView.get() };
			std::vector<int64> pulsed;
			for (size_t i = 0; i < views.size(); i++) {
				for (int32 c = 0; c < views[i]->CountChildren(); c++)
					views.push_back(views[i]->ChildAt(c));
				if (views[i]->Flags() & HOST_PULSE_NEEDED)
					pulsed.push_back(views[i]->Token());
			}
			for (int64 token : pulsed) {
				HostView* view = LiveView(this, token);
				if (view != nullptr && (view->Flags() & HOST_PULSE_NEEDED) && !view->IsHidden())
					view->Pulse();
			}
			return;
		}
		case kApplicationDeactivated:
			if (fMenuTracker != nullptr)
				fMenuTracker->CloseAll();
			return;
		case kRedraw: {
			std::lock_guard lock(fInputLock);
			fRedrawPosted = false;
			return;
		}
		case kSync: {
			int64 token = 0;
			message->FindInt64("token", &token);
			std::lock_guard lock(fInputLock);
			for (auto& waiter : fWaiters) {
				if (waiter->token == uint64(token)) {
					std::lock_guard waiterLock(waiter->lock);
					waiter->reached = true;
				}
			}
			return;
		}
		case HOST_SIMPLE_DATA: {
			// A drop goes to the view under it; unhandled, it climbs to the window.
			HostPoint where;
			if ((target == nullptr || target == this) && message->FindPoint("where", &where) == HOST_OK) {
				HostView* view = fTopView->_ViewAt(where);
				if (view != nullptr && view != fTopView.get()) {
					view->MessageReceived(message);
					return;
				}
			}
			break;
		}
		default:
			break;
	}
	HostLooper::DispatchMessage(message, target);
}

void HostWindow::_SetActive(bool active)
{
	if (active == fActive)
		return;
	fActive = active;
	WindowActivated(active);
	// Views hear it too, each once, parents first.
	std::vector<int64> views { fTopView->Token() };
	for (size_t i = 0; i < views.size(); i++) {
		HostView* view = LiveView(this, views[i]);
		if (view == nullptr)
			continue;
		for (int32 c = 0; c < view->CountChildren(); c++)
			views.push_back(view->ChildAt(c)->Token());
		if (i > 0)
			view->WindowActivated(active);
	}
}

status_t HostWindow::_SetMouseEventMask(HostView* view, uint32 mask, uint32 options)
{
	// Only a press can be tracked: the mask lasts until its buttons are released.
	if (!fButtonsHeld || (mask & (HOST_POINTER_EVENTS | HOST_KEYBOARD_EVENTS)) == 0)
		return HOST_ERROR;
	fMaskView = view;
	fMaskEvents = mask;
	fMaskOptions = options;
	return HOST_OK;
}

void HostWindow::_EndMouseMask()
{
	_ReleasePointer();
	if (fDeactivationHeld) {
		fDeactivationHeld = false;
		_SetActive(false);
	}
}

void HostWindow::_ReleasePointer()
{
	fPressedView = nullptr;
	fMaskView = nullptr;
	fMaskEvents = 0;
	fMaskOptions = 0;
}

bool HostWindow::_NewerMoveQueued(uint64 token)
{
	std::lock_guard lock(fInputLock);
	return std::any_of(fQueuedMoves.begin(), fQueuedMoves.end(),
		[&](const QueuedMove& move) { return move.token > token; });
}

void HostWindow::_HandleMouse(HostMessage* message)
{
	HostPoint where;
	message->FindPoint("where", &where);
	uint32 buttons = static_cast<uint32>(message->GetInt32("buttons", 0));
	int64 token = 0;
	bool posted = message->FindInt64(kTokenField, &token) == HOST_OK;
	{
		std::lock_guard lock(fInputLock);
		if (message->what == HOST_MOUSE_MOVED && posted) {
			// The newest position of a coalesced drag.
			auto queued = std::find_if(fQueuedMoves.begin(), fQueuedMoves.end(),
				[&](const QueuedMove& move) { return move.token == uint64(token); });
			if (queued != fQueuedMoves.end()) {
				where = queued->where;
				buttons = queued->buttons;
				fQueuedMoves.erase(queued);
			}
			if (fPendingMove == uint64(token))
				fPendingMove = 0;
		}
		if (!posted) {
			fPostedWhere = where;
			fPostedButtons = buttons;
		}
	}
	const uint32 heldBefore = fHandledButtons;
	fHandledWhere = where;
	fHandledButtons = buttons;
	HostView* capture = (fMaskEvents & HOST_POINTER_EVENTS) != 0 ? fMaskView : nullptr;
	if (message->what == HOST_MOUSE_MOVED && capture != nullptr && posted
		&& (fMaskOptions & HOST_NO_POINTER_HISTORY) != 0 && _NewerMoveQueued(uint64(token)))
		return; // a newer position is on its way
	const bool freshPress = message->what == HOST_MOUSE_DOWN && buttons != 0 && (buttons & heldBefore) == 0;
	if (fButtonsHeld && ((message->what == HOST_MOUSE_MOVED && buttons == 0) || freshPress)) {
		// The release went missing (or something else, open menus say, took it): the view
		// that holds the press hears it here, and the event is an ordinary one after it.
		HostView* holder = capture != nullptr ? capture : fPressedView;
		_EndMouseMask();
		if (holder != nullptr)
			holder->MouseUp(holder->ConvertFromWindow(where));
		capture = nullptr;
	}
	fButtonsHeld = message->what == HOST_MOUSE_DOWN || buttons != 0;

	HostView* hit = fTopView->_ViewAt(where);
	if (hit == fTopView.get())
		hit = nullptr;
	switch (message->what) {
		case HOST_MOUSE_DOWN: {
			// A further button of a tracked press goes to the tracking view.
			HostView* view = capture != nullptr ? capture : hit;
			if (capture == nullptr) {
				fPressedView = hit;
				fMouseView = hit;
			}
			if (view != nullptr)
				view->MouseDown(view->ConvertFromWindow(where));
			break;
		}
		case HOST_MOUSE_MOVED: {
			if (capture != nullptr) {
				HostView* view = capture;
				HostPoint local = view->ConvertFromWindow(where);
				bool inside = view->Bounds().Contains(local);
				bool wasInside = fMouseView == view;
				uint32 transit = inside ? (wasInside ? HOST_INSIDE_VIEW : HOST_ENTERED_VIEW)
					: (wasInside ? HOST_EXITED_VIEW : HOST_OUTSIDE_VIEW);
				fMouseView = inside ? view : nullptr;
				view->MouseMoved(local, transit, nullptr);
				break;
			}
			if (hit != fMouseView) {
				if (HostView* left = fMouseView) {
					fMouseView = nullptr;
					left->MouseMoved(left->ConvertFromWindow(where), HOST_EXITED_VIEW, nullptr);
				}
				// The exit hook may have removed the view under the pointer.
				hit = fTopView->_ViewAt(where);
				if (hit == fTopView.get())
					hit = nullptr;
				fMouseView = hit;
				if (hit != nullptr)
					hit->MouseMoved(hit->ConvertFromWindow(where), HOST_ENTERED_VIEW, nullptr);
			} else if (hit != nullptr) {
				hit->MouseMoved(hit->ConvertFromWindow(where), HOST_INSIDE_VIEW, nullptr);
			}
			break;
		}
		case HOST_MOUSE_UP: {
			HostView* view = capture != nullptr ? capture : fPressedView != nullptr ? fPressedView : hit;
			if (buttons == 0)
				_EndMouseMask();
			if (view != nullptr)
				view->MouseUp(view->ConvertFromWindow(where));
			break;
		}
		default:
			break;
	}
}

void HostWindow::_HandleWheel(HostMessage* message)
{
	HostPoint where;
	if (message->FindPoint("where", &where) != HOST_OK) {
		std::lock_guard lock(fInputLock);
		where = fPostedWhere;
	}
	HostView* view = fTopView->_ViewAt(where);
	if (view != nullptr && view != fTopView.get())
		view->MessageReceived(message);
}

bool HostWindow::_HandleShortcut(HostMessage* message)
{
	uint32 modifiers = static_cast<uint32>(message->GetInt32("modifiers", 0));
	if (!(modifiers & HOST_COMMAND_KEY))
		return false;
	int32 raw = message->GetInt32("raw_char", 0);
	constexpr uint32 kRelevant = HOST_SHIFT_KEY | HOST_CONTROL_KEY | HOST_OPTION_KEY;
	for (const Shortcut& shortcut : fShortcuts) {
		if (std::tolower(static_cast<int>(shortcut.key & 0xff)) != std::tolower(raw & 0xff)
			|| (shortcut.modifiers & kRelevant) != (modifiers & kRelevant))
			continue;
		// A target that is gone makes the send fail, nothing more.
		HostMessenger target = shortcut.toWindow ? HostMessenger(this) : shortcut.target;
		target.SendMessage(shortcut.message.get(), nullptr, 0);
		return true;
	}
	return false;
}

void HostWindow::_HandleKey(HostMessage* message)
{
	if (message->what == HOST_KEY_DOWN && (_HandleMenuShortcut(message) || _HandleShortcut(message)))
		return;
	HostView* masked = (fMaskEvents & HOST_KEYBOARD_EVENTS) != 0 ? fMaskView : nullptr;
	HostView* focus = (fMaskOptions & HOST_SUSPEND_VIEW_FOCUS) != 0 && fMaskView != nullptr ? nullptr : fFocus;
	if (focus == masked)
		masked = nullptr;
	if (focus == nullptr && masked == nullptr)
		return;
	char bytes[2] = { 0, 0 };
	const char* text = nullptr;
	int8 byte = 0;
	if (message->FindString("bytes", &text) != HOST_OK || text == nullptr) {
		if (message->FindInt8("byte", &byte) != HOST_OK)
			byte = static_cast<int8>(message->GetInt32("raw_char", 0));
		bytes[0] = static_cast<char>(byte);
		text = bytes;
	}
	int32 length = static_cast<int32>(std::strlen(text));
	if (length == 0 && text == bytes)
		length = 1; // a NUL key still reaches the view as one byte
	// The hook of the first may remove the other; each is looked up again by its token.
	const int64 tokens[] = { focus != nullptr ? focus->Token() : 0, masked != nullptr ? masked->Token() : 0 };
	for (int64 token : tokens) {
		HostView* view = token != 0 ? LiveView(this, token) : nullptr;
		if (view == nullptr)
			continue;
		if (message->what == HOST_KEY_DOWN)
			view->KeyDown(text, length);
		else
			view->KeyUp(text, length);
	}
}

void HostWindow::Show()
{
	bool first = !fShownOnce;
	fShownOnce = true;
	if (!fHidden && !first)
		return;
	fHidden = false;
	_Invalidate({ 0, 0, fFrameBuffer->PixelWidth() - 1, fFrameBuffer->PixelHeight() - 1 });
	_PublishState();
	if (first) {
		Run();
		_StartPulse();
	}
}

void HostWindow::Hide()
{
	if (fHidden)
		return;
	fHidden = true;
	_PublishState();
}

void HostWindow::SetTitle(const char* title)
{
	std::string next = title != nullptr ? title : "";
	if (next == fTitle)
		return;
	fTitle = next;
	SetName(fTitle.c_str());
	_PublishState();
}

HostRect HostWindow::Bounds() const
{
	return HostRect(0, 0, fFrame.Width(), fFrame.Height());
}

void HostWindow::MoveTo(HostPoint where)
{
	if (where == fFrame.LeftTop() || !(where.x == where.x) || !(where.y == where.y))
		return;
	fFrame.OffsetTo(where);
	_PublishState();
	FrameMoved(where);
}

void HostWindow::ResizeTo(float width, float height)
{
	if (!(width == width) || !(height == height))
		return;
	width = std::clamp(width, fMinWidth, fMaxWidth);
	height = std::clamp(height, fMinHeight, fMaxHeight);
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	_ResizeBuffer();
	fTopView->ResizeTo(width, height);
	fDirty.MakeEmpty();
	_Invalidate({ 0, 0, fFrameBuffer->PixelWidth() - 1, fFrameBuffer->PixelHeight() - 1 });
	_PublishState();
	FrameResized(width, height);
}

void HostWindow::CenterOnScreen()
{
	HostRect screen = HostScreen().Frame();
	MoveTo((screen.Width() - fFrame.Width()) * 0.5f, (screen.Height() - fFrame.Height()) * 0.5f);
}

void HostWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	if (!(minWidth <= maxWidth) || !(minHeight <= maxHeight))
		return;
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = std::min(32767.0f, maxWidth);
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = std::min(32767.0f, maxHeight);
	_PublishState();
	float width = std::clamp(fFrame.Width(), fMinWidth, fMaxWidth);
	float height = std::clamp(fFrame.Height(), fMinHeight, fMaxHeight);
	ResizeTo(width, height);
}

void HostWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

void HostWindow::SetPulseRate(bigtime_t rate)
{
	std::lock_guard lock(fInputLock);
	fPulseRate = rate < 0 ? 0 : rate;
	fPulseWake.notify_all();
}

void HostWindow::_StartPulse()
{
	if (fPulseThread.joinable())
		return;
	HostMessenger self(this);
	fPulseThread = std::thread([this, self]() {
		std::unique_lock lock(fInputLock);
		while (!fPulseStop) {
			bigtime_t rate = fPulseRate;
			if (rate <= 0) {
				fPulseWake.wait(lock);
				continue;
			}
			fPulseWake.wait_for(lock, std::chrono::microseconds(rate));
			if (fPulseStop)
				break;
			// One pulse at a time: a busy window is not flooded, and the send never waits.
			if (fPulsePending)
				continue;
			fPulsePending = true;
			lock.unlock();
			HostMessage pulse(HOST_PULSE);
			status_t status = self.SendMessage(&pulse, nullptr, 0);
			lock.lock();
			if (status != HOST_OK)
				fPulsePending = false;
		}
	});
}

void HostWindow::Activate(bool active)
{
	HostMessage message(HOST_WINDOW_ACTIVATED);
	message.AddBool("active", active);
	PostMessage(&message);
}

void HostWindow::AddChild(HostView* child, HostView* before)
{
	fTopView->AddChild(child, before);
}

bool HostWindow::RemoveChild(HostView* child)
{
	return fTopView->RemoveChild(child);
}

int32 HostWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

HostView* HostWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

HostView* HostWindow::FindView(const char* name) const
{
	if (name == nullptr || *name == '\0')
		return nullptr;
	return fTopView->FindView(name);
}

HostView* HostWindow::FindView(HostPoint where) const
{
	HostView* view = fTopView->_ViewAt(where);
	return view == fTopView.get() ? nullptr : view;
}

void HostWindow::AddShortcut(uint32 key, uint32 modifiers, HostMessage* message, HostHandler* target)
{
	std::unique_ptr<HostMessage> owned(message);
	if (owned == nullptr)
		return;
	RemoveShortcut(key, modifiers);
	bool toWindow = target == nullptr || target == this;
	HostMessenger messenger;
	if (!toWindow)
		messenger = HostMessenger(target);
	fShortcuts.push_back({ key, modifiers | HOST_COMMAND_KEY, std::move(owned), messenger, toWindow });
}

void HostWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	modifiers |= HOST_COMMAND_KEY;
	std::erase_if(fShortcuts, [&](const Shortcut& s) {
		return std::tolower(int(s.key & 0xff)) == std::tolower(int(key & 0xff)) && s.modifiers == modifiers;
	});
}

bool HostWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
	modifiers |= HOST_COMMAND_KEY;
	return std::any_of(fShortcuts.begin(), fShortcuts.end(), [&](const Shortcut& s) {
		return std::tolower(int(s.key & 0xff)) == std::tolower(int(key & 0xff)) && s.modifiers == modifiers;
	});
}

void HostWindow::WindowActivated(bool) {}
void HostWindow::FrameMoved(HostPoint) {}
void HostWindow::FrameResized(float, float) {}
void HostWindow::MenusBeginning() {}
void HostWindow::MenusEnded() {}

void HostWindow::SetKeyMenuBar(HostMenuBar* bar)
{
	if (bar == fKeyMenuBar)
		return;
	if (fMenuTracker != nullptr && fMenuTracker->Bar() == fKeyMenuBar)
		fMenuTracker->CloseAll();
	fKeyMenuBar = bar;
}

HostMenuTracker* HostWindow::_MenuTracker()
{
	if (fMenuTracker == nullptr)
		fMenuTracker = std::make_unique<HostMenuTracker>(this);
	return fMenuTracker.get();
}

namespace {

// The enabled-or-not item of the menu tree whose shortcut the key is, or null.
HostMenuItem* FindShortcutItem(const HostMenu* menu, int32 key, uint32 modifiers)
{
	constexpr uint32 kRelevant = HOST_SHIFT_KEY | HOST_CONTROL_KEY | HOST_OPTION_KEY;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		HostMenuItem* item = menu->ItemAt(i);
		uint32 itemModifiers = 0;
		char shortcut = item->Shortcut(&itemModifiers);
		if (shortcut != 0 && std::tolower(static_cast<uint8>(shortcut)) == std::tolower(key & 0xff)
			&& (itemModifiers & kRelevant) == (modifiers & kRelevant))
			return item;
		if (item->Submenu() != nullptr) {
			if (HostMenuItem* found = FindShortcutItem(item->Submenu(), key, modifiers))
				return found;
		}
	}
	return nullptr;
}

} // namespace

bool HostWindow::_HandleMenuShortcut(HostMessage* message)
{
	uint32 modifiers = static_cast<uint32>(message->GetInt32("modifiers", 0));
	if (!(modifiers & HOST_COMMAND_KEY) || fKeyMenuBar == nullptr)
		return false;
	int32 raw = message->GetInt32("raw_char", 0);
	if (FindShortcutItem(fKeyMenuBar, raw, modifiers) == nullptr)
		return false;
	// The hook may enable, disable or rebuild items: look again after it.
	int64 bar = fKeyMenuBar->Token();
	MenusBeginning();
	if (fKeyMenuBar == nullptr || fKeyMenuBar->Token() != bar)
		return true;
	HostMenuItem* item = FindShortcutItem(fKeyMenuBar, raw, modifiers);
	if (item != nullptr && item->IsEnabled() && fKeyMenuBar->IsEnabled())
		item->Invoke();
	MenusEnded();
	return true;
}

HostWindowState HostWindow::_State() const
{
	HostWindowState state;
	state.title = fTitle;
	state.frame = fFrame;
	state.minWidth = fMinWidth;
	state.maxWidth = fMaxWidth;
	state.minHeight = fMinHeight;
	state.maxHeight = fMaxHeight;
	state.hidden = fHidden;
	state.resizable = !(fFlags & HOST_NOT_RESIZABLE);
	state.closable = !(fFlags & HOST_NOT_CLOSABLE);
	state.look = fLook;
	state.feel = fFeel;
	return state;
}

void HostWindow::_SetFocus(HostView* view)
{
	fFocus = view;
}

void HostWindow::_ForgetView(HostView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fMouseView == view)
		fMouseView = nullptr;
	if (fPressedView == view)
		fPressedView = nullptr;
	if (fMaskView == view) {
		fMaskView = nullptr;
		fMaskEvents = 0;
		fMaskOptions = 0;
	}
	std::erase(fDirectViews, view);
}

void HostWindow::_NoteDirectDrawing(HostView* view)
{
	if (std::find(fDirectViews.begin(), fDirectViews.end(), view) == fDirectViews.end())
		fDirectViews.push_back(view);
	// What another thread drew must reach the display without waiting for other work.
	_WakeForRedraw();
}

void HostWindow::_Invalidate(const host_clipping_rect& area)
{
	if (!area.IsValid())
		return;
	fDirty.Include(area);
	_WakeForRedraw();
}

void HostWindow::_ScrollArea(const host_clipping_rect& area, int32 dx, int32 dy)
{
	HostBitmap* buffer = fFrameBuffer.get();
	const host_clipping_rect bounds { 0, 0, buffer->PixelWidth() - 1, buffer->PixelHeight() - 1 };
	const host_clipping_rect clipped = host_intersect(area, bounds);
	if (!clipped.IsValid())
		return;
	// The part of the area whose pixels come from inside it.
	const host_clipping_rect target = host_intersect(clipped,
		{ clipped.left + dx, clipped.top + dy, clipped.right + dx, clipped.bottom + dy });
	if (target.IsValid()) {
		uint8* bits = static_cast<uint8*>(buffer->Bits());
		const int32 row = buffer->BytesPerRow();
		const size_t bytes = static_cast<size_t>(target.right - target.left + 1) * 4;
		auto copyRow = [&](int32 y) {
			std::memmove(bits + static_cast<ptrdiff_t>(y) * row + target.left * 4,
				bits + static_cast<ptrdiff_t>(y - dy) * row + (target.left - dx) * 4, bytes);
		};
		if (dy > 0) {
			for (int32 y = target.bottom; y >= target.top; y--)
				copyRow(y);
		} else {
			for (int32 y = target.top; y <= target.bottom; y++)
				copyRow(y);
		}
	}
	// Areas waiting for a redraw inside the area move with the pixels.
	HostRegion moved = fDirty;
	moved.IntersectWith(clipped);
	fDirty.Exclude(HostRect(clipped.left, clipped.top, clipped.right, clipped.bottom));
	moved.OffsetBy(dx, dy);
	moved.IntersectWith(clipped);
	fDirty.Include(moved);
	// What came into view.
	HostRegion exposed;
	exposed.Include(clipped);
	if (target.IsValid())
		exposed.Exclude(HostRect(target.left, target.top, target.right, target.bottom));
	fDirty.Include(exposed);
	fChanged.Include(clipped);
	_WakeForRedraw();
}

void HostWindow::_WakeForRedraw()
{
	// Work of the window's own thread is served when its queue empties; another thread
	// (holding the lock) needs one wake-up message, never more than one at a time.
	if (find_thread(nullptr) == Thread())
		return;
	{
		std::lock_guard lock(fInputLock);
		if (fRedrawPosted)
			return;
		fRedrawPosted = true;
	}
	if (PostMessage(kRedraw) != HOST_OK) {
		std::lock_guard lock(fInputLock);
		fRedrawPosted = false;
	}
}

int32 HostWindow::PendingRedraws() const
{
	std::lock_guard lock(fInputLock);
	return fRedrawPosted ? 1 : 0;
}

void HostWindow::_ResizeBuffer()
{
	HostRect bounds(0, 0, std::floor(fFrame.Width() + 0.5f), std::floor(fFrame.Height() + 0.5f));
	if (fFrameBuffer != nullptr && fFrameBuffer->Bounds() == bounds)
		return;
	fFrameBuffer = std::make_unique<HostBitmap>(bounds, HOST_RGB32);
	if (!fFrameBuffer->IsValid())
		fFrameBuffer = std::make_unique<HostBitmap>(HostRect(0, 0, 0, 0), HOST_RGB32);
	for (HostView* view : fDirectViews) {
		view->fPainter.Unbind();
		view->fDirectBound = false;
	}
	fDirectViews.clear();
}

void HostWindow::UpdateIfNeeded()
{
	if (!IsLocked())
		return;
	_Redraw();
	_Present();
}

void HostWindow::_Redraw()
{
	for (HostView* view : std::vector<HostView*>(fDirectViews))
		view->_FinishDirectDrawing();
	fDirectViews.clear();
	if (fDirty.IsEmpty())
		return;
	HostPixelTarget target = HostPixelTarget::ForBitmap(fFrameBuffer.get());
	if (!target.IsValid()) {
		fDirty.MakeEmpty();
		return;
	}
	// Many small areas are drawn as their bounding rectangle: one pass, not dozens.
	HostRegion dirty;
	dirty.Swap(fDirty);
	std::vector<host_clipping_rect> areas;
	if (dirty.CountRects() > 8)
		areas.push_back(host_pixel_rect(dirty.Frame()));
	else
		areas = dirty.ClippingRects();
	for (const host_clipping_rect& area : areas) {
		fTopView->_Paint(target, area);
		fChanged.Include(area);
	}
}

void HostWindow::_Present()
{
	for (HostView* view : std::vector<HostView*>(fDirectViews))
		view->_FinishDirectDrawing();
	fDirectViews.clear();
	if (fChanged.IsEmpty())
		return;
	HostDisplayServer::Current()->FramePresented(this, *fFrameBuffer, fChanged);
	fPresentedFrames++;
	fLastPresented = fChanged.Frame();
	fChanged.MakeEmpty();
}

bool HostWindow::IsPrivateMessage(const HostMessage& message)
{
	const uint32 what = message.what;
	if (what == kRedraw || what == kSync || what == HOST_PULSE || what == kApplicationDeactivated
		|| what == HostMenuWindow::kRelayedInput)
		return true;
	if (what == HOST_KEY_DOWN || what == HOST_KEY_UP)
		return _MenusTakeKey(message);
	// While menus are open the input is theirs: a key filter of the window (a button's shortcut,
	// say) must not take the space or the arrows that choose and move through the menus.
	return fMenuTracker != nullptr && fMenuTracker->TakesInput() && IsInputEvent(what);
}

bool HostWindow::_MenusTakeKey(const HostMessage& message)
{
	const int32 key = message.GetInt32("raw_char", 0);
	const bool menus = fMenuTracker != nullptr && fMenuTracker->TakesInput();
	if (message.what == HOST_KEY_UP) {
		std::erase(fKeysDown, key);
		const bool menuKey = std::erase(fMenuKeys, key) > 0;
		return menus && menuKey;
	}
	const bool repeat = std::find(fKeysDown.begin(), fKeysDown.end(), key) != fKeysDown.end();
	if (!repeat && fKeysDown.size() < kHeldKeys)
		fKeysDown.push_back(key);
	if (!menus)
		return false;
	const bool menuKey = std::find(fMenuKeys.begin(), fMenuKeys.end(), key) != fMenuKeys.end();
	// A key held since before the menus opened belongs to the press it began (a transport
	// button's, say): its repeats and its release still reach the window's filters, so that
	// press ends when the key goes up.
	if (repeat && !menuKey)
		return false;
	if (!menuKey && fMenuKeys.size() < kHeldKeys)
		fMenuKeys.push_back(key);
	return true;
}

void HostWindow::QueueEmptied()
{
	_Redraw();
	_Present();
	_WakeWaiters(false);
}

void HostWindow::_WakeWaiters(bool all)
{
	std::vector<std::shared_ptr<Waiter>> finished;
	{
		std::lock_guard lock(fInputLock);
		std::erase_if(fWaiters, [&](const std::shared_ptr<Waiter>& waiter) {
			std::lock_guard waiterLock(waiter->lock);
			if (!all && !waiter->reached)
				return false;
			finished.push_back(waiter);
			return true;
		});
	}
	for (auto& waiter : finished) {
		std::lock_guard waiterLock(waiter->lock);
		waiter->result = waiter->reached ? HOST_OK : HOST_BAD_HANDLER;
		waiter->done = true;
		waiter->changed.notify_all();
	}
}

status_t HostWindow::PostInput(const HostMessage& message)
{
	std::unique_lock lock(fInputLock);
	if (fQuitting)
		return HOST_BAD_HANDLER;
	HostPoint where;
	bool pointer = IsPointerEvent(message.what) && message.FindPoint("where", &where) == HOST_OK;
	if (pointer) {
		fPostedWhere = where;
		fPostedButtons = static_cast<uint32>(message.GetInt32("buttons", 0));
	}
	if (message.what == HOST_MOUSE_MOVED && fPendingMove != 0) {
		// The queued move will carry this position.
		for (QueuedMove& move : fQueuedMoves) {
			if (move.token == fPendingMove) {
				move.where = fPostedWhere;
				move.buttons = fPostedButtons;
			}
		}
		return HOST_OK;
	}
	uint64 token = fNextToken++;
	if (message.what == HOST_MOUSE_MOVED) {
		fPendingMove = token;
		fQueuedMoves.push_back({ token, fPostedWhere, fPostedButtons });
	} else {
		fPendingMove = 0; // later moves must come after this event, not merge into an earlier one
	}
	const bool owed = _ReleaseOwed(message);
	lock.unlock();
	// Copied only now: a move merged into a queued one above needs no copy.
	HostMessage copy(message);
	copy.AddInt64(kTokenField, static_cast<int64>(token));
	status_t status = owed ? PostMessageBeyondCapacity(copy) : PostMessage(&copy);
	if (status == HOST_OK && (message.what == HOST_MOUSE_DOWN || message.what == HOST_KEY_DOWN)) {
		std::lock_guard relock(fInputLock);
		if (message.what == HOST_MOUSE_DOWN) {
			fPressQueued = true;
		} else {
			// Bounded: a key's auto-repeat is one entry, and few keys are held at once.
			int32 key = message.GetInt32("raw_char", 0);
			if (std::find(fKeysQueued.begin(), fKeysQueued.end(), key) == fKeysQueued.end()
				&& fKeysQueued.size() < 32)
				fKeysQueued.push_back(key);
		}
	}
	if (status != HOST_OK && message.what == HOST_MOUSE_MOVED) {
		std::lock_guard relock(fInputLock);
		if (fPendingMove == token)
			fPendingMove = 0;
		std::erase_if(fQueuedMoves, [&](const QueuedMove& move) { return move.token == token; });
	}
	return status;
}

bool HostWindow::_ReleaseOwed(const HostMessage& message)
{
	// The release of a press that reached the queue may pass a full queue: losing it would
	// leave the pointer captured or a key held. Moves never do; the newest position is kept
	// for GetMouse and the next event. One release per queued press keeps the queue bounded.
	if (message.what == HOST_MOUSE_UP) {
		bool owed = fPressQueued;
		if (fPostedButtons == 0)
			fPressQueued = false;
		return owed;
	}
	if (message.what == HOST_KEY_UP) {
		auto found = std::find(fKeysQueued.begin(), fKeysQueued.end(), message.GetInt32("raw_char", 0));
		if (found == fKeysQueued.end())
			return false;
		fKeysQueued.erase(found);
		return true;
	}
	return false;
}

status_t HostWindow::PostAndWait(const HostMessage& message, bigtime_t timeout)
{
	if (find_thread(nullptr) == Thread())
		return HOST_WOULD_BLOCK;
	auto waiter = std::make_shared<Waiter>();
	{
		std::lock_guard lock(fInputLock);
		if (fQuitting)
			return HOST_BAD_HANDLER;
		waiter->token = fNextToken++;
		fWaiters.push_back(waiter);
	}
	status_t status = IsInputEvent(message.what)
		? PostInput(message)
		: PostMessage(const_cast<HostMessage*>(&message));
	if (status == HOST_OK) {
		HostMessage sync(kSync);
		sync.AddInt64("token", static_cast<int64>(waiter->token));
		status = PostMessage(&sync);
	}
	if (status != HOST_OK) {
		std::lock_guard lock(fInputLock);
		std::erase(fWaiters, waiter);
		return status;
	}
	// After this point `this` may be deleted; only the waiter is touched.
	std::unique_lock waiterLock(waiter->lock);
	bool done = waiter->changed.wait_for(waiterLock, std::chrono::microseconds(std::max<bigtime_t>(0, timeout)),
		[&] { return waiter->done; });
	return done ? waiter->result : HOST_TIMED_OUT;
}

HostColor HostWindow::PixelAt(int32 x, int32 y)
{
	if (!Lock())
		return HOST_TRANSPARENT_32_BIT;
	HostColor color = HOST_TRANSPARENT_32_BIT;
	const HostBitmap* buffer = fFrameBuffer.get();
	if (x >= 0 && y >= 0 && x < buffer->PixelWidth() && y < buffer->PixelHeight()) {
		const uint8* p = static_cast<const uint8*>(buffer->Bits()) + y * buffer->BytesPerRow() + x * 4;
		color = { p[2], p[1], p[0], 255 };
	}
	Unlock();
	return color;
}

void HostWindow::_PublishState()
{
	HostDisplayServer::Current()->WindowChanged(this, _State());
}
