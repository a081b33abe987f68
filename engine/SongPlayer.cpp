#include "engine/SongPlayer.h"

#include "engine/FluidSynthesizer.h"
#include "engine/MixerCore.h"

#include <algorithm>

namespace {

constexpr uint64_t kMicrosecondsPerSecond { 1000000 };

uint32_t Saturate32(uint64_t value)
{
	// Positions and lengths are 32-bit microseconds: a song past about 71 minutes reports the
	// largest value rather than wrapping.
	return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

// a × b / c, rounded down or up, saturating: clock arithmetic that holds for song times of
// years. The 64-bit product is exact below about 12 days of microseconds at 44.1 kHz.
uint64_t MultiplyDivide(uint64_t a, uint64_t b, uint64_t c, bool roundUp = false)
{
	const uint64_t up = roundUp ? c - 1 : 0;
	if (a < (uint64_t { 1 } << 40) && b < (uint64_t { 1 } << 20))
		return (a * b + up) / c;
	__extension__ typedef unsigned __int128 Wide;
	const Wide result = (Wide { a } * b + up) / c;
	return result > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(result);
}

} // namespace

SongPlayer::SongPlayer(std::shared_ptr<MixerCore> core)
	: fCore(std::move(core))
{
}

SongPlayer::~SongPlayer() = default;

// ---------------------------------------------------------------- public calls

thread_local SongPlayer::CallbackToken* SongPlayer::tCurrentToken { nullptr };

// The thread's current token while a callback runs (callbacks nest when one stops its song or
// seeks a paused one).
class SongPlayer::CurrentTokenScope {
public:
	explicit CurrentTokenScope(CallbackToken* token)
		: fPrevious(tCurrentToken)
	{
		tCurrentToken = token;
	}
	~CurrentTokenScope() { tCurrentToken = fPrevious; }
	CurrentTokenScope(const CurrentTokenScope&) = delete;
	CurrentTokenScope& operator=(const CurrentTokenScope&) = delete;

private:
	CallbackToken* fPrevious;
};

// Runs one callback under its token, and ends its record when the callback returns.
class SongPlayer::CallbackScope {
public:
	CallbackScope(SongPlayer& player, std::shared_ptr<CallbackToken> token)
		: fPlayer(player)
		, fToken(std::move(token))
		, fCurrent(fToken.get())
	{
	}
	~CallbackScope() { fPlayer.EndCallback(fToken); }
	CallbackScope(const CallbackScope&) = delete;
	CallbackScope& operator=(const CallbackScope&) = delete;

private:
	SongPlayer& fPlayer;
	std::shared_ptr<CallbackToken> fToken;
	CurrentTokenScope fCurrent;
};

bool SongPlayer::IsCallbackCancelled() { return tCurrentToken && tCurrentToken->fCancelled.load(); }

BAEResult SongPlayer::Load(std::shared_ptr<const MidiSongData> song)
{
	Unload();
	auto chase = std::make_shared<const MidiChaseIndex>(*song);
	std::vector<uint32_t> metaIndex;
	for (size_t index = 0; index < song->fEvents.size(); ++index) {
		if (song->fEvents[index].IsMeta())
			metaIndex.push_back(static_cast<uint32_t>(index));
	}
	++fTransportCalls;
	std::lock_guard api(fApiMutex);
	{
		std::lock_guard render(fCore->RenderMutex());
		fSong = song;
		fChase = std::move(chase);
		PlaceAt(0);
	}
	fStoppedPosition = 0;
	std::lock_guard delivery(fDeliveryMutex);
	fDeliverySong = std::move(song);
	fMetaIndex = std::move(metaIndex);
	fMetaCursor = 0;
	return kBAENoError;
}

BAEResult SongPlayer::Unload()
{
	Stop();
	++fTransportCalls;
	{
		std::lock_guard api(fApiMutex);
		std::lock_guard render(fCore->RenderMutex());
		fCore->ClearActiveLocked(this);
		fSong.reset();
		fChase.reset();
		PlaceAt(0);
		fStoppedPosition = 0;
	}
	std::unique_lock delivery(fDeliveryMutex);
	fDeliverySong.reset();
	fMetaIndex.clear();
	fMetaCursor = 0;
	++fGeneration;
	CancelLocked(true, true, true);
	DrainLocked(delivery);
	return kBAENoError;
}

BAEResult SongPlayer::Start()
{
	++fTransportCalls;
	std::lock_guard api(fApiMutex);
	if (!fCore->IsOpen() || !fSong)
		return kBAENotReady;
	if (fStarted) {
		// Started again from another thread: that thread means it to sound.
		if (fArmed && !fArmer.IsMarkedThread())
			CommitLocked();
		return kBAENoError;
	}
	uint64_t startTime = 0;
	{
		std::lock_guard render(fCore->RenderMutex());
		fCore->SetActiveLocked(shared_from_this());
		if (FluidSynthesizer* synth = fCore->Synth()) {
			fRateFrames = static_cast<uint64_t>(synth->SampleRate());
		}
		fRunning = true;
		fPausedRender = false;
		fArmedRender = true;	// held until committed
		fEnding = false;
		fEndHeard = false;
		fNeedsState = true;	// a clean synthesizer state before the first event
		fBaseTime = SongTimeNow();
		fFramesSinceBase = 0;
		startTime = fBaseTime;
		PublishTimes();
		fCore->SetSongGain(static_cast<float>(fVolume.load()) / 65536.0f);
	}
	// Marked, then armed, then started: whoever sees the song started sees it armed, and the
	// notifier never looks at a start's thread before its mark (an old or empty mark would say
	// the thread had moved on, and commit the start at once).
	fArmCalls = fTransportCalls.load();
	fArmer.Mark();
	fArmed = true;
	fPaused = false;
	fStarted = true;
	{
		std::lock_guard delivery(fDeliveryMutex);
		fDelivering = true;
		fMetaCursor = FirstMetaAtOrAfter(startTime);
	}
	fCore->WakeNotifier();
	return kBAENoError;
}

void SongPlayer::CommitLocked()
{
	if (!fArmed)
		return;
	{
		std::lock_guard render(fCore->RenderMutex());
		fArmedRender = false;
		fBaseTime = SongTimeNow();
		fFramesSinceBase = 0;
		PublishTimes();
	}
	fArmed = false;
	fCore->WakeNotifier();
}

void SongPlayer::CommitStart()
{
	if (!fArmed)
		return;
	std::lock_guard api(fApiMutex);
	CommitLocked();
}

std::shared_ptr<SongPlayer::CallbackToken> SongPlayer::StopLocked(bool release)
{
	if (!fStarted)
		return nullptr;
	fStarted = false;
	fPaused = false;
	fArmed = false;
	{
		std::lock_guard render(fCore->RenderMutex());
		if (release && fCore->IsActiveLocked(this) && fCore->Synth()) {
			// Notes go into their release, and are gone a few tens of milliseconds later.
			fCore->Synth()->ReleaseAll();
			fCore->RequestFadeOutLocked();
		}
		fCore->ClearActiveLocked(this);
		fEnding = false;
		fEndHeard = false;
		fRunning = false;
		fPausedRender = false;
		fArmedRender = false;
		PlaceAt(0);
	}
	fStoppedPosition = 0;
	std::lock_guard delivery(fDeliveryMutex);
	fDelivering = false;
	fMetaCursor = 0;
	++fGeneration;
	// The done callback owed is in progress from here: a Stop or Unload on another thread that
	// finds the song already stopped waits for it rather than returning before it runs.
	return BeginCallbackLocked(CallbackKind::Done);
}

std::shared_ptr<SongPlayer::CallbackToken> SongPlayer::StopAndDrain()
{
	++fTransportCalls;
	std::shared_ptr<CallbackToken> done;
	{
		std::lock_guard api(fApiMutex);
		done = StopLocked(true);
	}
	std::unique_lock delivery(fDeliveryMutex);
	++fGeneration;
	CancelLocked(true, true, false);
	DrainLocked(delivery);
	return done;
}

BAEResult SongPlayer::Stop()
{
	if (auto done = StopAndDrain())
		CallDone(std::move(done));
	return kBAENoError;
}

void SongPlayer::Halt()
{
	if (auto done = StopAndDrain())
		EndCallback(done);	// no done callback
}

void SongPlayer::Detach()
{
	Halt();
	{
		std::unique_lock delivery(fDeliveryMutex);
		fTimeCallback = nullptr;
		fDoneCallback = nullptr;
		fMetaCallback = nullptr;
		++fGeneration;
		CancelLocked(true, true, true);
		DrainLocked(delivery);
	}
	std::lock_guard api(fApiMutex);
	std::lock_guard render(fCore->RenderMutex());
	fCore->ClearActiveLocked(this);
}

BAEResult SongPlayer::Pause()
{
	++fTransportCalls;
	{
		std::lock_guard api(fApiMutex);
		if (!fStarted || fPaused)
			return kBAENoError;
		{
			std::lock_guard render(fCore->RenderMutex());
			fPausedRender = true;
			fArmedRender = false;	// an armed start becomes a paused one: nothing has sounded
			if (fCore->IsActiveLocked(this) && fCore->Synth()) {
				fCore->Synth()->ReleaseAll();
				fCore->RequestFadeOutLocked();
			}
			fStoppedPosition = Saturate32(std::min<uint64_t>(SongTimeNow(), fSong->fLength));
		}
		{
			std::lock_guard delivery(fDeliveryMutex);
			fPaused = true;
		}
		fArmed = false;
	}
	// From here on the notifier delivers no meta-event; one it is delivering finishes first, so
	// the events a seek passes over next go out after it, in order.
	std::unique_lock delivery(fDeliveryMutex);
	DrainLocked(delivery);
	return kBAENoError;
}

BAEResult SongPlayer::Resume()
{
	++fTransportCalls;
	std::lock_guard api(fApiMutex);
	if (!fStarted)
		return kBAENoError;
	if (fArmed) {
		CommitLocked();
		return kBAENoError;
	}
	if (!fPaused)
		return kBAENoError;
	{
		std::lock_guard render(fCore->RenderMutex());
		fPausedRender = false;
		// Restart the clock where the sequencer stands, so the heard position goes on from the
		// paused one instead of stepping back by the output's latency.
		fBaseTime = SongTimeNow();
		fFramesSinceBase = 0;
		PublishTimes();
		// The pedals the pause lifted go down again, so the passage sounds as it would have.
		if (!fNeedsState && fCore->IsActiveLocked(this) && fCore->Synth())
			RestorePedals(*fCore->Synth());
	}
	fPaused = false;
	fCore->WakeNotifier();
	return kBAENoError;
}

uint32_t SongPlayer::Position() const
{
	const int64_t meta = fMetaPosition.load();
	if (meta >= 0 && fMetaPositionThread.load() == std::this_thread::get_id())
		return Saturate32(static_cast<uint64_t>(meta));
	if (fStarted && !fPaused)
		return Saturate32(HeardNow());
	return fStoppedPosition.load();
}

uint32_t SongPlayer::Length() const
{
	std::lock_guard api(fApiMutex);
	return fSong ? Saturate32(fSong->fLength) : 0;
}

BAEResult SongPlayer::Seek(uint32_t microseconds)
{
	++fTransportCalls;
	bool deliverPassed = false;
	uint64_t target = microseconds;
	bool toEnd = false;
	{
		std::lock_guard api(fApiMutex);
		if (!fSong)
			return kBAENotReady;
		// The length as reported (saturated for songs past 71 minutes) is the end.
		toEnd = target >= Saturate32(fSong->fLength);
		target = toEnd ? fSong->fLength : target;
		// The chase reads only the song: done before the render lock, which the audio thread
		// must not find taken for long.
		MidiChannelState state;
		const size_t cursor = fChase->Chase(*fSong, target, state);
		if (fArmed) {
			// Re-targeted before it sounded: it is committed once this caller has moved on.
			fArmCalls = fTransportCalls.load();
			fArmer.Mark();
		}
		std::lock_guard render(fCore->RenderMutex());
		PlaceChased(target, state, cursor);
		fEndHeard = false;
		if (fStarted) {
			fRunning = true;
			fEnding = false;
		}
		PublishTimes();
		fStoppedPosition = Saturate32(target);
		fMetaPosition = -1;	// a callback in progress now sees where the song is, not its event
		std::lock_guard delivery(fDeliveryMutex);
		const size_t first = FirstMetaAtOrAfter(target);
		if (!fStarted || first < fMetaCursor) {
			// Stopped, or sought backward: events from the target on are still to come.
			fMetaCursor = first;
		} else if (fPaused) {
			deliverPassed = true;
		}
		// Playing and sought forward: the notifier delivers the events passed over, in order,
		// before the ones that follow.
	}
	if (deliverPassed)
		DeliverMetaEvents(target, toEnd, false);
	else
		fCore->WakeNotifier();	// the next meta-event and the end have moved
	return kBAENoError;
}

BAEResult SongPlayer::SetVolume(int32_t volume)
{
	volume = std::max<int32_t>(volume, 0);
	fVolume = volume;
	std::lock_guard render(fCore->RenderMutex());
	if (fCore->IsActiveLocked(this))
		fCore->SetSongGain(static_cast<float>(volume) / 65536.0f);
	return kBAENoError;
}

template <typename Callback>
void SongPlayer::SetCallback(CallbackKind kind, Callback& slot, void*& slotReference, Callback callback, void* reference)
{
	std::unique_lock delivery(fDeliveryMutex);
	slot = callback;
	slotReference = reference;
	if (callback) {
		fCore->WakeNotifier();	// a notifier resting for want of callbacks takes up their pace
	} else {
		CancelLocked(kind == CallbackKind::Time, kind == CallbackKind::Meta, kind == CallbackKind::Done);
		DrainLocked(delivery);
	}
}

void SongPlayer::SetTimeCallback(BAETimeCallbackPtr callback, void* reference)
{
	SetCallback(CallbackKind::Time, fTimeCallback, fTimeReference, callback, reference);
}

void SongPlayer::SetDoneCallback(BAEDoneCallbackPtr callback, void* reference)
{
	SetCallback(CallbackKind::Done, fDoneCallback, fDoneReference, callback, reference);
}

void SongPlayer::SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference)
{
	SetCallback(CallbackKind::Meta, fMetaCallback, fMetaReference, callback, reference);
}

