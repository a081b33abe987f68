/*
 * Implements ThreadWatch on Linux. Mark records the calling thread's kernel id, its processor-time
 * clock and reading, and its voluntary context-switch count. HasMovedOn later compares fresh
 * readings of the switch count (from /proc) and of that clock against those marks.
 */
#include "engine/ThreadWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int64_t Nanoseconds(const timespec& time) { return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; }

} // namespace

void ThreadWatch::Mark()
{
	fThread = ::gettid();
	timespec cpu {};
	clockid_t clock {};
	if (pthread_getcpuclockid(pthread_self(), &clock) != 0 || clock_gettime(clock, &cpu) != 0)
		clock = CLOCK_THREAD_CPUTIME_ID;
	fClock = clock;
	fCpuAtMark = Nanoseconds(cpu);
	rusage usage {};
	getrusage(RUSAGE_THREAD, &usage);
	fSwitchesAtMark = usage.ru_nvcsw;
}

bool ThreadWatch::IsMarkedThread() const { return fThread == ::gettid(); }

int64_t ThreadWatch::VoluntarySwitches() const
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(fThread.load()));
	FILE* file = std::fopen(path, "re");
	if (!file)
		return -1;
	char line[256];
	int64_t count = -1;
	while (std::fgets(line, sizeof line, file)) {
		static constexpr char kKey[] = "voluntary_ctxt_switches:";
		if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
			count = std::strtoll(line + sizeof kKey - 1, nullptr, 10);
			break;
		}
	}
	std::fclose(file);
	return count;
}

bool ThreadWatch::HasMovedOn() const
{
	if (fThread.load() == 0)
		return true;
	const int64_t switches = VoluntarySwitches();
	// A changed switch count means the thread blocked at least once since Mark. An unreadable
	// count means /proc lists no such task. Either way the thread counts as moved on.
	if (switches < 0 || switches != fSwitchesAtMark)
		return true;
	timespec cpu {};
	if (clock_gettime(fClock, &cpu) != 0)
		return true;	// the thread has ended
	// Example: with kBusyNanoseconds at 5000000, a thread that has run 5 ms since Mark without
	// blocking counts as moved on.
	return Nanoseconds(cpu) - fCpuAtMark >= kBusyNanoseconds;
}
