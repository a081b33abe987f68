// The process's registry of live handlers, keyed by never-reused tokens. Internal to host/.
// While its mutex is held, only a looper's internal state mutex may be taken (never a looper's
// lock, never another wait).
#pragma once

#include "host/kernel/HostStatus.h"

class HostHandler;
class HostLooper;

class HostHandlerRegistry {
public:
	static int64 Register(HostHandler* handler);
	static void Unregister(int64 token);
	// Marks a handler as a looper (after it is fully built) or no longer one (while it goes).
	// Clearing waits until no thread holds the looper pinned.
	static void SetLooper(int64 token, HostLooper* looper);
	static void ClearLooper(int64 token);
	// Which looper a handler belongs to now (0 for none).
	static void SetOwner(int64 handlerToken, int64 looperToken);

	// The looper of `looperToken`, kept from being destroyed until Unpin; null when it is gone
	// or, with a handler token other than 0, when that handler no longer belongs to it.
	static HostLooper* Pin(int64 looperToken, int64 handlerToken, HostHandler** handler = nullptr);
	static void Unpin(int64 looperToken);
	// The looper the handler belongs to now (its token in *looperToken), pinned as by Pin; null
	// when the handler belongs to none or its looper is going.
	static HostLooper* PinOwner(int64 handlerToken, int64* looperToken);
	// The handler of the token, if it lives and belongs to the looper of `looperToken`.
	static HostHandler* HandlerIn(int64 handlerToken, int64 looperToken);
	// Whether the looper lives and is not quitting (and, with a handler token other than 0,
	// still holds that handler).
	static bool IsAlive(int64 looperToken, int64 handlerToken);
};
