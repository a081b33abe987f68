// test-label: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/app/HostAppDefs.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostLooper.h"
#include "host/app/HostMessenger.h"
#include "support/ThreadTestSupport.h"

namespace {

using thread_test::Eventually;
using thread_test::Gate;

// Answers 'add ' with the sum of "a" and "b"; 'hold' blocks until released; 'drop' is
// neither answered nor kept; 'keep' is detached to be answered later from 'late'.
class Calculator : public HostLooper {
public:
	// fDeleted lets a test see from outside that the looper is gone, since after quitting it is
	// deleted without the test deleting it.
	explicit Calculator(std::atomic<bool>* deleted) : HostLooper("calculator"), fDeleted(deleted) {}
	~Calculator() override
	{
		// This frees a detached message that was never answered; when nothing was kept, fKept is
		// nullptr and the delete does nothing.
		delete fKept;
		fDeleted->store(true);
	}

	void MessageReceived(HostMessage* message) override
	{
		switch (message->what) {
			case 'add ': {
				HostMessage reply('sum ');
				reply.AddInt32("result", message->GetInt32("a", 0) + message->GetInt32("b", 0));
				message->SendReply(&reply);
				break;
			}
			case 'hold':
				// entered tells the test that the handler is running and the looper is busy.
				// release holds it there, so later messages queue behind this one.
				entered.Open();
				release.Wait();
				// With quit set, the looper quits while requests may still be queued behind this
				// message.
				if (message->GetBool("quit", false))
					Quit();
				break;
			case 'drop':
				break;
			case 'keep':
				// Detaching takes the message out of normal dispatch, so the synchronous sender
				// keeps waiting until 'late' replies through fKept.
				fKept = DetachCurrentMessage();
				break;
			case 'late':
				if (fKept != nullptr)
					fKept->SendReply('ansr');
				break;
			case 'quit':
				Quit();
				break;
			default:
				// Unknown codes go to the base handler, which the tests expect to answer with
				// HOST_MESSAGE_NOT_UNDERSTOOD.
				HostLooper::MessageReceived(message);
		}
	}

	Gate entered;
	Gate release;

private:
	std::atomic<bool>* fDeleted;
	HostMessage* fKept { nullptr };
};

// A running calculator that sets `deleted` when it is gone.
Calculator* StartCalculator(std::atomic<bool>* deleted)
{
	auto* looper = new Calculator(deleted);
	looper->Run();
	return looper;
}

// Asks the looper to quit and waits until it has been deleted.
bool QuitAndWait(HostLooper* looper, const std::atomic<bool>& deleted)
{
	looper->PostMessage('quit');
	// Returns false if the deletion flag is not seen within Eventually's wait, meaning the looper
	// may still be alive.
	return Eventually([&] { return deleted.load(); });
}

} // namespace

TEST(HostMessenger, SynchronousSendGetsTheReply)
{
	std::atomic<bool> deleted { false };
	Calculator* looper = StartCalculator(&deleted);
	HostMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());

	HostMessage request('add ');
	request.AddInt32("a", 2);
	request.AddInt32("b", 40);
	HostMessage reply;
	// The handler adds a = 2 and b = 40 and replies 'sum ' with result 42.
	ASSERT_EQ(messenger.SendMessage(&request, &reply), HOST_OK);
	EXPECT_EQ(reply.what, uint32('sum '));
	EXPECT_EQ(reply.GetInt32("result", 0), 42);
	EXPECT_TRUE(reply.IsReply());

	// A handler that detaches the message answers later; the sender waits for that.
	std::thread later([&] {
		// The delay lets 'keep' reach the handler and be detached before 'late' arrives to answer
		// it.
		snooze(10000);
		messenger.SendMessage('late');
	});
	ASSERT_EQ(messenger.SendMessage('keep', &reply), HOST_OK);
	EXPECT_EQ(reply.what, uint32('ansr'));
	later.join();

	// A request nobody understands is answered by the default handler, not left hanging.
	ASSERT_EQ(messenger.SendMessage(HOST_GET_PROPERTY, &reply), HOST_OK);
	EXPECT_EQ(reply.what, uint32(HOST_MESSAGE_NOT_UNDERSTOOD));

	ASSERT_TRUE(QuitAndWait(looper, deleted));
}

