// Where the reply to a synchronous send lands. Internal to host/.
// The sender keeps the slot; every copy of the sent message shares one token. The token's
// end without a reply (the last copy destroyed: dropped, or still queued when the target quit)
// wakes the sender with "abandoned".
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/app/HostMessage.h"

struct HostReplySlot {
	enum class State { kWaiting, kReplied, kAbandoned, kSenderGone };

	std::mutex lock;
	std::condition_variable changed;
	State state { State::kWaiting };
	HostMessage reply;
};

class HostReplyToken {
public:
	explicit HostReplyToken(std::shared_ptr<HostReplySlot> slot) : fSlot(std::move(slot)) {}
	~HostReplyToken()
	{
		std::lock_guard lock(fSlot->lock);
		if (fSlot->state == HostReplySlot::State::kWaiting) {
			fSlot->state = HostReplySlot::State::kAbandoned;
			fSlot->changed.notify_all();
		}
	}
	HostReplyToken(const HostReplyToken&) = delete;
	HostReplyToken& operator=(const HostReplyToken&) = delete;

	// The first reply wins; later ones fail with HOST_BAD_VALUE, and a reply to a sender that
	// stopped waiting fails with HOST_BAD_PORT_ID.
	status_t Deliver(const HostMessage& reply)
	{
		std::lock_guard lock(fSlot->lock);
		if (fSlot->state == HostReplySlot::State::kSenderGone)
			return HOST_BAD_PORT_ID;
		if (fSlot->state != HostReplySlot::State::kWaiting)
			return HOST_BAD_VALUE;
		fSlot->reply = reply;
		fSlot->state = HostReplySlot::State::kReplied;
		fSlot->changed.notify_all();
		return HOST_OK;
	}

	bool Waiting() const
	{
		std::lock_guard lock(fSlot->lock);
		return fSlot->state == HostReplySlot::State::kWaiting;
	}

private:
	std::shared_ptr<HostReplySlot> fSlot;
};
