// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/app/HostAppDefs.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostLooper.h"
#include "host/app/HostMessageFilter.h"
#include "host/app/HostMessenger.h"
#include "support/ThreadTestSupport.h"

namespace {

using thread_test::Eventually;
using thread_test::Gate;

// Records what it receives; 'wait' blocks the looper until `release` opens.
class RecordingLooper : public HostLooper {
public:
	// fDeleted, when given, is set by the destructor so a test can see that the looper deleted
	// itself.
	RecordingLooper(std::atomic<bool>* deleted = nullptr) : HostLooper("recorder"), fDeleted(deleted) {}
	~RecordingLooper() override
	{
		if (fDeleted != nullptr)
			fDeleted->store(true);
	}

	void MessageReceived(HostMessage* message) override
	{
		{
			std::lock_guard lock(fLogLock);
			fLog.push_back(message->what);
			// The flag is ANDed on each dispatch, so one dispatch without the lock leaves it false
			// for good.
			fLockedWhileDispatching = fLockedWhileDispatching && IsLocked();
		}
		// A 'wait' message signals entered and then blocks the looper's thread, with its lock
		// held, until the test opens release.
		if (message->what == 'wait') {
			entered.Open();
			release.Wait();
			// With the quit flag set, the handler calls Quit from inside dispatch, while the
			// looper is still locked.
			if (message->GetBool("quit", false))
				Quit();
		}
		if (message->what == 'quit')
			Quit();
	}

	std::vector<uint32> Log()
	{
		std::lock_guard lock(fLogLock);
		return fLog;
	}

	Gate entered;
	Gate release;
	bool fLockedWhileDispatching { true };

private:
	std::mutex fLogLock;
	std::vector<uint32> fLog;
	std::atomic<bool>* fDeleted;
};


} // namespace

TEST(HostLooper, LockIsRecursiveForItsHolder)
{
	// The looper is never run; this thread takes the lock twice and it is counted as two.
	auto* looper = new HostLooper("plain");
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 2);
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

	status_t other = HOST_OK;
	// Another thread cannot take a lock held here, so its timed lock fails with HOST_TIMED_OUT.
	std::thread([&] { other = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(other, HOST_TIMED_OUT);

	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	// Each Unlock drops one count; only the second frees the lock, after which a zero timeout
	// succeeds from another thread.
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	std::thread([&] {
		other = looper->LockWithTimeout(0);
		looper->Unlock();
	}).join();
	EXPECT_EQ(other, HOST_OK);

	looper->Lock();
	looper->Quit(); // never ran: deleted at once
}

TEST(HostLooper, LockSerialisesContendingThreads)
{
	auto* looper = new HostLooper("contended");
	// Each increment is a separate read and write, so without mutual exclusion updates could be
	// lost; 4 threads of 2000 rounds must give 8000.
	long counter = 0; // guarded by the looper's lock only
	constexpr int kThreads = 4, kRounds = 2000;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < kRounds; i++) {
				ASSERT_TRUE(looper->Lock());
				long seen = counter;
				counter = seen + 1;
				looper->Unlock();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(counter, long(kThreads) * kRounds);
	looper->Lock();
	looper->Quit();
}

TEST(HostLooper, QuitReleasesEveryWaiterWithAFailure)
{
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper(&deleted);
	looper->Run();
	HostMessage block('wait');
	block.AddBool("quit", true);
	// The 'wait' message carries quit = true, so once released the handler quits while it still
	// holds the lock.
	looper->PostMessage(&block);
	looper->entered.Wait(); // the looper's thread now holds the lock

	constexpr int kWaiters = 5;
	std::atomic<int> started { 0 };
	std::vector<status_t> results(kWaiters, HOST_OK);
	std::vector<std::thread> waiters;
	for (int i = 0; i < kWaiters; i++) {
		waiters.emplace_back([&, i] {
			started++;
			results[i] = looper->LockWithTimeout(HOST_INFINITE_TIMEOUT);
		});
	}
	// started only shows the threads have begun; the pause after it gives them time to block
	// inside LockWithTimeout.
	ASSERT_TRUE(Eventually([&] { return started == kWaiters; }));
	snooze(20000); // let them block in the lock

	// The handler quits while it still holds the lock: every waiter wakes and fails, and the
	// looper deletes itself only after the last of them has left.
	looper->release.Open();
	for (std::thread& waiter : waiters)
		waiter.join();
	// Every waiter gets HOST_BAD_VALUE instead of the lock.
	for (status_t result : results)
		EXPECT_EQ(result, HOST_BAD_VALUE);
	EXPECT_TRUE(Eventually([&] { return deleted.load(); }));
}

TEST(HostLooper, QuitFromAnotherThreadWaitsForTheCurrentMessage)
{
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper(&deleted);
	looper->Run();
	// 'late' stays queued behind the blocked 'wait'.
	looper->PostMessage('wait');
	looper->PostMessage('late');
	looper->entered.Wait();
	std::atomic<bool> quitReturned { false };
	// Quit from this other thread must not return while the handler is still inside 'wait'.
	std::thread quitter([&] {
		looper->Quit();
		quitReturned = true;
	});
	snooze(20000);
	EXPECT_FALSE(quitReturned.load());
	looper->release.Open();
	quitter.join();
	EXPECT_TRUE(deleted.load()); // deleted by the time Quit returns
}

TEST(HostLooper, LockingAHandlersLooperIsSafeWhileTheLooperGoes)
{
	// A handler that is not the looper's outlives it; another thread keeps locking through it.
	for (int round = 0; round < 10; round++) {
		// Ten rounds give the race between the locker thread and Quit several chances to fall at
		// different points.
		auto* looper = new HostLooper("going");
		HostHandler handler("stays");
		looper->AddHandler(&handler);
		looper->Run();
		std::atomic<bool> stop { false };
		std::atomic<int> locked { 0 };
		std::thread locker([&] {
			while (!stop) {
				// LockLooper goes through the handler, which lives on this stack and so survives
				// the looper being quit and deleted.
				if (handler.LockLooper()) {
					locked++;
					handler.UnlockLooper();
				}
			}
		});
		ASSERT_TRUE(Eventually([&] { return locked > 0; }));
		looper->Quit();
		snooze(2000);
		stop = true;
		locker.join();
		// Once the looper is gone the handler has no looper and LockLooper fails.
		EXPECT_EQ(handler.Looper(), nullptr);
		EXPECT_FALSE(handler.LockLooper());
	}
}

TEST(HostLooper, LockFailsOnceQuittingEvenWithoutWaiting)
{
	std::atomic<bool> deleted { false };
	auto* looper = new RecordingLooper(&deleted);
	looper->Run();
	looper->PostMessage('wait');
	looper->entered.Wait();
	// The handler quits on its own thread; afterwards other threads cannot lock.
	HostMessenger messenger(looper);
	// The messenger was made while the looper was alive; 'quit' is queued while the handler blocks
	// in 'wait', so it is the next message once release opens.
	looper->PostMessage('quit');
	looper->release.Open();
	ASSERT_TRUE(Eventually([&] { return deleted.load(); }));
	// After deletion the messenger reports no valid target and cannot lock it.
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(messenger.LockTarget());
}

namespace {

// Logs its name under the shared mutex each time it runs and skips a message whose what equals
// fSkip; the second constructor also limits the filter to one command.
class OrderFilter : public HostMessageFilter {
public:
	OrderFilter(std::vector<std::string>* log, std::mutex* lock, std::string name,
		uint32 skipCommand)
		:
		HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE),
		fLog(log), fLock(lock), fName(std::move(name)), fSkip(skipCommand)
	{
	}
	OrderFilter(std::vector<std::string>* log, std::mutex* lock, std::string name,
		uint32 skipCommand, uint32 command)
		:
		HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE, command),
		fLog(log), fLock(lock), fName(std::move(name)), fSkip(skipCommand)
	{
	}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		std::lock_guard lock(*fLock);
		fLog->push_back(fName);
		return message->what == fSkip ? HOST_SKIP_MESSAGE : HOST_DISPATCH_MESSAGE;
	}

