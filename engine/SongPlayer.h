// One song's playback: its events, the sequencer's cursor and clock, the channel state it has
// built up, the transport, and the delivery of its callbacks. BAEMidiSong is its public face;
// MixerCore renders it.
//
// Threads and locks:
// - fApiMutex serialises the public calls (load, start, stop, seek, ...). It is never held
//   while a callback runs, nor while a call waits for a callback on another thread.
// - The sequencer state (cursor, clock, channel state, running flags) belongs to the render
//   path and is read or written only under the mixer's render lock (MixerCore::fRenderMutex).
//   The audio thread only try-locks it; callers lock it briefly to apply a transport change.
// - fDeliveryMutex guards the callbacks, the meta-event cursor and the records of the callbacks
//   in progress. Callbacks run with no lock held; fDelivered signals when one returns.
// - The heard position and the end-of-song flag are atomics published by the render path,
//   with the moment of publication, so the notifier can tell the position heard at any instant.
// Lock order: fApiMutex, then the render lock, then fDeliveryMutex.
//
// A start is armed, then committed. Start arms the song: it counts as playing, but the render
// path holds its clock and sends none of its events, and no callback of it goes out, until the
// start is committed. A Pause from any thread before the commit turns it into a start that is
// paused at once (nothing sounded, nothing delivered: a seek then delivers the events it passes
// on its caller's thread); a seek re-targets it. The start is committed by any other transport
// call, by offline rendering, or by the notifier once the thread that started the song shows it
// has moved on: it has blocked or used a few milliseconds of processor time since its last
// transport call (ThreadWatch). A thread preempted between Start and Pause has done neither, so
// "start, pause, seek" (a pre-scan of the meta-events) and "start, seek" (a start at a position)
// never sound or deliver anything before the pause or away from the seek's target, however
// the threads are scheduled.
//
// Cancellation: once Stop, Unload, clearing a callback or destroying the song has returned, a
// callback still in progress on another thread is cancelled (Stop cancels time and meta-event
// callbacks; a done callback in progress reports a stop that came before and goes on).
// IsCallbackCancelled, called from inside a callback, tells it so: a callback that had to wait
// for a lock (a window's) looks after taking it and then does nothing. Calls wait for callbacks
// in progress elsewhere at most kCallbackDrainTimeout, and never twice for the same one: a
// callback that outlasted one wait is not waited for again.
#pragma once

#include "engine/BAEMidiSong.h"
#include "engine/BAETypes.h"
#include "engine/MidiChannelState.h"
#include "engine/MidiChaseIndex.h"
#include "engine/MidiSongData.h"
#include "engine/ThreadWatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FluidSynthesizer;
class MixerCore;

class SongPlayer : public std::enable_shared_from_this<SongPlayer> {
public:
	// A callback in progress on another thread is waited for this long at most, once, by Stop,
	// Unload, clearing a callback or destroying the song (and by a delivery that must follow
	// it). Callbacks normally return within microseconds; one that is waiting for a lock that
	// the caller holds (a window's lock, while its own thread stops the song) would otherwise
	// deadlock both, and is not waited for again.
	static constexpr std::chrono::milliseconds kCallbackDrainTimeout { 100 };

	explicit SongPlayer(std::shared_ptr<MixerCore> core);
	~SongPlayer();

