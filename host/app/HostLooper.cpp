/*
 * Runs a looper's thread, its bounded FIFO queue and its recursive lock, all guarded by fMutex.
 * Posts enter through Enqueue. The loop thread pops them, takes the lock with LockForLoop, and
 * hands each to Dispatch, which resolves the target token through the handler registry, runs the
 * filters and calls DispatchMessage. Four condition variables tie the parts together:
 * fLockReleased wakes lock waiters, fQueueChanged wakes the loop, fRoomInQueue wakes senders
 * blocked on a full queue, and fWaitersGone lets the destructor wait until every waiter has left.
 * Quit and the destructor end the waits by setting fQuitting and notifying all of them.
 */
#include "host/app/HostLooper.h"

#include <algorithm>
#include <chrono>

#include "host/app/HostAppDefs.h"
#include "host/app/HostHandlerRegistry.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostMessageFilter.h"

namespace {

// Waits longer than this are treated as waits without a time limit.
constexpr bigtime_t kLongestTimedWait = bigtime_t(1) << 50;

// Only called with timeouts below kLongestTimedWait, read as microseconds; 500000 gives a deadline
// half a second from now.
std::chrono::steady_clock::time_point DeadlineAfter(bigtime_t timeout)
{
	return std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
}

} // namespace

HostLooper::HostLooper(const char* name, int32 priority)
	:
	HostHandler(name),
	fPriority(priority)
{
	// The looper is its own first handler at index 0; RemoveHandler refuses to take it out.
	fHandlers.push_back(this);
	SetLooper(this);
	// Until this call, Pin and IsAlive on this token find no looper, so nothing can be sent to it
	// by token.
	HostHandlerRegistry::SetLooper(Token(), this);
}

HostLooper::~HostLooper()
{
	// Messages are collected here so they are destroyed after fMutex is released.
	std::deque<QueueItem> dropped;
	{
		std::lock_guard lock(fMutex);
		// Setting fQuitting and waking every condition variable makes each pending Lock, Quit and
		// Enqueue wait return with failure. That is what lets the fWaitersGone wait below finish.
		fQuitting = true;
		fLockReleased.notify_all();
		fQueueChanged.notify_all();
		fRoomInQueue.notify_all();
	}
	// No messenger can reach us after this; it waits for those that already hold us.
	HostHandlerRegistry::ClearLooper(Token());
	{
		std::unique_lock lock(fMutex);
		// Each waiter decrements its counter under fMutex after its wait ends. Waiting for both
		// counters to reach zero keeps any waiter from reading members after they are freed.
		fWaitersGone.wait(lock, [&] { return fLockWaiters == 0 && fQueueWaiters == 0; });
		dropped.swap(fQueue);
	}
	// Destroying unhandled messages wakes their synchronous senders.
	dropped.clear();

	// Common filters belong to the looper and are deleted here. One taken back through
	// RemoveCommonFilter is no longer in the vector.
	for (HostMessageFilter* filter : fCommonFilters)
		delete filter;
	fCommonFilters.clear();
	// Other handlers are detached, not deleted. A next-handler link that points at this looper is
	// cut so that it does not dangle.
	for (HostHandler* handler : fHandlers) {
		if (handler != this) {
			handler->SetLooper(nullptr);
			if (handler->NextHandler() == this)
				handler->SetNextHandler(nullptr);
		}
	}
	fHandlers.clear();
	SetLooper(nullptr);
}

// #pragma mark - thread

thread_id HostLooper::Run()
{
	// fThread below zero means no thread was started. The check and the store happen under fMutex,
	// so two concurrent Run calls cannot both spawn a thread.
	std::lock_guard lock(fMutex);
	if (fThread >= 0)
		return HOST_BAD_VALUE;
	if (fQuitting)
		return HOST_BAD_VALUE;
	// A looper with an empty name gives its thread the name "looper".
	thread_id thread = spawn_thread(LoopEntry, Name()[0] != '\0' ? Name() : "looper", fPriority,
		this);
	if (thread < 0)
		return thread;
	// fThread is stored before the thread is resumed, so the self == fThread checks in Quit and
	// Enqueue can recognise the loop thread.
	fThread = thread;
	resume_thread(thread);
	return thread;
}

int32 HostLooper::LoopEntry(void* data)
{
	static_cast<HostLooper*>(data)->Loop();
	return HOST_OK;
}