TEST(HostMessenger, UnansweredOrTimedOutSendsFail)
{
	std::atomic<bool> deleted { false };
	Calculator* looper = StartCalculator(&deleted);
	HostMessenger messenger(looper);
	HostMessage reply('keep');
	reply.AddInt32("untouched", 1);

	// 'drop' is neither answered nor kept, so the send ends with HOST_NO_REPLY. The reply object
	// keeps its earlier what and fields.
	EXPECT_EQ(messenger.SendMessage('drop', &reply), HOST_NO_REPLY);
	EXPECT_EQ(reply.what, uint32('keep'));
	EXPECT_EQ(reply.GetInt32("untouched", 0), 1);

	messenger.SendMessage('hold');
	looper->entered.Wait();
	HostMessage request('add ');
	// The last argument bounds the wait for the reply. With the handler stuck in 'hold', no reply
	// can come in time.
	EXPECT_EQ(messenger.SendMessage(&request, &reply, HOST_INFINITE_TIMEOUT, 10000),
		HOST_TIMED_OUT);
	looper->release.Open(); // the late answer goes nowhere
	ASSERT_TRUE(QuitAndWait(looper, deleted));
}

TEST(HostMessenger, SynchronousSendWhileHoldingTheTargetsLockWouldBlock)
{
	// The target's thread needs the lock to dispatch, so no reply could ever come.
	std::atomic<bool> deleted { false };
	Calculator* looper = StartCalculator(&deleted);
	HostMessenger messenger(looper);
	HostMessage request('add ');
	request.AddInt32("a", 1);
	HostMessage reply;
	ASSERT_TRUE(looper->Lock());
	// A synchronous send made while holding the target's lock is refused with HOST_WOULD_BLOCK,
	// and nothing is queued.
	EXPECT_EQ(messenger.SendMessage(&request, &reply, HOST_INFINITE_TIMEOUT, 2000000), HOST_WOULD_BLOCK);
	EXPECT_EQ(looper->CountQueuedMessages(), 0);
	looper->Unlock();
	// Once unlocked, the same request succeeds: with a = 1 and b missing, the handler's default of
	// 0 gives 1.
	EXPECT_EQ(messenger.SendMessage(&request, &reply), HOST_OK);
	EXPECT_EQ(reply.GetInt32("result", 0), 1);
	ASSERT_TRUE(QuitAndWait(looper, deleted));
}

TEST(HostMessenger, TargetQuittingMidWayWakesTheSender)
{
	std::atomic<bool> deleted { false };
	Calculator* looper = StartCalculator(&deleted);
	HostMessenger messenger(looper);
	HostMessage hold('hold');
	hold.AddBool("quit", true);
	messenger.SendMessage(&hold);
	looper->entered.Wait();

	// The request queues behind 'hold', whose handler quits the looper before it gets to it.
	status_t result = HOST_OK;
	std::atomic<bool> sent { false };
	std::thread sender([&] {
		HostMessage request('add ');
		HostMessage reply;
		sent = true;
		result = messenger.SendMessage(&request, &reply);
	});
	// This waits until the request sits in the queue behind 'hold', so the looper quits with it
	// still unanswered.
	ASSERT_TRUE(Eventually([&] { return sent.load() && looper->CountQueuedMessages() == 1; }));
	looper->release.Open();
	sender.join();
	// Quitting drops the queued request and wakes its sender with HOST_NO_REPLY instead of leaving
	// it blocked.
	EXPECT_EQ(result, HOST_NO_REPLY);
	EXPECT_TRUE(Eventually([&] { return deleted.load(); }));
}