bool SongPlayer::CurrentMetaEvent(BAEMetaEventPlace* place)
{
	std::lock_guard delivery(fDeliveryMutex);
	if (fMetaThread != std::this_thread::get_id())
		return false;
	*place = fMetaPlace;
	return true;
}

// ---------------------------------------------------------------- delivery

void SongPlayer::DrainLocked(std::unique_lock<std::mutex>& lock)
{
	const auto me = std::this_thread::get_id();
	const auto settled = [&] {
		return std::all_of(fCallbacks.begin(), fCallbacks.end(),
			[&](const CallbackRecord& record) { return record.fThread == me || record.fAbandoned; });
	};
	if (fDelivered.wait_for(lock, kCallbackDrainTimeout, settled))
		return;
	// Still running: most likely waiting for something this caller holds. Nobody waits for it
	// again; cancelled, it learns so when it gets what it waits for.
	for (CallbackRecord& record : fCallbacks) {
		if (record.fThread != me)
			record.fAbandoned = true;
	}
}

void SongPlayer::CancelLocked(bool time, bool meta, bool done)
{
	const auto me = std::this_thread::get_id();
	for (CallbackRecord& record : fCallbacks) {
		const bool chosen = (record.fKind == CallbackKind::Time && time) || (record.fKind == CallbackKind::Meta && meta)
			|| (record.fKind == CallbackKind::Done && done);
		if (chosen && record.fThread != me)
			record.fToken->fCancelled = true;
	}
}