void HostLooper::Loop()
{
	// True once a message has been dispatched since the queue was last found empty. This makes
	// QueueEmptied run once per drain rather than on every wake.
	bool dispatchedSinceEmpty = false;
	while (true) {
		QueueItem item;
		{
			std::unique_lock lock(fMutex);
			// The queue has just run dry after at least one dispatch, so QueueEmptied runs with
			// the lock held before the loop waits again. For example, three quick posts give three
			// dispatches and then one QueueEmptied call.
			if (fQueue.empty() && !fQuitting && dispatchedSinceEmpty) {
				lock.unlock();
				dispatchedSinceEmpty = false;
				LockForLoop();
				QueueEmptied();
				// A QueueEmptied that called Quit on this thread ends the loop here, with the lock
				// still held.
				if (fDeleteAfterDispatch || IsQuitting())
					break;
				Unlock();
				continue;
			}
			fQueueChanged.wait(lock, [&] { return !fQueue.empty() || fQuitting; });
			// When the looper is quitting, item stays empty. The IsQuitting check after
			// LockForLoop ends the loop before Dispatch could read a null message.
			if (!fQuitting) {
				item = std::move(fQueue.front());
				fQueue.pop_front();
				// Popping one item frees one slot, so one sender blocked in Enqueue is woken.
				if (fQueueWaiters > 0)
					fRoomInQueue.notify_one();
			}
		}
		// The lock is taken only after fMutex has been released. LockForLoop takes fMutex itself,
		// and waiting for a lock holder while keeping fMutex would also block every poster.
		LockForLoop();
		if (IsQuitting())
			break;
		Dispatch(item);
		dispatchedSinceEmpty = true;
		// fDeleteAfterDispatch is set when a handler called Quit on this thread during the
		// dispatch.
		if (fDeleteAfterDispatch || IsQuitting())
			break;
		Unlock();
	}
	// The lock is held: nobody else can be inside a handler while we go.
	if (fDeleteOnQuit) {
		// The lock is still held here. The destructor's ClearLooper waits out registry pins, and
		// its fWaitersGone wait outlasts any thread still blocked in Lock.
		delete this;
		return;
	}
	// Queued messages go first, so that synchronous senders (a window asking us something
	// while we wait for it to close) wake instead of waiting for us.
	std::deque<QueueItem> dropped;
	{
		// The queue is swapped out under fMutex and destroyed outside it.
		std::lock_guard lock(fMutex);
		dropped.swap(fQueue);
	}
	dropped.clear();
	LoopFinished();
	std::lock_guard lock(fMutex);
	// The owner is cleared directly rather than through Unlock, which drops every nested level at
	// once. Waiters in Quit and Lock then see the lock free.
	fOwner = -1;
	fOwnerCount = 0;
	fLockReleased.notify_all();
}

void HostLooper::LoopFinished()
{
}

void HostLooper::Dispatch(QueueItem& item)
{
	HostMessage* message = item.message.get();
	HostHandler* target = nullptr;
	// Token 0 means the preferred handler, or the looper itself when there is none. Any other
	// handler's token goes through the registry, which returns null unless that handler's owner is
	// still this looper.
	if (item.target == 0)
		target = fPreferred != nullptr ? fPreferred : this;
	else if (item.target == Token())
		target = this;
	else
		target = HostHandlerRegistry::HandlerIn(item.target, Token());
	if (target == nullptr)
		return; // the handler left this looper after the message was posted
	// HOST_QUIT acts before any filter runs. Quit on the loop thread only marks the looper, and
	// Loop stops after this dispatch returns.
	if (message->what == HOST_QUIT) {
		Quit();
		return;
	}

	// fCurrentMessage is what DetachCurrentMessage hands out, and fCurrentDetached records whether
	// a handler took it.
	fCurrentMessage = message;
	fCurrentDetached = false;
	// The looper's own messages pass no filter.
	bool skip = false;
	const bool screened = !IsPrivateMessage(*message);
	// Indices, not iterators: a filter may remove itself (or others) while it runs.
	for (size_t i = 0; screened && !skip && i < fCommonFilters.size(); i++) {
		HostMessageFilter* filter = fCommonFilters[i];
		if (!filter->FiltersAnyCommand() && filter->Command() != message->what)
			continue;
		// A filter may retarget the message through &target. A null target skips the message just
		// as HOST_SKIP_MESSAGE does.
		if (filter->Filter(message, &target) == HOST_SKIP_MESSAGE || target == nullptr)
			skip = true;
	}
	// The handler filters come from the target as the common filters left it. It stays fixed in
	// `filtered` even if one of its own filters retargets the message again.
	HostHandler* filtered = target;
	for (size_t i = 0; screened && !skip && i < filtered->fFilters.size(); i++) {
		HostMessageFilter* filter = filtered->fFilters[i];
		if (!filter->FiltersAnyCommand() && filter->Command() != message->what)
			continue;
		if (filter->Filter(message, &target) == HOST_SKIP_MESSAGE || target == nullptr)
			skip = true;
	}
	if (!skip)
		DispatchMessage(message, target);
	fCurrentMessage = nullptr;
	// A detached message now belongs to whoever detached it, so the unique_ptr gives it up instead
	// of deleting it.
	if (fCurrentDetached)
		(void)item.message.release();
}