TEST(HostMessenger, BecomesInvalidWhenTheTargetIsGone)
{
	std::atomic<bool> deleted { false };
	auto* looper = new Calculator(&deleted);
	auto* handler = new HostHandler("helper");
	looper->AddHandler(handler);
	looper->Run();
	HostMessenger toLooper(looper);
	HostMessenger toHandler(handler);
	EXPECT_TRUE(toHandler.IsValid());
	// Holding the looper's lock lets the handler be removed without racing dispatch. Target on the
	// handler's messenger reports both the handler and its looper.
	ASSERT_TRUE(toLooper.LockTarget());
	HostLooper* found = nullptr;
	EXPECT_EQ(toHandler.Target(&found), handler);
	EXPECT_EQ(found, looper);
	looper->RemoveHandler(handler);
	looper->Unlock();
	// A messenger to a handler stays valid only while that handler belongs to a looper.
	EXPECT_FALSE(toHandler.IsValid()); // the handler left its looper
	EXPECT_EQ(toHandler.SendMessage('drop'), HOST_BAD_PORT_ID);
	delete handler;

	// The copy is taken while the looper lives, and it must become invalid together with the
	// original.
	HostMessenger copy = toLooper;
	ASSERT_TRUE(QuitAndWait(looper, deleted));
	HostMessage reply;
	for (const HostMessenger& messenger : { toLooper, copy }) {
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_FALSE(messenger.LockTarget());
		EXPECT_EQ(messenger.SendMessage('add '), HOST_BAD_PORT_ID);
		EXPECT_EQ(messenger.SendMessage('add ', &reply), HOST_BAD_PORT_ID);
		EXPECT_EQ(messenger.Target(nullptr), nullptr);
	}
	EXPECT_FALSE(HostMessenger().IsValid());
	EXPECT_EQ(HostMessenger().SendMessage('none'), HOST_BAD_PORT_ID);
}

TEST(HostMessenger, LockTargetWaitersFailWhenTheLooperQuits)
{
	std::atomic<bool> deleted { false };
	Calculator* looper = StartCalculator(&deleted);
	HostMessenger messenger(looper);
	HostMessage hold('hold');
	hold.AddBool("quit", true);
	messenger.SendMessage(&hold);
	looper->entered.Wait();

	constexpr int kLockers = 3;
	std::atomic<int> started { 0 }, failures { 0 };
	std::vector<std::thread> lockers;
	for (int i = 0; i < kLockers; i++) {
		lockers.emplace_back([&] {
			// Each locker counts itself before blocking in LockTarget, while the 'hold' handler
			// holds the lock.
			started++;
			if (!messenger.LockTarget())
				failures++;
		});
	}
	ASSERT_TRUE(Eventually([&] { return started == kLockers; }));
	// The extra delay lets all lockers block before the handler is released.
	snooze(20000);
	looper->release.Open(); // the handler quits while holding the lock
	for (std::thread& locker : lockers)
		locker.join();
	// Each waiter must fail once the looper quits, and none may get the lock.
	EXPECT_EQ(failures.load(), kLockers);
	EXPECT_TRUE(Eventually([&] { return deleted.load(); }));
	EXPECT_FALSE(messenger.IsValid());
}

TEST(HostMessenger, AsynchronousRepliesGoToTheReplyHandler)
{
	std::atomic<bool> calculatorDeleted { false }, clientDeleted { false };
	auto* calculator = new Calculator(&calculatorDeleted);
	calculator->Run();

	struct Client : HostLooper {
		std::atomic<bool>* deleted;
		std::atomic<int32> sum { 0 };
		explicit Client(std::atomic<bool>* d) : HostLooper("client"), deleted(d) {}
		~Client() override { deleted->store(true); }
		void MessageReceived(HostMessage* message) override
		{
			if (message->what == 'sum ' && message->IsReply())
				sum = message->GetInt32("result", -1);
		}
	};
	auto* client = new Client(&clientDeleted);
	client->Run();

	HostMessage request('add ');
	request.AddInt32("a", 5);
	request.AddInt32("b", 6);
	// Passing a handler instead of a reply object makes the send asynchronous. The reply reaches
	// client as a message marked as a reply, carrying 5 + 6.
	ASSERT_EQ(HostMessenger(calculator).SendMessage(&request, client), HOST_OK);
	EXPECT_TRUE(Eventually([&] { return client->sum.load() == 11; }));
	client->Quit();
	calculator->Quit();
	// The flags are checked right after Quit is called from another thread, so that call must
	// return only once the looper has been deleted.
	EXPECT_TRUE(clientDeleted.load());
	EXPECT_TRUE(calculatorDeleted.load());
}
