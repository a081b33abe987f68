/*
 * Implements the fake clock behind one mutex and one condition variable. The mutex guards the
 * time, the sleep and start counts and the failure switch. The condition variable wakes both
 * repeat threads sleeping toward a deadline and a test waiting in WaitForSleeps.
 */
#include "support/FakeTiming.h"

#include <chrono>

bigtime_t
FakeTiming::Now()
{
	std::lock_guard lock(fLock);
	return fNow;
}

void
FakeTiming::SleepUntil(bigtime_t deadline, const std::atomic<bool>& quit)
{
	std::unique_lock lock(fLock);
	fSleeps++;
	// The count rises and waiters are woken before this thread blocks, so a test waiting for this
	// sleep sees it while the sleeper still waits for quit or the deadline.
	fWake.notify_all();
	fWake.wait(lock, [&] { return quit.load() || fNow >= deadline; });
}

thread_id
FakeTiming::StartThread(thread_func function, const char* name, int32 priority, void* data)
{
	{
		std::lock_guard lock(fLock);
		fStarts++;
		// A failed start still counts, so Starts() also counts the attempts that were refused.
		if (fStartsFail)
			return HOST_NO_MEMORY;
	}
	return ButtonTiming::StartThread(function, name, priority, data);
}

void
FakeTiming::Advance(bigtime_t microseconds)
{
	std::lock_guard lock(fLock);
	fNow += microseconds;
	fWake.notify_all();
}

bool
FakeTiming::WaitForSleeps(int count)
{
	std::unique_lock lock(fLock);
	return fWake.wait_for(lock, std::chrono::seconds(5), [&] { return fSleeps >= count; });
}

int
FakeTiming::Sleeps()
{
	std::lock_guard lock(fLock);
	return fSleeps;
}

void
FakeTiming::SetStartsFail(bool fail)
{
	std::lock_guard lock(fLock);
	fStartsFail = fail;
}

int
FakeTiming::Starts()
{
	std::lock_guard lock(fLock);
	return fStarts;
}

bool
NoRepeatThreadRuns()
{
	// 500 polls 10 ms apart give the five-second limit.
	for (int i = 0; i < 500; i++) {
		if (find_thread("ButtonRepeatingThread") < 0)
			return true;
		snooze(10000);
	}
	return false;
}