std::shared_ptr<SongPlayer::CallbackToken> SongPlayer::BeginCallbackLocked(CallbackKind kind)
{
	auto token = std::make_shared<CallbackToken>();
	fCallbacks.push_back({ std::this_thread::get_id(), kind, token, false });
	return token;
}

void SongPlayer::EndCallback(const std::shared_ptr<CallbackToken>& token)
{
	{
		std::lock_guard delivery(fDeliveryMutex);
		EraseCallbackLocked(token);
	}
	fDelivered.notify_all();
}

void SongPlayer::EraseCallbackLocked(const std::shared_ptr<CallbackToken>& token)
{
	const auto found = std::find_if(fCallbacks.begin(), fCallbacks.end(),
		[&](const CallbackRecord& record) { return record.fToken == token; });
	if (found != fCallbacks.end())
		fCallbacks.erase(found);
}

void SongPlayer::CallDone(std::shared_ptr<CallbackToken> token)
{
	BAEDoneCallbackPtr callback { nullptr };
	void* reference { nullptr };
	{
		std::lock_guard delivery(fDeliveryMutex);
		callback = fDoneCallback;
		reference = fDoneReference;
	}
	CallbackScope scope(*this, std::move(token));
	if (callback)
		callback(reference);
}

size_t SongPlayer::FirstMetaAtOrAfter(uint64_t time) const
{
	if (!fDeliverySong)
		return 0;
	const auto& events = fDeliverySong->fEvents;
	const auto found = std::lower_bound(fMetaIndex.begin(), fMetaIndex.end(), time,
		[&](uint32_t index, uint64_t value) { return events[index].fTime < value; });
	return static_cast<size_t>(found - fMetaIndex.begin());
}

