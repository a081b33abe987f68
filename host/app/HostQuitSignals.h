// SIGINT (Ctrl+C in a terminal) and SIGTERM (kill, a desktop session ending) as quit requests:
// each one posts HOST_QUIT_REQUESTED to a target, so the program quits the way its own "Quit"
// does and exits normally. A second signal while the first is still being handled ends the
// process at once with 128 + the signal's number, for a program that no longer answers.
//
// Threads: the constructor blocks both signals in the calling thread, and so in every thread
// started after it (audio, display, loopers), then starts one thread that waits for them with
// sigwait; no signal handler runs anywhere. Construct it first thing in main, before any other
// thread exists. The destructor ends that thread and unblocks the signals.
#pragma once

#include <csignal>
#include <mutex>
#include <thread>

#include "host/app/HostMessenger.h"

class HostQuitSignals {
public:
	HostQuitSignals();
	~HostQuitSignals();
	HostQuitSignals(const HostQuitSignals&) = delete;
	HostQuitSignals& operator=(const HostQuitSignals&) = delete;

	// Where quit requests go from now on; a signal that came before any target is delivered
	// here at once.
	void SetTarget(const HostMessenger& target);

private:
	void _Wait();

	sigset_t fSignals {};
	sigset_t fPrevious {};
	std::mutex fLock;  // guards what follows
	HostMessenger fTarget;
	int fReceived { 0 };
	bool fStopping { false };
	std::thread fThread;
};
