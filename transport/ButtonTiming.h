// Time, sleep and thread start as the transport buttons use them: the press's repeat thread
// sleeps here, and the play button reads the time of its blink here. The base class is the
// host kernel's clock and threads; tests substitute a clock they advance by hand, so repeat
// timings are checked without real sleeps.
//
// Threads: any. A sleep ends at its deadline, or early once its quit flag is set and Interrupt
// is called; one timing object may serve several sleepers at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "host/kernel/HostKernel.h"

class ButtonTiming {
public:
	ButtonTiming() = default;
	virtual ~ButtonTiming();

	ButtonTiming(const ButtonTiming&) = delete;
	ButtonTiming& operator=(const ButtonTiming&) = delete;

	// Microseconds, as system_time().
	virtual bigtime_t Now();
	// Returns at `deadline` (in Now's time), or as soon as `quit` is seen set.
	virtual void SleepUntil(bigtime_t deadline, const std::atomic<bool>& quit);
	// Wakes every sleeper so it looks at its quit flag again; call after setting the flag.
	virtual void Interrupt();
	// spawn_thread and resume_thread: a thread id, or a negative status when it did not start.
	virtual thread_id StartThread(thread_func function, const char* name, int32 priority, void* data);

protected:
	std::mutex fLock;
	std::condition_variable fWake;
};