void SongPlayer::DeliverMetaEvents(uint64_t limit, bool inclusive, bool whilePlaying)
{
	static const uint8_t kNoBytes[1] { 0 };
	std::unique_lock delivery(fDeliveryMutex);
	// Nothing due (the usual tick, or any tick of a paused song): no reason to wait for anyone.
	if (!MetaDueLocked(limit, inclusive, whilePlaying))
		return;
	// Events go out one at a time and in order: let a delivery on another thread finish first.
	DrainLocked(delivery);
	const uint64_t generation = fGeneration;
	const std::shared_ptr<const MidiSongData> song = fDeliverySong;	// held: the callbacks run unlocked
	// One record serves the whole run of events: between two of them this thread holds the lock,
	// so no one can tell it from one record per event, and a pre-scan that hands out a whole
	// song's meta-events costs little more than their calls. A cancellation ends the run.
	std::shared_ptr<CallbackToken> token;
	while (fGeneration == generation && fDeliverySong == song && !(token && token->fCancelled.load())
		&& MetaDueLocked(limit, inclusive, whilePlaying)) {
		const MidiEvent& event = song->fEvents[fMetaIndex[fMetaCursor]];
		++fMetaCursor;
		const BAEMetaEventCallbackPtr callback = fMetaCallback;
		void* const reference = fMetaReference;
		if (!callback)
			continue;	// passed with no one listening: not delivered later
		if (!token)
			token = BeginCallbackLocked(CallbackKind::Meta);
		fMetaThread = std::this_thread::get_id();
		fMetaPlace = { static_cast<int32_t>(fMetaCursor - 1), Saturate32(event.fTime), event.fTrack };
		delivery.unlock();
		{
			CurrentTokenScope current(token.get());
			const uint8_t* bytes = event.fPayloadLength ? song->PayloadOf(event) : kNoBytes;
			fMetaPositionThread = std::this_thread::get_id();
			fMetaPosition = static_cast<int64_t>(event.fTime);
			callback(reference, static_cast<BAEMetaType>(event.fMetaType), const_cast<uint8_t*>(bytes),
				static_cast<int32_t>(std::min<uint32_t>(event.fPayloadLength, INT32_MAX)));
			fMetaPosition = -1;
		}
		delivery.lock();
		fMetaThread = std::thread::id();
	}
	if (token) {
		EraseCallbackLocked(token);
		fDelivered.notify_all();
	}
}

