// A window: a looper with its own thread (started by the first Show) whose lock is the lock of
// everything in it. Its views draw into the window's frame buffer on that thread; invalidated
// areas are coalesced and redrawn once the queue is empty, and the changed area is then handed
// to the display back end (desktop or headless). Input arrives as messages posted by the back
// end (or by tests through PostInput) and is dispatched here: pointer events to the view under
// the pointer or to the view holding it, keys through the common filters, then shortcuts, then
// the focus view.
//
// Threads: the window's thread runs every hook; other threads lock the window first. The
// display thread never takes the window's lock: frames go out through the back end's own
// buffer, input comes in as messages.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/app/HostLooper.h"
#include "host/app/HostMessage.h"
#include "host/app/HostMessenger.h"
#include "host/interface/HostDisplayServer.h"
#include "host/interface/HostRegion.h"

class HostMenuBar;
class HostMenuTracker;
class HostView;

class HostWindow : public HostLooper {
public:
	HostWindow(HostRect frame, const char* title, host_window_look look, host_window_feel feel,
		uint32 flags, uint32 workspace = HOST_CURRENT_WORKSPACE);
	// Detaches and deletes the views, and leaves the application's and the display's lists.
	~HostWindow() override;

	// Posted by the display back end when none of the application's windows has kept the
	// focus (the user went to another application): open menus close.
	static constexpr uint32 kApplicationDeactivated = '_APD';

	// Looper behaviour.
	void Quit() override;
	bool QuitRequested() override;
	void MessageReceived(HostMessage* message) override;
	void DispatchMessage(HostMessage* message, HostHandler* target) override;

