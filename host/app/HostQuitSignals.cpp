/*
 * Turns SIGINT and SIGTERM into quit messages from one thread that waits in sigwait. fLock keeps
 * the target, the signal count and the stop flag consistent between SetTarget, that thread and the
 * destructor.
 */
#include "host/app/HostQuitSignals.h"

#include <pthread.h>
#include <cstdlib>

#include "host/app/HostAppDefs.h"

HostQuitSignals::HostQuitSignals()
{
	sigemptyset(&fSignals);
	sigaddset(&fSignals, SIGINT);
	sigaddset(&fSignals, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &fSignals, &fPrevious);
	fThread = std::thread([this] { _Wait(); });
}

HostQuitSignals::~HostQuitSignals()
{
	{
		std::lock_guard lock(fLock);
		fStopping = true;
	}
	// The waiting thread takes this one itself and sees that it is to end.
	pthread_kill(fThread.native_handle(), SIGTERM);
	fThread.join();
	pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
}

void
HostQuitSignals::SetTarget(const HostMessenger& target)
{
	std::lock_guard lock(fLock);
	fTarget = target;
	if (fReceived > 0)
		fTarget.SendMessage(HOST_QUIT_REQUESTED);
}

void
HostQuitSignals::_Wait()
{
	for (;;) {
		int signal = 0;
		if (sigwait(&fSignals, &signal) != 0)
			continue;
		std::lock_guard lock(fLock);
		if (fStopping)
			return;
		// Only the first signal is passed on as a quit request; a second SIGINT exits at once with
		// 128 + 2 = 130.
		if (++fReceived > 1)
			std::_Exit(128 + signal);
		if (fTarget.IsValid())
			fTarget.SendMessage(HOST_QUIT_REQUESTED);
	}
}
