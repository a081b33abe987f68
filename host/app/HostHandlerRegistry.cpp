#include "host/app/HostHandlerRegistry.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "host/app/HostHandler.h"
#include "host/app/HostLooper.h"

namespace {

struct Entry {
	HostHandler* handler { nullptr };
	HostLooper* looper { nullptr }; // set while the handler is a live looper
	int64 owner { 0 }; // token of the looper the handler belongs to
	int32 pins { 0 };
};

// Never destroyed: looper threads may still be running while the process runs its exit
// handlers.
struct Registry {
	std::mutex lock;
	std::condition_variable unpinned;
	std::unordered_map<int64, Entry> entries;
};
Registry& sRegistry = *new Registry;
std::mutex& sLock = sRegistry.lock;
std::condition_variable& sUnpinned = sRegistry.unpinned;
auto& sEntries = sRegistry.entries;
std::atomic<int64> sNextToken { 1 };

// Under `lock`: the entry stops resolving to a looper, then waits until nobody holds it pinned.
// Holds the entry by reference across the wait: a Register meanwhile may rehash the map, which
// moves no element but invalidates iterators. False for an unknown token.
bool DetachLooper(std::unique_lock<std::mutex>& lock, int64 token)
{
	auto found = sEntries.find(token);
	if (found == sEntries.end())
		return false;
	Entry& entry = found->second;
	entry.looper = nullptr;
	sUnpinned.wait(lock, [&] { return entry.pins == 0; });
	return true;
}

} // namespace

int64 HostHandlerRegistry::Register(HostHandler* handler)
{
	int64 token = sNextToken.fetch_add(1);
	std::lock_guard lock(sLock);
	sEntries[token].handler = handler;
	return token;
}

void HostHandlerRegistry::Unregister(int64 token)
{
	std::unique_lock lock(sLock);
	if (DetachLooper(lock, token))
		sEntries.erase(token);
}

void HostHandlerRegistry::SetLooper(int64 token, HostLooper* looper)
{
	std::lock_guard lock(sLock);
	auto found = sEntries.find(token);
	if (found != sEntries.end()) {
		found->second.looper = looper;
		found->second.owner = token;
	}
}

void HostHandlerRegistry::ClearLooper(int64 token)
{
	std::unique_lock lock(sLock);
	DetachLooper(lock, token);
}

void HostHandlerRegistry::SetOwner(int64 handlerToken, int64 looperToken)
{
	std::lock_guard lock(sLock);
	auto found = sEntries.find(handlerToken);
	if (found != sEntries.end())
		found->second.owner = looperToken;
}

HostLooper* HostHandlerRegistry::Pin(int64 looperToken, int64 handlerToken, HostHandler** handler)
{
	std::lock_guard lock(sLock);
	auto looper = sEntries.find(looperToken);
	if (looperToken == 0 || looper == sEntries.end() || looper->second.looper == nullptr)
		return nullptr;
	HostHandler* target = looper->second.handler;
	if (handlerToken != 0 && handlerToken != looperToken) {
		auto found = sEntries.find(handlerToken);
		if (found == sEntries.end() || found->second.owner != looperToken)
			return nullptr;
		target = found->second.handler;
	}
	looper->second.pins++;
	if (handler != nullptr)
		*handler = target;
	return looper->second.looper;
}

void HostHandlerRegistry::Unpin(int64 looperToken)
{
	std::lock_guard lock(sLock);
	auto found = sEntries.find(looperToken);
	if (found != sEntries.end() && found->second.pins > 0 && --found->second.pins == 0)
		sUnpinned.notify_all();
}

HostLooper* HostHandlerRegistry::PinOwner(int64 handlerToken, int64* looperToken)
{
	std::lock_guard lock(sLock);
	auto handler = sEntries.find(handlerToken);
	if (handler == sEntries.end() || handler->second.owner == 0)
		return nullptr;
	auto looper = sEntries.find(handler->second.owner);
	if (looper == sEntries.end() || looper->second.looper == nullptr)
		return nullptr;
	looper->second.pins++;
	*looperToken = looper->first;
	return looper->second.looper;
}

HostHandler* HostHandlerRegistry::HandlerIn(int64 handlerToken, int64 looperToken)
{
	std::lock_guard lock(sLock);
	auto found = sEntries.find(handlerToken);
	if (found == sEntries.end() || found->second.owner != looperToken)
		return nullptr;
	return found->second.handler;
}

bool HostHandlerRegistry::IsAlive(int64 looperToken, int64 handlerToken)
{
	std::lock_guard lock(sLock);
	auto looper = sEntries.find(looperToken);
	if (looperToken == 0 || looper == sEntries.end() || looper->second.looper == nullptr)
		return false;
	// A quitting looper takes no more messages, so it no longer counts as a target. (Lock
	// order: the registry's mutex may be held while a looper's own mutex is taken, never the
	// other way round.)
	if (looper->second.looper->IsQuitting())
		return false;
	if (handlerToken == 0 || handlerToken == looperToken)
		return true;
	auto found = sEntries.find(handlerToken);
	return found != sEntries.end() && found->second.owner == looperToken;
}
