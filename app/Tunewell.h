// The application object: it makes the one player window, turns each request to open documents
// into loading and playing the first of them there, remembers for the window which file
// manager's window the document came from, shows the About box and agrees to quit.
//
// Threads: every hook runs on the application's thread. The window is a looper of its own,
// destroyed by the platform when it quits, never here; the application reaches it only through
// its lock, so a window that has closed is never touched.
#pragma once

#include <string>

#include "host/app/HostApplication.h"
#include "host/app/HostMessenger.h"

class TunewellWindow;

class Tunewell : public HostApplication {
public:
	static constexpr const char* kSignature = "application/x-vnd.qz.tunewell";
	static constexpr const char* kName = "Tunewell";

	Tunewell();
	~Tunewell() override;

	void MessageReceived(HostMessage* message) override;
	bool QuitRequested() override;
	void ReadyToRun() override;
	// Plays the first document of the message's "refs"; the others are ignored.
	void RefsReceived(HostMessage* message) override;
	void AboutRequested() override;

	// The player window (null until the first of ReadyToRun and RefsReceived made it); use
	// it only under its lock.
	TunewellWindow* Window() const { return fWindow; }

	// The About box's text: the program's name alone on the first line, then what it is, its
	// version, the sound bank named `bankName`, and the licences of the banks it plays through.
	static std::string AboutText(const char* bankName);

private:
	void _MakeWindow();

	TunewellWindow* fWindow { nullptr };
	HostMessenger fWindowMessenger;
};
