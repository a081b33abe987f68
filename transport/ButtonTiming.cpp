/*
 * Default clock and threads on the host kernel: sleeps wait on a condition variable that Interrupt
 * wakes, and StartThread spawns then resumes.
 */
#include "transport/ButtonTiming.h"

#include <chrono>

ButtonTiming::~ButtonTiming() = default;

bigtime_t
ButtonTiming::Now()
{
	return system_time();
}

void
ButtonTiming::SleepUntil(bigtime_t deadline, const std::atomic<bool>& quit)
{
	std::unique_lock lock(fLock);
	while (!quit.load(std::memory_order_acquire)) {
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			return;
		// Any wakeup, spurious or from Interrupt, loops back to recheck quit and the time left.
		fWake.wait_for(lock, std::chrono::microseconds(left));
	}
}

void
ButtonTiming::Interrupt()
{
	std::lock_guard lock(fLock);
	fWake.notify_all();
}

thread_id
ButtonTiming::StartThread(thread_func function, const char* name, int32 priority, void* data)
{
	thread_id thread = spawn_thread(function, name, priority, data);
	// A zero id becomes HOST_ERROR, so a failed spawn is reported negative.
	if (thread <= 0)
		return thread < 0 ? thread : HOST_ERROR;
	status_t status = resume_thread(thread);
	return status == HOST_OK ? thread : status;
}