uint64_t SongPlayer::NextMetaLocked() const
{
	if (!fDelivering || !fDeliverySong || fMetaCursor >= fMetaIndex.size())
		return UINT64_MAX;
	return fDeliverySong->fEvents[fMetaIndex[fMetaCursor]].fTime;
}

bool SongPlayer::MetaDueLocked(uint64_t limit, bool inclusive, bool whilePlaying) const
{
	if (whilePlaying && (fPaused || fArmed))
		return false;	// a paused song's events go out through a seek, on its caller's thread
	const uint64_t next = NextMetaLocked();
	return next != UINT64_MAX && (inclusive ? next <= limit : next < limit);
}

void SongPlayer::TryCommit()
{
	// Watched without the API lock: the starting thread may be about to call Pause, and must not
	// block on this. Its transport calls are counted before they take any lock, so a count
	// unchanged after a look at its thread means the look saw no call of ours.
	const uint64_t calls = fTransportCalls.load();
	if (!fArmer.HasMovedOn() || fTransportCalls.load() != calls)
		return;
	std::lock_guard api(fApiMutex);
	if (fArmed && fArmCalls == calls && fTransportCalls.load() == calls)
		CommitLocked();
}

void SongPlayer::Tick(bool timeCallback)
{
	if (!fStarted)
		return;
	if (fArmed) {
		TryCommit();
		if (fArmed)
			return;
	}
	uint64_t generation = 0;
	{
		std::lock_guard delivery(fDeliveryMutex);
		generation = fGeneration;
	}
	// Read the end first: once it is set, the heard time has reached the length and every
	// meta-event up to it goes out before the done callback.
	const bool ended = fEndHeard.exchange(false);
	const uint64_t heard = HeardNow();
	DeliverMetaEvents(heard, true, true);
	if (timeCallback && !fPaused) {
		std::unique_lock delivery(fDeliveryMutex);
		const BAETimeCallbackPtr callback = fTimeCallback;
		void* const reference = fTimeReference;
		// Looked at again under the lock: a Pause or Stop that returned meanwhile has no time
		// callback after it.
		if (callback && fDelivering && fGeneration == generation && fStarted && !fPaused) {
			auto token = BeginCallbackLocked(CallbackKind::Time);
			delivery.unlock();
			CallbackScope scope(*this, std::move(token));
			callback(reference, Saturate32(heard), 0);
		}
	}
	if (ended) {
		std::shared_ptr<CallbackToken> done;
		{
			// The last notes were released (their pedals lifted) when the last event went out:
			// their releases ring on as the music has them.
			std::lock_guard api(fApiMutex);
			done = StopLocked(false);
		}
		if (done)
			CallDone(std::move(done));
	}
}

