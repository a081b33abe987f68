// Message throughput of a looper against a plain mutex-and-condition-variable queue carrying
// the same payload, measured in the same run: the ratio shows what the looper's copying,
// target lookup, filters and lock cost per message. Also the synchronous send-and-reply round
// trip against a plain request/response hand-off between two threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/app/HostLooper.h"
#include "host/app/HostMessenger.h"

namespace {

// Messages posted per timed iteration in both post benchmarks; each iteration then waits until the
// whole batch is handled, so its time covers posting, delivery and handling of all of them.
constexpr int kBatch = 1000;

// The baseline: one consumer thread, one queue of small heap-allocated messages.
class PlainQueue {
public:
	struct Item {
		uint32 what;
		int32 value;
	};

	// fThread is declared last, so Loop starts only after the mutex, condition variables, queue
	// and counters exist; declaring it earlier would let Loop use unbuilt members.
	PlainQueue() : fThread([this] { Loop(); }) {}
	// fQuit is set under fLock so Loop's wait predicate sees it; items still queued are dropped,
	// because Loop returns on fQuit before draining.
	~PlainQueue()
	{
		{
			std::lock_guard lock(fLock);
			fQuit = true;
		}
		fChanged.notify_all();
		fThread.join();
	}
	void Post(uint32 what, int32 value)
	{
		auto item = std::make_unique<Item>(Item { what, value });
		std::lock_guard lock(fLock);
		fQueue.push_back(std::move(item));
		fChanged.notify_one();
	}
	// count is cumulative since construction, which is why callers pass their running total of
	// posted items rather than the batch size.
	void WaitFor(int64 count)
	{
		std::unique_lock lock(fLock);
		fDone.wait(lock, [&] { return fHandled >= count; });
	}

private:
	void Loop()
	{
		std::unique_lock lock(fLock);
		while (true) {
			// fLock stays held while an item is handled, so a Post arriving meanwhile waits for
			// that item to finish.
			fChanged.wait(lock, [&] { return fQuit || !fQueue.empty(); });
			if (fQuit)
				return;
			std::unique_ptr<Item> item = std::move(fQueue.front());
			fQueue.pop_front();
			fSum += item->value;
			fHandled++;
			fDone.notify_all();
		}
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::condition_variable fDone;
	std::deque<std::unique_ptr<Item>> fQueue;
	int64 fHandled { 0 };
	int64 fSum { 0 };
	bool fQuit { false };
	std::thread fThread;
};

class CountingLooper : public HostLooper {
public:
	CountingLooper() : HostLooper("bench") {}
	// Runs on the looper thread; it replies only when the sender waits for one, so posted messages
	// skip the reply. fHandled rises only after any reply, and WaitFor reads it under fLock.
	void MessageReceived(HostMessage* message) override
	{
		int32 value = 0;
		message->FindInt32("value", &value);
		fSum += value;
		if (message->IsSourceWaiting()) {
			HostMessage reply('rply');
			reply.AddInt32("value", value);
			message->SendReply(&reply);
		}
		std::lock_guard lock(fLock);
		fHandled++;
		fDone.notify_all();
	}
	void WaitFor(int64 count)
	{
		std::unique_lock lock(fLock);
		fDone.wait(lock, [&] { return fHandled >= count; });
	}

private:
	std::mutex fLock;
	std::condition_variable fDone;
	int64 fHandled { 0 };
	int64 fSum { 0 };
};

void BM_PlainQueuePost(benchmark::State& state)
{
	PlainQueue queue;
	int64 posted = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			queue.Post('tick', i);
		posted += kBatch;
		queue.WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PlainQueuePost)->UseRealTime();

void BM_LooperPostDispatch(benchmark::State& state)
{
	auto* looper = new CountingLooper;
	looper->Run();
	HostMessage message('tick');
	message.AddInt32("value", 0);
	int64 posted = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++) {
			// One message is reused for every post, its value replaced before each call.
			message.ReplaceInt32("value", i);
			while (looper->PostMessage(&message) != HOST_OK)
				std::this_thread::yield(); // full queue: let the looper drain
		}
		posted += kBatch;
		looper->WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
	looper->Quit();
}
BENCHMARK(BM_LooperPostDispatch)->UseRealTime();

void BM_PlainRequestReply(benchmark::State& state)
{
	std::mutex lock;
	std::condition_variable changed;
	int64 request = 0, reply = 0;
	bool quit = false;
	// Echo server: whenever request runs ahead of reply it copies request into reply, so one
	// client increment plus wait is one round trip.
	std::thread server([&] {
		std::unique_lock guard(lock);
		while (true) {
			changed.wait(guard, [&] { return quit || request > reply; });
			if (quit)
				return;
			reply = request;
			changed.notify_all();
		}
	});
	for (auto _ : state) {
		std::unique_lock guard(lock);
		request++;
		changed.notify_all();
		// Client and server share one condition variable, so notify_all wakes both and each
		// predicate decides who proceeds.
		changed.wait(guard, [&] { return reply == request; });
	}
	{
		std::lock_guard guard(lock);
		quit = true;
	}
	changed.notify_all();
	server.join();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRequestReply)->UseRealTime();

void BM_MessengerSendWithReply(benchmark::State& state)
{
	auto* looper = new CountingLooper;
	looper->Run();
	HostMessenger messenger(looper);
	HostMessage request('ask ');
	request.AddInt32("value", 7);
	HostMessage reply;
	for (auto _ : state) {
		// Blocks until MessageReceived answers; the first failure ends the run.
		if (messenger.SendMessage(&request, &reply) != HOST_OK) {
			state.SkipWithError("send failed");
			break;
		}
	}
	// Items per second here are round trips per second.
	state.SetItemsProcessed(state.iterations());
	looper->Quit();
}
BENCHMARK(BM_MessengerSendWithReply)->UseRealTime();

} // namespace
