// The process's application object: a looper whose Run() is called on the main thread.
//
// Threads: Run() starts the application's own looper thread, where every hook below runs, and
// meanwhile runs the installed display loop (if any) on the calling thread; it returns after
// the application's thread has ended. The window list is guarded by its own mutex, because
// windows add and remove themselves from their own threads.
//
// Messages the application's loop maps to hooks: HOST_READY_TO_RUN (posted by Run() behind any
// message queued earlier, so documents handed over at start-up arrive first) to ReadyToRun,
// '_RRC' to RefsReceived, '_ABR' to AboutRequested, '_PUL' to Pulse, '_QRQ' to the quit
// sequence: QuitRequested(); if it agrees, each window is locked and asked in turn (a window
// whose QuitRequested agrees is quit; one that refuses stops the sequence and the application
// stays); then the application quits. Windows still open when the loop ends are quit.
//
// The application object is not deleted when it quits: it belongs to whoever made it.
//
// Start-up from the desktop: Run(argc, argv) reads the process's arguments. "--help" and
// "--version" print the texts given to SetCommandLineTexts and exit the process with 0; an
// unknown option prints one line to standard error and exits with 2. The file arguments that
// exist become one HOST_REFS_RECEIVED message with "refs" (in the order given) and
// "ShelverViewToken", a messenger of a folder service for the first file's folder (see
// HostFolderService), queued before ReadyToRun, as a file manager hands over documents; the
// service runs until the application's loop ends. Without file arguments no message is sent.
//
// Every HOST_REFS_RECEIVED the application handles also records its documents in the roster's
// recent documents (see HostRoster), just before RefsReceived runs.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostLooper.h"
#include "host/app/HostMessenger.h"

// The desktop back end's event loop, run on the main thread while the application runs.
class HostDisplayLoop {
public:
	virtual ~HostDisplayLoop() = default;
	// Runs until `applicationGone` returns true; checks it at least after every Wake().
	virtual void RunUntilQuit(std::function<bool()> applicationGone) = 0;
	// May be called from any thread.
	virtual void Wake() = 0;
};

class HostApplication : public HostLooper {
public:
	// `signature` is a MIME type "application/..."; anything else makes InitCheck fail.
	// Only one application may exist at a time; a second one fails InitCheck with
	// HOST_NOT_ALLOWED and does not replace host_app.
	explicit HostApplication(const char* signature, status_t* error = nullptr);
	~HostApplication() override;

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const { return fSignature.c_str(); }

	// Runs the application until it quits; returns its thread's id, or a negative status when
	// it could not run.
	thread_id Run() override;
	// Start-up from the process's arguments (see above), then Run().
	thread_id Run(int argc, const char* const* argv);
	// The texts "--help" and "--version" print; the defaults name the signature.
	void SetCommandLineTexts(std::string help, std::string version);
	// The folder service of the documents given at start-up (invalid without one).
	HostMessenger FolderService() const { return fFolderService; }
	// From another thread, Quit() asks the running loop to quit and returns at once (Run()
	// returns once the loop and its windows are gone); on the application's thread it ends the
	// loop after the current message.
	void Quit() override;
	bool IsLaunching() const { return !fReadyToRunCalled; }

	virtual void ReadyToRun();
	virtual void RefsReceived(HostMessage* message);
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void AboutRequested();
	virtual void Pulse();
	bool QuitRequested() override;
	void MessageReceived(HostMessage* message) override;
	void DispatchMessage(HostMessage* message, HostHandler* target) override;

	// Windows register themselves here (from any thread).
	void AddWindow(HostLooper* window);
	void RemoveWindow(HostLooper* window);
	int32 CountWindows() const;
	// The window's pointer as of now; use it only under that window's lock.
	HostLooper* WindowAt(int32 index) const;
	// The window whose thread is `thread`, or null. The threads are compared under the window
	// list's lock, so a window that is deleting itself is never read after it has left the list.
	// The pointer is safe to use from that window's own thread, else only under its lock.
	HostLooper* WindowOfThread(thread_id thread) const;

	static void SetDisplayLoop(HostDisplayLoop* loop);
	static HostDisplayLoop* DisplayLoop();

protected:
	void LoopFinished() override;

private:
	// Asks each window to quit; false when one refuses.
	bool QuitWindows(bool ask);
	// Queues the start-up documents; false when the process is to exit with *exitCode.
	bool TakeArguments(int argc, const char* const* argv, int* exitCode);
	void PostStartupDocuments(const std::vector<std::string>& files);
	void RecordRecentDocuments(const HostMessage* message);

	struct WindowEntry {
		HostLooper* window;
		HostMessenger messenger;
	};

	status_t fInitStatus { HOST_OK };
	std::string fSignature;
	std::atomic<bool> fReadyToRunCalled { false };
	std::atomic<bool> fFinished { false };
	mutable std::mutex fWindowsLock;
	std::vector<WindowEntry> fWindows;
	std::string fHelpText;
	std::string fVersionText;
	HostMessenger fFolderService;
};

// The process's application, or null.
extern HostApplication* host_app;