std::chrono::microseconds SongPlayer::SleepBeforeNext(std::chrono::microseconds limit) const
{
	using std::chrono::microseconds;
	if (!fStarted || fPaused)
		return std::max(limit, kRestingSleep);	// a start or resume wakes the notifier
	if (fArmed)
		return std::min(limit, microseconds(1000));	// look at the starting thread again soon
	uint64_t next = UINT64_MAX;
	uint64_t length = 0;
	bool ticks = true;
	{
		std::lock_guard delivery(fDeliveryMutex);
		// With no one listening, a meta-event needs no wake-up (it is passed over at the next one).
		if (fMetaCallback)
			next = NextMetaLocked();
		// Without a time callback the ticks have nothing to do but notice the end: sleep
		// towards it instead of waking every period (a player without a window).
		ticks = fTimeCallback != nullptr || !fDeliverySong;
		length = fDeliverySong ? fDeliverySong->fLength : 0;
	}
	const uint64_t heard = HeardNow();
	if (!ticks) {
		const uint64_t toEnd = length > heard ? length - heard : 0;
		limit = std::max(limit, microseconds(static_cast<int64_t>(std::min<uint64_t>(toEnd, kRestingSleep.count()))));
		limit = std::max(limit, microseconds(MixerCore::kNotifyPeriod));	// at the end, the usual pace
	}
	if (next == UINT64_MAX)
		return limit;
	if (next <= heard)
		return microseconds(0);
	return std::min(limit, microseconds(static_cast<int64_t>(std::min<uint64_t>(next - heard, INT32_MAX))));
}

uint64_t SongPlayer::NextMetaTime() const
{
	if (!fStarted || fPaused || fArmed)
		return UINT64_MAX;
	std::lock_guard delivery(fDeliveryMutex);
	return fMetaCallback ? NextMetaLocked() : UINT64_MAX;
}

uint64_t SongPlayer::HeardNow() const
{
	for (;;) {
		const uint64_t sequence = fHeardSequence.load(std::memory_order_acquire);
		if (sequence & 1) {
			std::this_thread::yield();	// being written: a few stores from done, unless its thread was preempted
			continue;
		}
		const uint64_t heard = fHeardTime.load(std::memory_order_relaxed);
		const int64_t at = fHeardAt.load(std::memory_order_relaxed);
		const uint64_t reach = fHeardReach.load(std::memory_order_relaxed);
		// The clock is read before the triple is confirmed: a writer that starts after the
		// confirmation reads its own clock later, so what this returns never passes what the
		// next publication starts from (the position never steps back).
		// Held (stopped, paused, offline), it cannot move on: no clock to read.
		const int64_t now = reach == 0 ? at : std::chrono::duration_cast<std::chrono::nanoseconds>(
			std::chrono::steady_clock::now().time_since_epoch()).count();
		std::atomic_thread_fence(std::memory_order_seq_cst);
		if (fHeardSequence.load(std::memory_order_relaxed) != sequence)
			continue;
		const uint64_t elapsed = now > at ? static_cast<uint64_t>(now - at) / 1000 : 0;
		return heard + std::min(elapsed, reach);
	}
}

