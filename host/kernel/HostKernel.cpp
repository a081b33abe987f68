#include "host/kernel/HostKernel.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMaxThreadName = 15;

// One spawned thread, shared by the thread itself and whoever waits for it.
struct SpawnedThread {
	thread_func function { nullptr };
	void* data { nullptr };
	std::string name;
	thread_id id { -1 };
	bool idKnown { false };
	bool resumed { false };
	bool finished { false };
	status_t result { HOST_OK };
	std::mutex lock;
	std::condition_variable changed;
};

// Spawned threads by id. A finished thread stays (with its result) until someone waits for it
// or, if nobody does, until kRememberedFinished later threads have finished.
// The table is never destroyed: detached threads may still be finishing while the process
// runs its exit handlers.
constexpr size_t kRememberedFinished = 256;
struct ThreadTable {
	std::mutex lock;
	std::map<thread_id, std::shared_ptr<SpawnedThread>> threads;
	std::deque<std::weak_ptr<SpawnedThread>> finished;
};
ThreadTable& sTable = *new ThreadTable;
std::mutex& sTableLock = sTable.lock;
auto& sThreads = sTable.threads;
auto& sFinished = sTable.finished;

thread_id CurrentThread()
{
	// Asked on every lock and unlock: ask the system once per thread.
	thread_local const thread_id tCurrent = static_cast<thread_id>(syscall(SYS_gettid));
	return tCurrent;
}

std::shared_ptr<SpawnedThread> Lookup(thread_id id)
{
	std::lock_guard lock(sTableLock);
	auto found = sThreads.find(id);
	return found == sThreads.end() ? nullptr : found->second;
}

void* ThreadEntry(void* argument)
{
	auto* holder = static_cast<std::shared_ptr<SpawnedThread>*>(argument);
	std::shared_ptr<SpawnedThread> self = std::move(*holder);
	delete holder;

	pthread_setname_np(pthread_self(), self->name.substr(0, kMaxThreadName).c_str());
	const thread_id id = CurrentThread();
	// Lock order: the table's lock is never taken while a thread's own lock is held.
	{
		std::lock_guard table(sTableLock);
		sThreads[id] = self;
	}
	{
		std::unique_lock lock(self->lock);
		self->id = id;
		self->idKnown = true;
		self->changed.notify_all();
		self->changed.wait(lock, [&] { return self->resumed; });
	}
	status_t result = self->function(self->data);
	{
		std::lock_guard table(sTableLock);
		sFinished.push_back(self);
		while (sFinished.size() > kRememberedFinished) {
			if (std::shared_ptr<SpawnedThread> old = sFinished.front().lock()) {
				auto found = sThreads.find(old->id);
				if (found != sThreads.end() && found->second == old)
					sThreads.erase(found);
			}
			sFinished.pop_front();
		}
	}
	// Last: a waiter may let the process end as soon as it sees this.
	std::lock_guard lock(self->lock);
	self->result = result;
	self->finished = true;
	self->changed.notify_all();
	return nullptr;
}

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	(void)priority;
	if (function == nullptr)
		return HOST_BAD_VALUE;
	auto thread = std::make_shared<SpawnedThread>();
	thread->function = function;
	thread->data = data;
	thread->name = name != nullptr ? name : "unnamed thread";

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	auto* holder = new std::shared_ptr<SpawnedThread>(thread);
	pthread_t handle;
	int error = pthread_create(&handle, &attributes, ThreadEntry, holder);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete holder;
		return HOST_NO_MEMORY;
	}
	std::unique_lock lock(thread->lock);
	thread->changed.wait(lock, [&] { return thread->idKnown; });
	return thread->id;
}

status_t resume_thread(thread_id id)
{
	std::shared_ptr<SpawnedThread> thread = Lookup(id);
	if (thread == nullptr)
		return HOST_BAD_THREAD_ID;
	std::lock_guard lock(thread->lock);
	if (thread->resumed)
		return HOST_BAD_THREAD_ID;
	thread->resumed = true;
	thread->changed.notify_all();
	return HOST_OK;
}

status_t wait_for_thread(thread_id id, status_t* result)
{
	if (id == CurrentThread())
		return HOST_WOULD_BLOCK;
	std::shared_ptr<SpawnedThread> thread = Lookup(id);
	if (thread == nullptr)
		return HOST_BAD_THREAD_ID;
	{
		std::unique_lock lock(thread->lock);
		if (!thread->resumed)
			return HOST_WOULD_BLOCK;
		thread->changed.wait(lock, [&] { return thread->finished; });
		if (result != nullptr)
			*result = thread->result;
	}
	// Waited for: forget it (unless its id already belongs to a newer thread).
	std::lock_guard table(sTableLock);
	auto found = sThreads.find(id);
	if (found != sThreads.end() && found->second == thread)
		sThreads.erase(found);
	return HOST_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr)
		return CurrentThread();
	std::lock_guard lock(sTableLock);
	for (const auto& [id, thread] : sThreads) {
		std::lock_guard threadLock(thread->lock);
		if (!thread->finished && thread->name == name)
			return id;
	}
	return HOST_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id id, const char* name)
{
	if (name == nullptr)
		return HOST_BAD_VALUE;
	std::string shortName = std::string(name).substr(0, kMaxThreadName);
	std::string path = "/proc/self/task/" + std::to_string(id) + "/comm";
	FILE* file = std::fopen(path.c_str(), "w");
	if (file == nullptr)
		return HOST_BAD_THREAD_ID;
	std::fputs(shortName.c_str(), file);
	std::fclose(file);
	if (std::shared_ptr<SpawnedThread> thread = Lookup(id)) {
		std::lock_guard lock(thread->lock);
		thread->name = name;
	}
	return HOST_OK;
}

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t snooze_until(bigtime_t time)
{
	timespec when { static_cast<time_t>(time / 1000000), static_cast<long>(time % 1000000) * 1000 };
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
	}
	return HOST_OK;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return HOST_OK;
	const bigtime_t now = system_time();
	// Saturate: snooze(HOST_INFINITE_TIMEOUT) sleeps (practically) for ever instead of wrapping.
	return snooze_until(microseconds > INT64_MAX - now ? INT64_MAX : now + microseconds);
}
