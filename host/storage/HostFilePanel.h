// The open-file panel. Its result is always the panel's message (HOST_REFS_RECEIVED unless
// set) with the chosen files in "refs", sent to the target (the application when none).
//
// On the desktop back end it shows the desktop's own file chooser through the XDG desktop
// portal (see HostPortalFileChooser), filtered to MIDI and karaoke files with an "All files"
// choice. Where no portal answers within a few seconds, or it answers nonsense, and on the
// headless back end, it shows the platform's own panel (HostFilePanelWindow) instead.
//
// Threads: call from one thread at a time (the owner's). The own panel runs in its own window;
// Window() may be locked like any window. A portal request runs on a thread of its own; while
// one is open, Show() does not start another. The destructor closes the own panel and waits
// for a portal request to end (a portal request that the user leaves open is closed first).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/app/HostMessage.h"
#include "host/app/HostMessenger.h"
#include "host/support/HostEntryRef.h"

class HostFilePanelWindow;
class HostPortalFileChooser;
class HostRefFilter;

enum host_file_panel_mode {
	HOST_OPEN_PANEL = 0,
	HOST_SAVE_PANEL = 1,
};

class HostFilePanel {
public:
	// Which chooser Show() uses; kAutomatic takes the portal only with a desktop display loop.
	enum class Chooser { kAutomatic, kDesktopPortal, kOwnPanel };

	// The message is copied (null: HOST_REFS_RECEIVED); the filter is not owned. `nodeFlavors`
	// 0 means files. Only HOST_OPEN_PANEL is supported.
	explicit HostFilePanel(host_file_panel_mode mode = HOST_OPEN_PANEL,
		const HostMessenger* target = nullptr, const HostEntryRef* directory = nullptr,
		uint32 nodeFlavors = 0, bool allowMultipleSelection = true,
		const HostMessage* message = nullptr, HostRefFilter* filter = nullptr, bool modal = false,
		bool hideWhenDone = true);
	virtual ~HostFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;

	void SetTarget(HostMessenger target);
	void SetMessage(const HostMessage* message);
	void SetPanelDirectory(const char* path);
	void SetPanelDirectory(const HostEntryRef* ref);
	void SetHideWhenDone(bool hide);
	host_file_panel_mode PanelMode() const { return fMode; }

	// The own panel's window (created on first use; never null).
	HostFilePanelWindow* Window();

	static void SetChooser(Chooser chooser);
	static Chooser CurrentChooser();
	// How long a portal may take to accept the request before the own panel shows instead.
	static constexpr int32 kPortalTimeoutMs = 3000;

private:
	// What the own panel is set up with; a portal request takes a copy when it starts, so that
	// its fallback never reads what the owner may be changing.
	struct Settings {
		HostMessenger target;
		HostMessage message;
		std::string directory;
		HostRefFilter* filter;
		bool multiple;
		bool hideWhenDone;
	};

	Settings CurrentSettings() const;
	bool UsePortal() const;
	void ShowOwnPanel(const Settings& settings);
	void StartPortal();
	void JoinPortal();
	// The own panel's window, made (and set up) when there is none, and its messenger.
	HostFilePanelWindow* OwnWindow(const Settings& settings, HostMessenger* messenger);
	// The own panel's window, locked, or null when it is gone.
	HostFilePanelWindow* LockOwnWindow() const;
	// Applies the settings to the own panel's window (its lock held).
	static void Configure(HostFilePanelWindow* window, const Settings& settings);

	host_file_panel_mode fMode;
	HostMessenger fTarget;
	HostMessage fMessage;
	std::string fDirectory;
	HostRefFilter* fFilter;
	bool fMultiple;
	bool fHideWhenDone;

	// The portal thread's fallback may replace the window: these are used under fPortalLock.
	bool fShownOnce { false };
	HostFilePanelWindow* fWindow { nullptr };
	HostMessenger fWindowMessenger;

	// Guards fPortal, fShownOnce, fWindow and fWindowMessenger. Never held while a window is
	// being locked.
	mutable std::mutex fPortalLock;
	std::unique_ptr<HostPortalFileChooser> fPortal;
	std::thread fPortalThread;
};