	// --- public calls (BAEMidiSong) ---
	BAEResult Load(std::shared_ptr<const MidiSongData> song);
	BAEResult Unload();
	BAEResult Start();
	BAEResult Stop();
	BAEResult Pause();
	BAEResult Resume();
	bool IsPlaying() const { return fStarted.load(); }
	bool IsPaused() const { return fPaused.load(); }
	uint32_t Position() const;
	uint32_t Length() const;
	BAEResult Seek(uint32_t microseconds);
	int32_t Volume() const { return fVolume.load(); }
	BAEResult SetVolume(int32_t volume);
	// From inside a callback of any song: true when that callback has been cancelled (see
	// above). False outside callbacks.
	static bool IsCallbackCancelled();
	void SetTimeCallback(BAETimeCallbackPtr callback, void* reference);
	void SetDoneCallback(BAEDoneCallbackPtr callback, void* reference);
	void SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference);
	// The meta-event whose callback runs on the calling thread; false when none does.
	bool CurrentMetaEvent(BAEMetaEventPlace* place);
	// The owner goes away: stop without a done callback, clear every callback, let go of the
	// mixer.
	void Detach();
	// The mixer closes: stop without a done callback.
	void Halt();

	// --- notifier (the mixer's notifier thread, or the offline renderer's caller) ---
	// Commits an armed start whose starting thread has moved on; delivers the meta-events heard
	// by now, the time callback when `timeCallback`, and the done callback at the end.
	void Tick(bool timeCallback);
	// Live: how long the notifier may sleep before the next meta-event is heard or an armed
	// start should be looked at again: at most `limit` (the next tick) while a time callback is
	// set; without one, until the song's end is heard, up to kRestingSleep.
	std::chrono::microseconds SleepBeforeNext(std::chrono::microseconds limit) const;
	static constexpr std::chrono::microseconds kRestingSleep { 250000 };
	// Offline: the song time of the next meta-event to deliver, if it is due to be heard
	// (started, committed, not paused); UINT64_MAX otherwise. And the time heard now.
	uint64_t NextMetaTime() const;
	uint64_t HeardTime() const { return fHeardTime.load(); }
	// Offline rendering commits an armed start.
	void CommitStart();

	// --- render path (under MixerCore's render lock) ---
	// Sends the events due within the next `frames` frames up to the first one that is not due
	// yet; returns how many frames may be rendered before the next event is due (at most
	// `frames`).
	int DispatchDue(FluidSynthesizer& synth, int frames);
	// `frames` frames were rendered at the synthesizer's rate.
	void AdvanceClock(int frames);
	// A new synthesizer took over (rate `sampleRate`): restart the clock at the current song
	// time and send it the channel state.
	void AdoptSynth(FluidSynthesizer& synth, double sampleRate);
	bool IsRunning() const { return fRunning; }
	bool IsSounding() const { return (fRunning || fEnding) && !fPausedRender && !fArmedRender; }
	float MasterGain() const { return fState.MasterGain(); }

