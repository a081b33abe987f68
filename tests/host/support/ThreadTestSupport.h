// Helpers for tests that coordinate with looper threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace thread_test {

// A one-shot flag threads can wait on.
class Gate {
public:
	void Open();
	void Wait();

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fOpen { false };
};

// Waits until `done` holds, checking every millisecond (bounded to ten seconds).
bool Eventually(const std::function<bool()>& done);

} // namespace thread_test
