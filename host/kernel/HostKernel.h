// Threads and time.
//
// A thread id is the system's own id of the thread (the one `ps -L` and /proc show), for
// spawned threads and for any other thread asking find_thread(nullptr). A spawned thread starts
// suspended and runs its function once resume_thread is called; it carries its name (the first
// 15 bytes, the system's limit) in the system's thread list. Priorities are accepted for
// compatibility and not applied: every thread runs at the process's normal priority.
#pragma once

#include "host/kernel/HostStatus.h"

using thread_func = int32 (*)(void* data);

enum : int32 {
	HOST_LOW_PRIORITY = 5,
	HOST_NORMAL_PRIORITY = 10,
	HOST_DISPLAY_PRIORITY = 15,
	HOST_URGENT_DISPLAY_PRIORITY = 20,
	HOST_REAL_TIME_DISPLAY_PRIORITY = 100,
	HOST_URGENT_PRIORITY = 110,
	HOST_REAL_TIME_PRIORITY = 120,
};

// A new suspended thread, or a negative status (null function, no resources).
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
// Starts a spawned thread. HOST_BAD_THREAD_ID for an unknown or already started one.
status_t resume_thread(thread_id thread);
// Waits until a spawned thread has returned and gives its result. HOST_BAD_THREAD_ID when the
// thread is unknown or has already finished and been forgotten; HOST_WOULD_BLOCK when a thread
// waits for itself or for a thread that was never resumed.
status_t wait_for_thread(thread_id thread, status_t* result);
// The calling thread's id for a null name; otherwise a spawned thread of that name, or
// HOST_NAME_NOT_FOUND.
thread_id find_thread(const char* name);
// Renames a thread of this process (the first 15 bytes are kept).
status_t rename_thread(thread_id thread, const char* name);

// Sleeps for the microseconds given (nothing for 0 or less).
status_t snooze(bigtime_t microseconds);
// Sleeps until the system_time() given.
status_t snooze_until(bigtime_t time);
// Monotonic time in microseconds since an arbitrary start (the system's boot).
bigtime_t system_time();