private:
	enum class CallbackKind { Time, Meta, Done };
	struct CallbackToken {
		std::atomic<bool> fCancelled { false };
	};
	// A callback in progress: on which thread, of what kind, its cancellation, and whether a
	// call has already waited for it in vain.
	struct CallbackRecord {
		std::thread::id fThread;
		CallbackKind fKind;
		std::shared_ptr<CallbackToken> fToken;
		bool fAbandoned { false };
	};
	// Runs a callback under its record; the thread's current token is the record's meanwhile.
	class CallbackScope;
	class CurrentTokenScope;

	uint64_t SongTimeNow() const;
	// The position heard now: the published one, moved on by the time since it was published
	// while the clock runs (live), never past what the synthesizer has rendered.
	uint64_t HeardNow() const;
	// `continuous`: the clock moved on from the last publication (a block was rendered).
	void PublishTimes(bool continuous = false);
	// Sets the sequencer to `time`: cursor, clock and channel state; the synthesizer is sent the
	// state at the next block this song sounds. Under the render lock.
	void PlaceAt(uint64_t time);
	// The same with the state chased beforehand (outside the render lock, under the API lock).
	void PlaceChased(uint64_t time, const MidiChannelState& state, size_t cursor);
	// Hands the synthesizer the channel state built up so far, from power-on channels.
	void SendState(FluidSynthesizer& synth);
	void DispatchEvent(const MidiEvent& event, FluidSynthesizer& synth);
	size_t FirstMetaAtOrAfter(uint64_t time) const;
	// Delivers meta-events from the meta cursor while their time is below `limit` (at or below
	// when `inclusive`), on the calling thread, one at a time and in order; `whilePlaying`
	// stops at a pause (the notifier's deliveries).
	void DeliverMetaEvents(uint64_t limit, bool inclusive, bool whilePlaying);
	// Waits (bounded, once per callback) until no callback is running on another thread.
	// fDeliveryMutex held, fApiMutex not.
	void DrainLocked(std::unique_lock<std::mutex>& lock);
	// Cancels the callbacks in progress on other threads of the given kinds. fDeliveryMutex held.
	void CancelLocked(bool time, bool meta, bool done);
	std::shared_ptr<CallbackToken> BeginCallbackLocked(CallbackKind kind);
	void EndCallback(const std::shared_ptr<CallbackToken>& token);
	void EraseCallbackLocked(const std::shared_ptr<CallbackToken>& token);
	// Under fDeliveryMutex: the song time of the next meta-event to deliver (UINT64_MAX when
	// none is left), and whether it is due by `limit` for a delivery of that kind.
	uint64_t NextMetaLocked() const;
	bool MetaDueLocked(uint64_t limit, bool inclusive, bool whilePlaying) const;
	// Under fApiMutex: makes an armed start audible.
	void CommitLocked();
	// The notifier: commits an armed start once its thread has moved on.
	void TryCommit();
	// Under the render lock: sends the sustain and sostenuto pedals the song holds (a resume).
	void RestorePedals(FluidSynthesizer& synth);
	// Marks the song stopped. If it was started, the caller owes the done callback, which counts
	// as in progress on the caller's thread from here: the token returned is for CallDone (or
	// EndCallback, to skip it). Null when it was not started.
	std::shared_ptr<CallbackToken> StopLocked(bool release);
	// StopLocked under the API lock, cancels the time and meta-event callbacks in progress and
	// waits (bounded) for them; returns the done callback's token, if one is owed.
	std::shared_ptr<CallbackToken> StopAndDrain();
	// Replaces a callback; clearing one cancels it and waits (bounded) for it on another thread.
	template <typename Callback>
	void SetCallback(CallbackKind kind, Callback& slot, void*& slotReference, Callback callback, void* reference);
	// Calls the done callback owed by StopLocked, if one is set, and ends it.
	void CallDone(std::shared_ptr<CallbackToken> token);

	static thread_local CallbackToken* tCurrentToken;	// the callback running on this thread

	std::shared_ptr<MixerCore> fCore;

	mutable std::mutex fApiMutex;
	std::shared_ptr<const MidiSongData> fSong;		// under fApiMutex and the render lock
	std::shared_ptr<const MidiChaseIndex> fChase;	// fSong's; the same locks
	std::vector<uint32_t> fMetaIndex;				// indices of meta-events, in song order
	std::atomic<bool> fStarted { false };
	std::atomic<bool> fPaused { false };
	std::atomic<int32_t> fVolume { 65536 };
	std::atomic<uint32_t> fStoppedPosition { 0 };	// position while not running
	std::atomic<bool> fArmed { false };				// started, not yet committed
	std::atomic<uint64_t> fTransportCalls { 0 };	// transport calls begun, any thread
	uint64_t fArmCalls { 0 };		// fTransportCalls when the start was armed or re-targeted
	ThreadWatch fArmer;				// the thread that armed it (fApiMutex)

	// Render state (render lock).
	size_t fCursor { 0 };
	uint64_t fBaseTime { 0 };		// song time, microseconds, at which the clock was (re)started
	uint64_t fFramesSinceBase { 0 };
	uint64_t fRateFrames { 44100 };	// the synthesizer's rate, whole frames per second
	bool fRunning { false };		// the sequencer advances and sends events
	bool fPausedRender { false };	// paused: neither clock nor events move
	bool fArmedRender { false };	// armed, not committed: neither clock nor events move
	bool fEnding { false };			// past the last event; the clock runs on until it is heard
	bool fNeedsState { false };		// the synthesizer has not been sent the state yet
	MidiChannelState fState;

	// Published by the render path. The heard time, the steady clock's time when it was
	// published (nanoseconds), and how far it may be moved on from there (microseconds; 0 while
	// the clock is held), as one consistent triple under a sequence count (odd while written).
	std::atomic<uint64_t> fHeardTime { 0 };
	std::atomic<int64_t> fHeardAt { 0 };
	std::atomic<uint64_t> fHeardReach { 0 };
	std::atomic<uint64_t> fHeardSequence { 0 };
	std::atomic<bool> fEndHeard { false };
	// A meta-event callback in progress reports its event's time as the position, to its own
	// thread and until a seek moves the song.
	std::atomic<int64_t> fMetaPosition { -1 };
	std::atomic<std::thread::id> fMetaPositionThread;

	// Delivery (fDeliveryMutex).
	mutable std::mutex fDeliveryMutex;
	std::condition_variable fDelivered;
	BAETimeCallbackPtr fTimeCallback { nullptr };
	void* fTimeReference { nullptr };
	BAEDoneCallbackPtr fDoneCallback { nullptr };
	void* fDoneReference { nullptr };
	BAEMetaEventCallbackPtr fMetaCallback { nullptr };
	void* fMetaReference { nullptr };
	bool fDelivering { false };			// time and meta callbacks may run (started, not stopped)
	std::shared_ptr<const MidiSongData> fDeliverySong;	// the song whose meta-events are delivered
	size_t fMetaCursor { 0 };			// next entry of fMetaIndex to deliver
	uint64_t fGeneration { 0 };			// counts stops, unloads and clearings: a delivery begun
										// before one goes no further
	std::vector<CallbackRecord> fCallbacks;	// callbacks in progress
	std::thread::id fMetaThread;		// the thread running the meta-event callback, if any
	BAEMetaEventPlace fMetaPlace;		// the event it was given
};
