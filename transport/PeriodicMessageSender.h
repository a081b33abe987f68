// The repeat of one press: a thread of its own, "ButtonRepeatingThread", that sends a copy of
// the pressing message to the button's target half a second after the press began and then
// once every period, until the button asks it to quit.
//
// Threads: Launch and Quit run on the window's thread. The sender belongs to its thread, which
// deletes it when it stops; after Quit the button never touches it again. The quit flag is the
// only datum both sides touch. It is read before each send, so at most one message can follow
// a Quit that lands between the check and the send.
#pragma once

#include <atomic>
#include <memory>

#include "host/app/HostMessage.h"
#include "host/app/HostMessenger.h"
#include "transport/ButtonTiming.h"

class PeriodicMessageSender {
public:
	// A running sender, or null when the thread did not start (the press then goes on without
	// a repeat). `timing` may be null: the host's clock and threads.
	static PeriodicMessageSender* Launch(HostMessenger target, const HostMessage* message,
		bigtime_t period, std::shared_ptr<ButtonTiming> timing = nullptr);
	// Asks the thread to stop; it wakes from its sleep at once and sends nothing more.
	void Quit();

	// The thread's entry: runs the sender, then deletes it.
	static int32 TrackBinder(void* sender);

	static constexpr bigtime_t kFirstDelay = 500000;

private:
	PeriodicMessageSender(HostMessenger target, const HostMessage& message, bigtime_t period,
		std::shared_ptr<ButtonTiming> timing);
	void Run();

	HostMessenger fTarget;
	HostMessage fMessage;
	bigtime_t fPeriod;
	std::atomic<bool> fRequestToQuit { false };
	std::shared_ptr<ButtonTiming> fTiming;
};