// ---------------------------------------------------------------- render path

uint64_t SongPlayer::SongTimeNow() const
{
	return SaturatingAdd(fBaseTime, MultiplyDivide(fFramesSinceBase, kMicrosecondsPerSecond, fRateFrames));
}

void SongPlayer::PublishTimes(bool continuous)
{
	const uint64_t sequencer = SongTimeNow();
	const uint64_t latency = fCore->LatencyMicroseconds();
	uint64_t heard = sequencer > latency ? sequencer - latency : 0;
	heard = std::max(heard, fBaseTime);
	const uint64_t length = fSong ? fSong->fLength : 0;
	// Marked as being written before the clock is read: a reader that got the old triple did
	// so before this point, so it can have moved it on no further than `now` below allows.
	const uint64_t sequence = fHeardSequence.load(std::memory_order_relaxed);
	fHeardSequence.store(sequence + 1, std::memory_order_relaxed);
	std::atomic_thread_fence(std::memory_order_seq_cst);
	const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
	if (continuous) {
		// Never behind what may have been reported before: an output slower than real time
		// would otherwise make the heard position step back at each block. That stays within
		// what the last reach allowed, which never passes what was rendered (plus the silent
		// clock's allowance).
		const uint64_t before = fHeardTime.load(std::memory_order_relaxed);
		const int64_t at = fHeardAt.load(std::memory_order_relaxed);
		const uint64_t elapsed = now > at ? static_cast<uint64_t>(now - at) / 1000 : 0;
		heard = std::max(heard, before + std::min(elapsed, fHeardReach.load(std::memory_order_relaxed)));
	}
	heard = std::min(heard, length);
	if (fEnding && heard >= length) {
		fEnding = false;
		fEndHeard = true;
	}
	// While the clock runs, what is heard moves on in real time from here, up to what has been
	// rendered; with no device, where nothing is ahead of the sequencer, up to about one block
	// of the silent clock past it.
	static constexpr uint64_t kSilentReach { 8000 };
	// Offline the position is exactly what has been rendered: it never moves on by itself.
	const bool running = (fRunning || fEnding) && !fPausedRender && !fArmedRender && fCore->RendersSongsLocked()
		&& !fCore->IsOffline();
	const uint64_t target = std::min(latency > 0 ? sequencer : SaturatingAdd(sequencer, kSilentReach), length);
	const uint64_t reach = running && target > heard ? target - heard : 0;
	fHeardTime.store(heard, std::memory_order_relaxed);
	fHeardAt.store(now, std::memory_order_relaxed);
	fHeardReach.store(reach, std::memory_order_relaxed);
	fHeardSequence.store(sequence + 2, std::memory_order_release);
}

void SongPlayer::PlaceAt(uint64_t time)
{
	// Chase: fold every event before the target into the channel state; nothing is sent yet.
	MidiChannelState state;
	const size_t cursor = fSong && fChase ? fChase->Chase(*fSong, time, state) : 0;
	PlaceChased(time, state, cursor);
}

void SongPlayer::PlaceChased(uint64_t time, const MidiChannelState& state, size_t cursor)
{
	fState = state;
	fCursor = cursor;
	fBaseTime = time;
	fFramesSinceBase = 0;
	fEnding = false;
	// The synthesizer takes the state at the next block this song sounds, after a short fade of
	// what it was playing.
	fNeedsState = true;
}

void SongPlayer::SendState(FluidSynthesizer& synth)
{
	synth.ResetChannels();
	fState.SendTo(synth);
	synth.SetGain(FluidSynthesizer::kBaseGain * fState.MasterGain());
	fNeedsState = false;
}