private:
	std::vector<std::string>* fLog;
	std::mutex* fLock;
	std::string fName;
	uint32 fSkip;
};

// Logs each dispatched message as handler: or unlocked: followed by the decimal low byte of its
// what, and records in QueueEmptied whether the lock was held; fDeleted must be non-null, as the
// destructor stores through it.
class LoggingLooper : public HostLooper {
public:
	LoggingLooper(std::vector<std::string>* log, std::mutex* lock, std::atomic<bool>* deleted)
		: HostLooper("filtered"), fLog(log), fLock(lock), fDeleted(deleted) {}
	~LoggingLooper() override { fDeleted->store(true); }
	void MessageReceived(HostMessage* message) override
	{
		std::lock_guard lock(*fLock);
		fLog->push_back((IsLocked() ? "handler:" : "unlocked:") + std::to_string(message->what & 0xff));
	}
	void QueueEmptied() override
	{
		std::lock_guard lock(*fLock);
		fEmptiedWithLock = fEmptiedWithLock && IsLocked();
		fEmptied++;
	}
	bool fEmptiedWithLock { true };
	int fEmptied { 0 };

private:
	std::vector<std::string>* fLog;
	std::mutex* fLock;
	std::atomic<bool>* fDeleted;
};

} // namespace

TEST(HostLooper, CommonFiltersRunInOrderAndCanSkip)
{
	std::vector<std::string> log;
	std::mutex lock;
	std::atomic<bool> deleted { false };
	auto* looper = new LoggingLooper(&log, &lock, &deleted);
	// Filter "first" sees everything; "second" drops '...2'; "keys" only sees '...3'.
	looper->AddCommonFilter(new OrderFilter(&log, &lock, "first", 0));
	looper->AddCommonFilter(new OrderFilter(&log, &lock, "second", 'msg2'));
	looper->AddCommonFilter(new OrderFilter(&log, &lock, "keys", 0, 'msg3'));
	looper->Run();
	for (uint32 command : { 'msg1', 'msg2', 'msg3' })
		looper->PostMessage(command);
	// Nine entries are expected: three for msg1, two for msg2 stopped at the second filter, and
	// four for msg3, which also passes keys; the low byte of 'msg1' is '1', that is 49.
	ASSERT_TRUE(Eventually([&] {
		std::lock_guard guard(lock);
		return log.size() >= 9;
	}));
	looper->Quit();
	// Quit from a thread other than the looper's returns only after the looper is deleted, so the
	// flag is already set.
	ASSERT_TRUE(deleted.load());
	const std::vector<std::string> expected = {
		"first", "second", "handler:49",
		"first", "second",
		"first", "second", "keys", "handler:51",
	};
	// msg2 stops at "second": exactly the order above, with nothing of msg2's handler.
	std::vector<std::string> withoutTail(log.begin(), log.begin() + std::min(log.size(), expected.size()));
	// Comparing a prefix of at most nine entries keeps the check to these three messages.
	EXPECT_EQ(withoutTail, expected);
}

