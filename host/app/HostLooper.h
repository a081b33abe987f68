// A looper: one thread, one FIFO message queue and one recursive lock.
//
// Threads: Run() starts the looper's thread, which takes messages from the queue one at a time
// and dispatches each with the lock held (common filters first, in the order added, then the
// target handler's filters, then DispatchMessage). Any thread may post, lock and unlock.
//
// The lock is recursive for the thread that holds it. Once the looper is quitting, Lock() fails
// at once for every thread but the one holding it, and every thread waiting in Lock() wakes
// and fails; no lock wait is ever without that escape.
//
// HOST_QUIT queued like any message quits the looper when it comes up, unfiltered.
//
// Quit(): on the looper's own thread (with the lock held, as in a handler) it marks the looper
// quitting and returns; when the current dispatch ends the loop stops, the looper is deleted on
// its thread and the thread ends. From another thread it locks, marks the looper quitting,
// releases the lock and waits until the looper's thread has deleted it. A looper that never
// ran is deleted at once. Messages still queued are destroyed unhandled; their synchronous
// senders wake with HOST_NO_REPLY.
//
// The queue holds at most kQueueCapacity messages: PostMessage fails with HOST_WOULD_BLOCK when
// it is full (a messenger's send may wait for room up to its timeout).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/app/HostHandler.h"
#include "host/app/HostMessage.h"
#include "host/kernel/HostStatus.h"

class HostMessageFilter;
class HostMessenger;

class HostLooper : public HostHandler {
public:
	static constexpr int32 kQueueCapacity = 4096;

	explicit HostLooper(const char* name = nullptr, int32 priority = 10);
	virtual ~HostLooper();

	// Starts the thread and returns its id (a negative status when it could not start or the
	// looper already runs).
	virtual thread_id Run();
	virtual void Quit();
	// Asked before a HOST_QUIT_REQUESTED message quits the looper; the default agrees.
	virtual bool QuitRequested();
	virtual void DispatchMessage(HostMessage* message, HostHandler* target);
	void MessageReceived(HostMessage* message) override;

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;
	// Whether Quit() has been called (the looper may still be finishing its current message).
	bool IsQuitting() const;

	// Copies the message into the queue. `target` must belong to this looper (null: the
	// preferred handler); `replyTo` receives replies sent with SendReply.
	status_t PostMessage(uint32 command);
	status_t PostMessage(HostMessage* message, HostHandler* target = nullptr,
		HostHandler* replyTo = nullptr);

	void AddHandler(HostHandler* handler);
	bool RemoveHandler(HostHandler* handler);
	int32 CountHandlers() const;
	HostHandler* HandlerAt(int32 index) const;
	int32 IndexOf(HostHandler* handler) const;
	HostHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(HostHandler* handler);

	// The looper owns a common filter until RemoveCommonFilter hands it back.
	void AddCommonFilter(HostMessageFilter* filter);
	bool RemoveCommonFilter(HostMessageFilter* filter);
	int32 CountCommonFilters() const { return static_cast<int32>(fCommonFilters.size()); }

	// The message being dispatched (null outside a dispatch). After DetachCurrentMessage the
	// caller owns it and the looper no longer deletes it.
	HostMessage* CurrentMessage() const { return fCurrentMessage; }
	HostMessage* DetachCurrentMessage();
	thread_id Thread() const { return fThread; }
	int32 CountQueuedMessages() const;

protected:
	// Called on the looper's thread with the lock held each time the queue has been drained
	// and the looper is about to wait. The default does nothing.
	virtual void QueueEmptied();

	// On the looper's thread, inside a dispatch that must wait for another looper: dispatches
	// the queued messages whose senders wait for a reply (quit requests excepted), in order,
	// so that a looper waiting for us while we wait for it gets its answer.
	void DispatchWaitingSenders();

	// Messages of the looper's own machinery, which no filter sees (a filter that skips what it
	// does not know must not stop the machinery). The default names none. Asked once for each
	// message, on the looper's thread, before its filters.
	virtual bool IsPrivateMessage(const HostMessage& message);
	// Queues a copy even when the queue is full, for the few messages whose loss would leave
	// state wrong (the release of a held button); the caller bounds how many it posts this way.
	status_t PostMessageBeyondCapacity(const HostMessage& message);

	// A looper that lives elsewhere (the application object on main's stack) is not deleted
	// when it quits: its loop ends, LoopFinished runs on its thread with the lock held, the
	// lock is released and the thread ends. Set before Run().
	void SetDeleteOnQuit(bool deleteOnQuit) { fDeleteOnQuit = deleteOnQuit; }
	virtual void LoopFinished();

private:
	friend class HostMessenger;
	friend class HostHandler;

	struct QueueItem {
		std::unique_ptr<HostMessage> message;
		int64 target { 0 }; // handler token; 0 = the preferred handler
	};

	static int32 LoopEntry(void* data);
	void Loop();
	// Queues a message; waits up to `timeout` for room (never on the looper's own thread).
	status_t Enqueue(std::unique_ptr<HostMessage> message, int64 target, bigtime_t timeout);
	// The looper thread's own lock: it may lock while quitting, to finish and delete itself.
	void LockForLoop();
	void Dispatch(QueueItem& item);

	mutable std::mutex fMutex; // guards everything below it to fAcceptsPosts
	std::condition_variable fLockReleased;
	std::condition_variable fQueueChanged;
	std::condition_variable fRoomInQueue;
	std::condition_variable fWaitersGone;
	thread_id fOwner { -1 };
	int32 fOwnerCount { 0 };
	int32 fLockWaiters { 0 };
	bool fQuitting { false };
	std::deque<QueueItem> fQueue;
	int32 fQueueWaiters { 0 };

	// Owned by the looper's thread, or under the lock.
	std::atomic<thread_id> fThread { -1 }; // set once, by a Run() that started the thread
	bool fDeleteAfterDispatch { false };
	bool fDeleteOnQuit { true };
	int32 fPriority { 10 };
	HostMessage* fCurrentMessage { nullptr };
	bool fCurrentDetached { false };
	HostHandler* fPreferred { nullptr };
	std::vector<HostHandler*> fHandlers;
	std::vector<HostMessageFilter*> fCommonFilters;
};
