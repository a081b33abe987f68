// Tells, from another thread, whether a thread has moved on since a moment it marked: it has
// blocked (waited for a lock, a message, a sleep) or has used a few milliseconds of processor
// time. A thread that was merely preempted, however long it waits to run again, has done
// neither. SongPlayer uses it to learn that the thread that started a song is done with the
// calls that follow a start (see SongPlayer.h). Linux only: reads the kernel's per-thread
// counters. Mark on one thread at a time; HasMovedOn from any thread (a Mark meanwhile may give a
// mixed answer, which the owner tells by other means: SongPlayer counts its transport calls).
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include <sys/types.h>

class ThreadWatch {
public:
	// Processor time after which a thread that never blocks counts as having moved on.
	static constexpr int64_t kBusyNanoseconds { 5000000 };

	// Records the calling thread and its counters now.
	void Mark();
	// On any thread: true once the marked thread has blocked or used kBusyNanoseconds of
	// processor time since Mark, or has ended.
	bool HasMovedOn() const;
	bool IsMarkedThread() const;

private:
	// The thread's voluntary context switches, or -1 when it cannot be read (the thread ended).
	int64_t VoluntarySwitches() const;

	std::atomic<pid_t> fThread { 0 };
	std::atomic<clockid_t> fClock { CLOCK_THREAD_CPUTIME_ID };
	std::atomic<int64_t> fCpuAtMark { 0 };
	std::atomic<int64_t> fSwitchesAtMark { 0 };
};