TEST(HostLooper, MessagesArriveInOrderWithTheLockHeld)
{
	std::vector<std::string> log;
	std::mutex lock;
	std::atomic<bool> deleted { false };
	auto* looper = new LoggingLooper(&log, &lock, &deleted);
	HostMessenger messenger(looper);
	looper->PostMessage('1'); // queued before the thread runs
	looper->PostMessage('2');
	looper->Run();
	looper->PostMessage('3');
	// The quit request is handled by the looper itself and never reaches MessageReceived, since
	// the expected log holds only three entries.
	looper->PostMessage(HOST_QUIT_REQUESTED);
	messenger.SendMessage('4'); // after the quit (the looper may be gone): never handled
	ASSERT_TRUE(Eventually([&] { return deleted.load(); }));
	// '1', '2' and '3' have low bytes 49, 50 and 51.
	const std::vector<std::string> expected = { "handler:49", "handler:50", "handler:51" };
	EXPECT_EQ(log, expected);
}

TEST(HostLooper, QueueEmptiedRunsWithTheLockAfterDraining)
{
	std::vector<std::string> log;
	std::mutex lock;
	std::atomic<bool> deleted { false };
	auto* looper = new LoggingLooper(&log, &lock, &deleted);
	looper->Run();
	looper->PostMessage('a');
	ASSERT_TRUE(Eventually([&] {
		std::lock_guard guard(lock);
		// fEmptied is read under the same mutex that QueueEmptied takes.
		return looper->fEmptied >= 1;
	}));
	ASSERT_TRUE(looper->Lock());
	// The flag stays true only if every QueueEmptied call saw the lock held.
	EXPECT_TRUE(looper->fEmptiedWithLock);
	looper->Quit();
	EXPECT_TRUE(deleted.load());
}

TEST(HostLooper, PostFailsOnceTheQueueIsFull)
{
	auto* looper = new HostLooper("full");
	// The looper is never run, so nothing drains the queue and exactly kQueueCapacity posts fit.
	for (int i = 0; i < HostLooper::kQueueCapacity; i++)
		ASSERT_EQ(looper->PostMessage('fill'), HOST_OK);
	// A post to the full queue fails at once with HOST_WOULD_BLOCK, while SendMessage with a
	// timeout of 1000 waits and then times out.
	EXPECT_EQ(looper->PostMessage('more'), HOST_WOULD_BLOCK);
	HostMessage message('more');
	EXPECT_EQ(HostMessenger(looper).SendMessage(&message, nullptr, 1000), HOST_TIMED_OUT);
	looper->Lock();
	looper->Quit();
}

TEST(HostKernel, SpawnedThreadsCarryTheirNameAndResult)
{
	struct Data { std::string name; };
	Data data;
	// The thread reads its own system-level name into data and returns 42 as its result.
	thread_id thread = spawn_thread([](void* raw) -> int32 {
		char name[32] = {};
		pthread_getname_np(pthread_self(), name, sizeof(name));
		static_cast<Data*>(raw)->name = name;
		return 42;
	}, "ButtonRepeatingThread", HOST_NORMAL_PRIORITY, &data);
	ASSERT_GT(thread, 0);
	// The full name finds the thread even though the name the system holds is shorter.
	EXPECT_EQ(find_thread("ButtonRepeatingThread"), thread);
	// The first resume starts the thread; a second resume is refused with HOST_BAD_THREAD_ID.
	ASSERT_EQ(resume_thread(thread), HOST_OK);
	EXPECT_EQ(resume_thread(thread), HOST_BAD_THREAD_ID);
	status_t result = 0;
	ASSERT_EQ(wait_for_thread(thread, &result), HOST_OK);
	EXPECT_EQ(result, 42);
	EXPECT_EQ(data.name, "ButtonRepeating"); // the system keeps 15 bytes
	// A null function gives a negative id.
	EXPECT_LT(spawn_thread(nullptr, "none", HOST_NORMAL_PRIORITY, nullptr), 0);

	bigtime_t start = system_time();
	snooze(2000);
	// snooze waits at least the requested time in system_time's units.
	EXPECT_GE(system_time() - start, 2000);
}