void HostLooper::DispatchMessage(HostMessage* message, HostHandler* target)
{
	// Only a quit request aimed at the looper itself consults QuitRequested; sent to any other
	// handler, it is an ordinary message.
	if (message->what == HOST_QUIT_REQUESTED && target == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	target->MessageReceived(message);
}

void HostLooper::MessageReceived(HostMessage* message)
{
	HostHandler::MessageReceived(message);
}

void HostLooper::QueueEmptied()
{
}

bool HostLooper::IsPrivateMessage(const HostMessage&)
{
	return false;
}

bool HostLooper::QuitRequested()
{
	return true;
}

void HostLooper::Quit()
{
	// There are three paths. On the loop thread, Quit only marks the looper. From another thread,
	// it first takes the lock, then either hands the lock to a running loop and waits for the
	// thread to end, or, when no thread ever ran, deletes the looper or releases the lock itself.
	const thread_id self = find_thread(nullptr);
	thread_id thread;
	bool ran;
	bool tookLock = false;
	{
		std::unique_lock lock(fMutex);
		thread = fThread;
		ran = thread >= 0;
		if (ran && self == thread) {
			// From a handler: finish this message, then go.
			fQuitting = true;
			fDeleteAfterDispatch = true;
			fLockReleased.notify_all();
			fQueueChanged.notify_all();
			fRoomInQueue.notify_all();
			return;
		}
		if (fOwner != self) {
			fLockWaiters++;
			// The wait ends early when another caller has already set fQuitting.
			fLockReleased.wait(lock, [&] { return fOwner < 0 || fQuitting; });
			fLockWaiters--;
			if (fQuitting) {
				// Someone else is quitting it already.
				if (fLockWaiters == 0)
					fWaitersGone.notify_all();
				lock.unlock();
				// The first quitter does the teardown. This caller only waits for the thread, and
				// only if one ran.
				if (ran)
					wait_for_thread(thread, nullptr);
				return;
			}
			fOwner = self;
			fOwnerCount = 1;
			tookLock = true;
		}
		fQuitting = true;
		// A running loop waits in LockForLoop for fOwner < 0, so clearing the owner lets it in.
		// Its IsQuitting check then ends the loop.
		if (ran) {
			// Hand the lock to the looper's thread, which deletes the looper.
			fOwner = -1;
			fOwnerCount = 0;
		}
		fLockReleased.notify_all();
		fQueueChanged.notify_all();
		fRoomInQueue.notify_all();
		if (fLockWaiters == 0)
			fWaitersGone.notify_all();
	}
	// wait_for_thread returns only after Loop has deleted the looper, or has run LoopFinished when
	// fDeleteOnQuit is off, so no member is touched afterwards.
	if (ran) {
		wait_for_thread(thread, nullptr);
	} else if (fDeleteOnQuit) {
		delete this;
	} else if (tookLock) {
		Unlock();
	}
}

// #pragma mark - lock

bool HostLooper::Lock()
{
	return LockWithTimeout(HOST_INFINITE_TIMEOUT) == HOST_OK;
}

status_t HostLooper::LockWithTimeout(bigtime_t timeout)
{
	// Returns HOST_OK with the lock held. It returns HOST_TIMED_OUT when another thread owns the
	// lock and the timeout is zero, negative or used up, and HOST_BAD_VALUE once the looper is
	// quitting. The owning thread may lock again even while quitting, which only raises the count.
	const thread_id self = find_thread(nullptr);
	std::unique_lock lock(fMutex);
	if (fOwner == self) {
		fOwnerCount++;
		return HOST_OK;
	}
	if (fQuitting)
		return HOST_BAD_VALUE;
	if (fOwner >= 0) {
		if (timeout <= 0)
			return HOST_TIMED_OUT;
		fLockWaiters++;
		auto available = [&] { return fOwner < 0 || fQuitting; };
		// Timeouts at or above kLongestTimedWait wait without any deadline.
		if (timeout >= kLongestTimedWait)
			fLockReleased.wait(lock, available);
		else
			fLockReleased.wait_until(lock, DeadlineAfter(timeout), available);
		fLockWaiters--;
		// The last waiter to leave wakes the destructor, which waits for fLockWaiters to reach
		// zero.
		if (fLockWaiters == 0)
			fWaitersGone.notify_all();
		if (fQuitting)
			return HOST_BAD_VALUE;
		// If the predicate is still false at the deadline, another owner holds the lock and the
		// timeout has passed.
		if (fOwner >= 0)
			return HOST_TIMED_OUT;
	}
	fOwner = self;
	fOwnerCount = 1;
	return HOST_OK;
}

void HostLooper::LockForLoop()
{
	const thread_id self = find_thread(nullptr);
	std::unique_lock lock(fMutex);
	if (fOwner == self) {
		fOwnerCount++;
		return;
	}
	// The looper's own thread waits without the quitting escape: it must get the lock to
	// finish and delete the looper, and whoever holds it releases it (a quitting Quit hands it
	// over at once).
	fLockReleased.wait(lock, [&] { return fOwner < 0; });
	fOwner = self;
	fOwnerCount = 1;
}

void HostLooper::Unlock()
{
	const thread_id self = find_thread(nullptr);
	std::lock_guard lock(fMutex);
	// An Unlock from a thread that does not hold the lock is ignored.
	if (fOwner != self || fOwnerCount <= 0)
		return;
	if (--fOwnerCount == 0) {
		fOwner = -1;
		fLockReleased.notify_all();
	}
}

bool HostLooper::IsLocked() const
{
	const thread_id self = find_thread(nullptr);
	std::lock_guard lock(fMutex);
	return fOwner == self;
}

thread_id HostLooper::LockingThread() const
{
	std::lock_guard lock(fMutex);
	return fOwner;
}

int32 HostLooper::CountLocks() const
{
	std::lock_guard lock(fMutex);
	return fOwnerCount;
}

bool HostLooper::IsQuitting() const
{
	std::lock_guard lock(fMutex);
	return fQuitting;
}

// #pragma mark - queue

status_t HostLooper::PostMessage(uint32 command)
{
	// The stack message is copied by the other overload, so it may go out of scope on return.
	HostMessage message(command);
	return PostMessage(&message);
}

status_t HostLooper::PostMessage(HostMessage* message, HostHandler* target, HostHandler* replyTo)
{
	if (message == nullptr)
		return HOST_BAD_VALUE;
	int64 token = 0;
	if (target != nullptr) {
		// A target counts only if the registry says it belongs to this looper now. A handler of
		// another looper, or one already gone, gives HOST_BAD_HANDLER.
		if (HostHandlerRegistry::HandlerIn(target->Token(), Token()) != target)
			return HOST_BAD_HANDLER;
		token = target->Token();
	}
	// The caller keeps its message. The copy loses any reply token, so no synchronous sender waits
	// on it, and its replies go to replyTo or nowhere.
	auto copy = std::make_unique<HostMessage>(*message);
	copy->fReplyToken.reset();
	copy->fReplyTo = replyTo != nullptr ? HostMessenger(replyTo) : HostMessenger();
	// A timeout of 0 makes a full queue fail at once with HOST_WOULD_BLOCK.
	return Enqueue(std::move(copy), token, 0);
}

status_t HostLooper::Enqueue(std::unique_ptr<HostMessage> message, int64 target, bigtime_t timeout)
{
	const thread_id self = find_thread(nullptr);
	std::unique_lock lock(fMutex);
	if (fQuitting)
		return HOST_BAD_PORT_ID;
	if (fQueue.size() >= static_cast<size_t>(kQueueCapacity)) {
		// The looper's own thread would wait for itself.
		if (timeout <= 0 || self == fThread)
			return HOST_WOULD_BLOCK;
		// This count lets Loop and DispatchWaitingSenders notify only when someone is waiting, and
		// lets the destructor wait for it to reach zero.
		fQueueWaiters++;
		auto room = [&] { return fQueue.size() < static_cast<size_t>(kQueueCapacity) || fQuitting; };
		if (timeout >= kLongestTimedWait)
			fRoomInQueue.wait(lock, room);
		else
			fRoomInQueue.wait_until(lock, DeadlineAfter(timeout), room);
		fQueueWaiters--;
		if (fQueueWaiters == 0)
			fWaitersGone.notify_all();
		if (fQuitting)
			return HOST_BAD_PORT_ID;
		// When the deadline passes, room may still be missing.
		if (fQueue.size() >= static_cast<size_t>(kQueueCapacity))
			return HOST_TIMED_OUT;
	}
	fQueue.push_back({ std::move(message), target });
	fQueueChanged.notify_one();
	return HOST_OK;
}

void HostLooper::DispatchWaitingSenders()
{
	// Each pass searches the whole queue under fMutex, takes out the first message whose sender
	// waits, and dispatches it without fMutex. The search restarts each time because the queue may
	// change during the dispatch.
	while (true) {
		QueueItem item;
		{
			std::lock_guard lock(fMutex);
			auto found = std::find_if(fQueue.begin(), fQueue.end(), [](const QueueItem& queued) {
				const uint32 what = queued.message->what;
				return what != HOST_QUIT_REQUESTED && what != HOST_QUIT
					&& queued.message->IsSourceWaiting();
			});
			if (found == fQueue.end())
				return;
			item = std::move(*found);
			fQueue.erase(found);
			if (fQueueWaiters > 0)
				fRoomInQueue.notify_one();
		}
		// The outer dispatch's current message and its detached flag are saved and restored, since
		// the nested Dispatch overwrites them and leaves fCurrentMessage null.
		HostMessage* outerMessage = fCurrentMessage;
		const bool outerDetached = fCurrentDetached;
		Dispatch(item);
		fCurrentMessage = outerMessage;
		fCurrentDetached = outerDetached;
	}
}

status_t HostLooper::PostMessageBeyondCapacity(const HostMessage& message)
{
	// The capacity check is skipped, and the copy goes to the preferred handler (token 0) with no
	// reply path.
	auto copy = std::make_unique<HostMessage>(message);
	copy->fReplyToken.reset();
	copy->fReplyTo = HostMessenger();
	std::lock_guard lock(fMutex);
	if (fQuitting)
		return HOST_BAD_PORT_ID;
	fQueue.push_back({ std::move(copy), 0 });
	fQueueChanged.notify_one();
	return HOST_OK;
}

int32 HostLooper::CountQueuedMessages() const
{
	std::lock_guard lock(fMutex);
	return static_cast<int32>(fQueue.size());
}

HostMessage* HostLooper::DetachCurrentMessage()
{
	// Returns null outside a dispatch and on a second call for the same message, so only one
	// caller takes ownership.
	if (fCurrentMessage == nullptr || fCurrentDetached)
		return nullptr;
	fCurrentDetached = true;
	return fCurrentMessage;
}

// #pragma mark - handlers and filters

void HostLooper::AddHandler(HostHandler* handler)
{
	// A handler already in a looper, this one included, is refused. The looper becomes its next
	// handler only when it had none.
	if (handler == nullptr || handler->Looper() != nullptr)
		return;
	fHandlers.push_back(handler);
	handler->SetLooper(this);
	if (handler->NextHandler() == nullptr)
		handler->SetNextHandler(this);
}

bool HostLooper::RemoveHandler(HostHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (found == fHandlers.end())
		return false;
	fHandlers.erase(found);
	handler->SetLooper(nullptr);
	if (handler->NextHandler() == this)
		handler->SetNextHandler(nullptr);
	// Clearing the preferred handler keeps token-0 messages from reaching a handler that is no
	// longer in the list.
	if (fPreferred == handler)
		fPreferred = nullptr;
	return true;
}

int32 HostLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

HostHandler* HostLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return fHandlers[index];
}

int32 HostLooper::IndexOf(HostHandler* handler) const
{
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return found == fHandlers.end() ? -1 : static_cast<int32>(found - fHandlers.begin());
}

void HostLooper::SetPreferredHandler(HostHandler* handler)
{
	// Only null or a handler in this looper is accepted. Anything else leaves the preferred
	// handler unchanged.
	if (handler == nullptr || IndexOf(handler) >= 0)
		fPreferred = handler;
}

void HostLooper::AddCommonFilter(HostMessageFilter* filter)
{
	// A filter already attached to a looper is refused, which keeps the looper from deleting a
	// filter it was never given.
	if (filter == nullptr || filter->fLooper != nullptr)
		return;
	filter->fLooper = this;
	fCommonFilters.push_back(filter);
}

bool HostLooper::RemoveCommonFilter(HostMessageFilter* filter)
{
	auto found = std::find(fCommonFilters.begin(), fCommonFilters.end(), filter);
	if (found == fCommonFilters.end())
		return false;
	fCommonFilters.erase(found);
	// Ownership goes back to the caller. Clearing fLooper lets the filter be added again later.
	filter->fLooper = nullptr;
	return true;
}