void SongPlayer::RestorePedals(FluidSynthesizer& synth)
{
	for (int channel = 0; channel < MidiChannelState::kChannels; ++channel) {
		const MidiChannelState::Channel& state = fState.ChannelAt(channel);
		for (const int pedal : { 64, 66 }) {
			if (state.fSet[pedal])
				synth.ControlChange(channel, pedal, state.fControllers[pedal]);
		}
	}
}

void SongPlayer::AdoptSynth(FluidSynthesizer& synth, double sampleRate)
{
	fBaseTime = SongTimeNow();
	fFramesSinceBase = 0;
	fRateFrames = static_cast<uint64_t>(sampleRate);
	SendState(synth);
}

void SongPlayer::DispatchEvent(const MidiEvent& event, FluidSynthesizer& synth)
{
	if (event.IsChannelMessage()) {
		const int channel = event.Channel();
		const int data1 = event.fData1 & 0x7F, data2 = event.fData2 & 0x7F;
		switch (event.Command()) {
		case 0x80: synth.NoteOff(channel, data1); break;
		case 0x90: synth.NoteOn(channel, data1, data2); break;
		case 0xA0: synth.KeyPressure(channel, data1, data2); break;
		case 0xB0: synth.ControlChange(channel, data1, data2); break;
		case 0xC0: synth.ProgramChange(channel, data1); break;
		case 0xD0: synth.ChannelPressure(channel, data1); break;
		case 0xE0: synth.PitchBend(channel, data1 | (data2 << 7)); break;
		default: break;
		}
		return;
	}
	if (!event.IsSysex() || event.fPayloadLength == 0)
		return;
	const uint8_t* bytes = fSong->PayloadOf(event);
	uint32_t length = event.fPayloadLength;
	if (bytes[0] == 0xF0) {
		++bytes;
		--length;
	}
	const auto meaning = MidiChannelState::ParseSysex(bytes, length);
	switch (meaning.fKind) {
	case MidiChannelState::SysexKind::SystemReset:
		// The synthesizer leaves resets to its caller: power-on state on every channel.
		synth.ResetChannels();
		synth.SetGain(FluidSynthesizer::kBaseGain);
		break;
	case MidiChannelState::SysexKind::MasterVolume:
		synth.SetGain(FluidSynthesizer::kBaseGain * (meaning.fValue / 16383.0f));
		break;
	case MidiChannelState::SysexKind::DrumPart:
		synth.SetDrumChannel(meaning.fChannel, meaning.fDrums, fState.ChannelAt(meaning.fChannel).fControllers[0]);
		// The part's program is looked up again in the drum (or melodic) banks.
		synth.ProgramChange(meaning.fChannel, fState.ChannelAt(meaning.fChannel).fProgram);
		break;
	case MidiChannelState::SysexKind::Other:
		// Hand the rest (tuning and the like) to the synthesizer without the end byte.
		if (length > 0 && bytes[length - 1] == 0xF7)
			--length;
		synth.Sysex(bytes, static_cast<int>(length));
		break;
	}
}

int SongPlayer::DispatchDue(FluidSynthesizer& synth, int frames)
{
	if (fNeedsState) {
		fCore->FadeOutLocked(synth);
		SendState(synth);
	}
	if (!fRunning || !fSong)
		return frames;
	const auto& events = fSong->fEvents;
	while (fCursor < events.size()) {
		const MidiEvent& event = events[fCursor];
		// The event's frame, counted from the clock's base, rounded up: never early.
		const uint64_t offset = event.fTime > fBaseTime ? event.fTime - fBaseTime : 0;
		const uint64_t frame = MultiplyDivide(offset, fRateFrames, kMicrosecondsPerSecond, true);
		if (frame > fFramesSinceBase)
			return static_cast<int>(std::min<uint64_t>(frames, frame - fFramesSinceBase));
		DispatchEvent(event, synth);
		fState.Apply(event, *fSong);
		++fCursor;
	}
	// Every event is out: let the last notes ring and run the clock on until the end is heard.
	fRunning = false;
	fEnding = true;
	synth.ReleaseAll();
	return frames;
}

void SongPlayer::AdvanceClock(int frames)
{
	fFramesSinceBase += static_cast<uint64_t>(frames);
	PublishTimes(true);
}
