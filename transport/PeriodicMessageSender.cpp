#include "transport/PeriodicMessageSender.h"

#include <algorithm>

PeriodicMessageSender::PeriodicMessageSender(HostMessenger target, const HostMessage& message,
	bigtime_t period, std::shared_ptr<ButtonTiming> timing)
	:
	fTarget(std::move(target)),
	fMessage(message),
	fPeriod(period),
	fTiming(std::move(timing))
{
}

PeriodicMessageSender*
PeriodicMessageSender::Launch(HostMessenger target, const HostMessage* message, bigtime_t period,
	std::shared_ptr<ButtonTiming> timing)
{
	if (message == nullptr)
		return nullptr;
	if (timing == nullptr)
		timing = std::make_shared<ButtonTiming>();
	auto* sender = new PeriodicMessageSender(std::move(target), *message, period, timing);
	thread_id thread = timing->StartThread(TrackBinder, "ButtonRepeatingThread",
		HOST_NORMAL_PRIORITY, sender);
	if (thread <= 0) {
		delete sender;
		return nullptr;
	}
	return sender;
}

void
PeriodicMessageSender::Quit()
{
	// The thread may delete this sender as soon as it sees the flag: nothing of it is touched
	// after the store.
	std::shared_ptr<ButtonTiming> timing = fTiming;
	fRequestToQuit.store(true, std::memory_order_release);
	timing->Interrupt();
}

int32
PeriodicMessageSender::TrackBinder(void* sender)
{
	auto* self = static_cast<PeriodicMessageSender*>(sender);
	self->Run();
	delete self;
	return 0;
}

void
PeriodicMessageSender::Run()
{
	// Deadlines are counted from the press, so the period does not drift with the time each
	// send takes. A sender that fell a whole period behind (a busy target) starts counting
	// afresh rather than sending the missed ones in a burst.
	const bigtime_t period = std::max<bigtime_t>(fPeriod, 1);
	bigtime_t deadline = fTiming->Now() + kFirstDelay;
	while (true) {
		fTiming->SleepUntil(deadline, fRequestToQuit);
		if (fRequestToQuit.load(std::memory_order_acquire))
			return;
		fTarget.SendMessage(&fMessage, nullptr, HOST_INFINITE_TIMEOUT);
		deadline += period;
		bigtime_t now = fTiming->Now();
		if (now > deadline + period)
			deadline = now;
	}
}
