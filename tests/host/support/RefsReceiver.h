// Stands in for the application a file panel sends to: keeps the code and the file names of
// every message it gets.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/app/HostLooper.h"
#include "host/app/HostMessage.h"

namespace thread_test {

class RefsReceiver : public HostLooper {
public:
	RefsReceiver() : HostLooper("receiver") {}
	void MessageReceived(HostMessage* message) override
	{
		std::vector<std::string> names;
		HostEntryRef ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == HOST_OK; i++)
			names.push_back(ref.Name());
		std::lock_guard lock(fLock);
		fCodes.push_back(message->what);
		fReceived.push_back(names);
	}
	// The names of each message's "refs", in the order the messages came.
	std::vector<std::vector<std::string>> Received()
	{
		std::lock_guard lock(fLock);
		return fReceived;
	}
	std::vector<uint32> Codes()
	{
		std::lock_guard lock(fLock);
		return fCodes;
	}

private:
	std::mutex fLock;
	std::vector<std::vector<std::string>> fReceived;
	std::vector<uint32> fCodes;
};

} // namespace thread_test
