// A clock for the transport buttons that moves only when the test advances it, so repeat
// timings are exact and no test sleeps for them. Sleepers wake when the clock passes their
// deadline or when their sender quits; thread starts can be made to fail.
#pragma once

#include "transport/ButtonTiming.h"

class FakeTiming : public ButtonTiming {
public:
	static constexpr bigtime_t kStart = 1000000000;

	bigtime_t Now() override;
	void SleepUntil(bigtime_t deadline, const std::atomic<bool>& quit) override;
	thread_id StartThread(thread_func function, const char* name, int32 priority, void* data) override;

	void Advance(bigtime_t microseconds);
	// Waits (up to five real seconds) until sleeps have begun `count` times in all; false if not.
	bool WaitForSleeps(int count);
	int Sleeps();
	void SetStartsFail(bool fail);
	int Starts();

private:
	bigtime_t fNow { kStart };
	int fSleeps { 0 };
	int fStarts { 0 };
	bool fStartsFail { false };
};

// Waits (up to five real seconds) until no "ButtonRepeatingThread" runs; false if one still does.
bool NoRepeatThreadRuns();
