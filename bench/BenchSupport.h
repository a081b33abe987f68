// Clocks shared by the benchmarks.
#pragma once

#include <chrono>
#include <ctime>

namespace bench {

// A steady-clock span in seconds.
inline double Seconds(std::chrono::steady_clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}

// CPU time of this thread in seconds: the machines running the benchmarks are shared, and the
// ratios compare work, not how much of the wall clock other processes took.
inline double ThreadSeconds()
{
	timespec now {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace bench
