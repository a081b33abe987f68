/*
 * Gate releases every waiter, even later ones, once opened; Eventually polls a condition until it
 * holds.
 */
#include "support/ThreadTestSupport.h"

#include "host/kernel/HostKernel.h"

namespace thread_test {

void Gate::Open()
{
	std::lock_guard lock(fLock);
	fOpen = true;
	fChanged.notify_all();
}

void Gate::Wait()
{
	std::unique_lock lock(fLock);
	fChanged.wait(lock, [&] { return fOpen; });
}

bool Eventually(const std::function<bool()>& done)
{
	for (int i = 0; i < 10000; i++) {
		if (done())
			return true;
		snooze(1000);
	}
	// One last check after the final sleep.
	return done();
}

} // namespace thread_test
