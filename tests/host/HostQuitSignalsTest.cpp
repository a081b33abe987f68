// SIGINT and SIGTERM become quit requests for the target, also one that arrives before the
// target is known. (The process must have no other thread when the object is made, so these
// tests make their own loopers only afterwards.)

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

#include "host/app/HostAppDefs.h"
#include "host/app/HostLooper.h"
#include "host/app/HostQuitSignals.h"
#include "host/kernel/HostKernel.h"

namespace {

class CountingLooper : public HostLooper {
public:
	explicit CountingLooper(std::atomic<int>* quits) : HostLooper("target"), fQuits(quits) {}
	void MessageReceived(HostMessage* message) override
	{
		if (message->what == HOST_QUIT_REQUESTED)
			(*fQuits)++;
		HostLooper::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		(*fQuits)++;
		return false;  // counted, and kept running for the next signal
	}

private:
	std::atomic<int>* fQuits;
};

bool WaitFor(const std::atomic<int>& value, int expected)
{
	for (int waited = 0; waited < 500 && value.load() != expected; waited++)
		snooze(10000);
	return value.load() == expected;
}

TEST(HostQuitSignals, EachSignalPostsAQuitRequestAndTheFirstWaitsForATarget)
{
	for (int signal : { SIGINT, SIGTERM }) {
		SCOPED_TRACE(signal);
		HostQuitSignals signals;
		ASSERT_EQ(kill(getpid(), signal), 0);  // the process lives on: nothing is delivered yet
		snooze(50000);

		std::atomic<int> quits { 0 };
		auto* looper = new CountingLooper(&quits);
		looper->Run();
		signals.SetTarget(HostMessenger(looper));
		EXPECT_TRUE(WaitFor(quits, 1));
		looper->Quit();
	}
	// Once the object is gone, the signals are no longer blocked in this thread.
	sigset_t mask;
	pthread_sigmask(SIG_BLOCK, nullptr, &mask);
	EXPECT_FALSE(sigismember(&mask, SIGINT));
	EXPECT_FALSE(sigismember(&mask, SIGTERM));
}

}  // namespace