	// Appearance and place.
	void Show();
	void Hide();
	bool IsHidden() const { return fHidden; }
	void SetTitle(const char* title);
	const char* Title() const { return fTitle.c_str(); }
	host_window_look Look() const { return fLook; }
	host_window_feel Feel() const { return fFeel; }
	uint32 Flags() const { return fFlags; }
	// (0, 0, width, height): the window's own coordinates.
	HostRect Bounds() const;
	// Where the window's content lies on the screen.
	HostRect Frame() const { return fFrame; }
	void MoveTo(HostPoint where);
	void MoveTo(float x, float y) { MoveTo(HostPoint(x, y)); }
	void MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh) { ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh); }
	void CenterOnScreen();
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate; }
	bool IsActive() const { return fActive; }
	void Activate(bool active = true);

	// Views.
	void AddChild(HostView* child, HostView* before = nullptr);
	bool RemoveChild(HostView* child);
	int32 CountChildren() const;
	HostView* ChildAt(int32 index) const;
	HostView* FindView(const char* name) const;
	HostView* FindView(HostPoint where) const;
	HostView* CurrentFocus() const { return fFocus; }

	// The menu bar whose items' shortcuts work while menus are closed: the first bar added to
	// the window, unless set otherwise (null for none).
	HostMenuBar* KeyMenuBar() const { return fKeyMenuBar; }
	void SetKeyMenuBar(HostMenuBar* bar);

	// Keyboard shortcuts: the key with the command modifier (plus `modifiers`) sends a copy of
	// the message to the target (the window when null). The window owns the message; the
	// target is held as a messenger, so a target deleted meanwhile is simply not reached.
	// Shortcuts of the key menu bar's items are looked at first.
	void AddShortcut(uint32 key, uint32 modifiers, HostMessage* message, HostHandler* target = nullptr);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers) const;

	// Hooks.
	virtual void WindowActivated(bool active);
	virtual void FrameMoved(HostPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	// Each time the key menu bar's menus open (before they show, and before a shortcut of its
	// items is looked at), and when they have closed again.
	virtual void MenusBeginning();
	virtual void MenusEnded();

	// Redraws what is invalid now instead of when the queue empties (lock held).
	void UpdateIfNeeded();

	// Input from back ends and tests: posts the event, keeping the pointer state that GetMouse
	// reports current and coalescing pointer moves, so a drag never queues more than one move.
	status_t PostInput(const HostMessage& message);
	// Posts the message (input or not) and waits until the window has handled it and redrawn.
	status_t PostAndWait(const HostMessage& message, bigtime_t timeout = 5000000);

	// The frame buffer (HOST_RGB32, the window's bounds); lock the window to read it.
	const HostBitmap* FrameBuffer() const { return fFrameBuffer.get(); }
	// The colour of a pixel of the last drawn frame (locks the window itself).
	HostColor PixelAt(int32 x, int32 y);
	// Writes the last drawn frame as a PNG file (locks the window itself).
	status_t WriteSnapshot(const char* path);
	// How many frames the window has handed to the display, and the area of the last one.
	uint64 PresentedFrames() const { return fPresentedFrames; }
	HostRect LastPresentedArea() const { return fLastPresented; }
	// Redraw requests not yet served by the window's thread (0 or 1).
	int32 PendingRedraws() const;

protected:
	void QueueEmptied() override;
	bool IsPrivateMessage(const HostMessage& message) override;

private:
	friend class HostView;

	// Whether the open menus take a key event past the window's filters.
	bool _MenusTakeKey(const HostMessage& message);
	friend class HostMenuBar;
	friend class HostMenuTracker;

	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		std::unique_ptr<HostMessage> message;
		HostMessenger target;
		bool toWindow;
	};
	struct Waiter;

	void _Invalidate(const host_clipping_rect& area);
	// Moves the pixels of the area by (dx, dy) within it, with what is still to be redrawn there,
	// and marks what came into view for redrawing.
	void _ScrollArea(const host_clipping_rect& area, int32 dx, int32 dy);
	void _WakeForRedraw();
	void _NoteDirectDrawing(HostView* view);
	void _ForgetView(HostView* view);
	void _SetFocus(HostView* view);
	void _Redraw();
	void _Present();
	void _ResizeBuffer();
	void _HandleMouse(HostMessage* message);
	void _HandleKey(HostMessage* message);
	bool _HandleShortcut(HostMessage* message);
	bool _HandleMenuShortcut(HostMessage* message);
	// The tracker of this window's open menus (made on first use).
	HostMenuTracker* _MenuTracker();
	HostWindowState _State() const;
	void _HandleWheel(HostMessage* message);
	void _SetActive(bool active);
	status_t _SetMouseEventMask(HostView* view, uint32 mask, uint32 options);
	// The release of the held buttons: the mask ends, a deactivation it held back happens.
	void _EndMouseMask();
	// The pressed view, and a view that asked for the pointer, let it go (menus take it).
	void _ReleasePointer();
	bool _NewerMoveQueued(uint64 token);
	// Whether a release must reach the queue even when it is full (its press is queued).
	bool _ReleaseOwed(const HostMessage& message);
	void _WakeWaiters(bool all);
	void _StartPulse();
	void _PublishState();

	std::string fTitle;
	HostRect fFrame;
	host_window_look fLook;
	host_window_feel fFeel;
	uint32 fFlags;
	bool fHidden { true };
	bool fShownOnce { false };
	bool fActive { false };
	float fMinWidth { 0 };
	float fMaxWidth { 32767 };
	float fMinHeight { 0 };
	float fMaxHeight { 32767 };
	bigtime_t fPulseRate { 500000 };

	std::unique_ptr<HostView> fTopView;
	std::unique_ptr<HostBitmap> fFrameBuffer;
	HostRegion fDirty;     // to redraw
	HostRegion fChanged;   // drawn, not yet handed to the display
	std::vector<HostView*> fDirectViews;
	uint64 fPresentedFrames { 0 };
	HostRect fLastPresented;

	HostView* fFocus { nullptr };
	HostView* fMouseView { nullptr };   // under the pointer at the last move
	// A mouse press: the view pressed hears the release wherever it happens. Until then the
	// view that asked with SetMouseEventMask gets every pointer event (HOST_POINTER_EVENTS) or
	// the keys too (HOST_KEYBOARD_EVENTS), with the mask's options.
	HostView* fPressedView { nullptr };
	HostView* fMaskView { nullptr };
	uint32 fMaskEvents { 0 };
	uint32 fMaskOptions { 0 };
	bool fButtonsHeld { false };
	bool fDeactivationHeld { false }; // deactivation waiting for the release (lock window focus)
	HostPoint fHandledWhere;
	uint32 fHandledButtons { 0 };
	std::vector<Shortcut> fShortcuts;
	HostMenuBar* fKeyMenuBar { nullptr };
	std::unique_ptr<HostMenuTracker> fMenuTracker;

	// Shared with posting threads (guarded by fInputLock).
	mutable std::mutex fInputLock;
	std::condition_variable fInputChanged;
	HostPoint fPostedWhere;
	uint32 fPostedButtons { 0 };
	uint64 fPendingMove { 0 };      // token of the queued move that later moves update, or 0
	struct QueuedMove {
		uint64 token;
		HostPoint where;
		uint32 buttons;
	};
	std::vector<QueuedMove> fQueuedMoves; // newest position of each queued move
	bool fPressQueued { false };        // a mouse-down is queued whose release is owed
	std::vector<int32> fKeysQueued;     // keys whose key-down is queued and key-up owed
	// Window thread only: the keys down as dispatch has seen them, and those of them whose
	// press the open menus took (at most kHeldKeys each).
	std::vector<int32> fKeysDown;
	std::vector<int32> fMenuKeys;
	static constexpr size_t kHeldKeys { 32 };
	uint64 fNextToken { 1 };
	bool fRedrawPosted { false };
	std::vector<std::shared_ptr<Waiter>> fWaiters;
	std::thread fPulseThread;
	bool fPulseStop { false };
	bool fPulsePending { false };
	std::condition_variable fPulseWake;
	bool fQuitting { false };
};
