// One song's playback: its events, the sequencer's cursor and clock, the channel state it has
// built up, the transport, and the delivery of its callbacks. BAEMidiSong is its public face;
// MixerCore renders it.
//
// Threads and locks:
// - fApiMutex serialises the public calls (load, start, stop, seek, ...). It is never held
//   while a callback runs.
// - The sequencer state (cursor, clock, channel state, running flags) belongs to the render
//   path and is read or written only under the mixer's render lock (MixerCore::fRenderMutex).
//   The audio thread only try-locks it; callers lock it briefly to apply a transport change.
// - fDeliveryMutex guards the callbacks, the meta-event cursor and the record of the callback
//   in progress. Callbacks run with no lock held; fDelivered signals when one returns.
// - The heard position and the end-of-song flag are atomics published by the render path.
// Lock order: fApiMutex, then the render lock, then fDeliveryMutex.
#pragma once

#include "engine/BAETypes.h"
#include "engine/MidiChannelState.h"
#include "engine/MidiChaseIndex.h"
#include "engine/MidiSongData.h"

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
	// A callback in progress on another thread is waited for this long at most by Stop,
	// Unload, clearing a callback or destroying the song. Callbacks normally return within
	// microseconds; one that is waiting for a lock that the caller holds (a window's lock,
	// while its own thread stops the song) would otherwise deadlock both.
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
	void SetTimeCallback(BAETimeCallbackPtr callback, void* reference);
	void SetDoneCallback(BAEDoneCallbackPtr callback, void* reference);
	void SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference);
	// The owner goes away: stop without a done callback, clear every callback, let go of the
	// mixer.
	void Detach();
	// The mixer closes: stop without a done callback.
	void Halt();

	// --- notifier (the mixer's notifier thread, or the offline renderer's caller) ---
	// Delivers the meta-events heard by now, the time callback, and the done callback at the end.
	void Tick();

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
	bool IsSounding() const { return (fRunning || fEnding) && !fPausedRender; }
	float MasterGain() const { return fState.MasterGain(); }

private:
	uint64_t SongTimeNow() const;
	void PublishTimes();
	// Sets the sequencer to `time`: cursor, clock and channel state; sends the state when
	// this song owns the synthesizer. Under the render lock.
	void PlaceAt(uint64_t time, FluidSynthesizer* synth);
	// The same with the state chased beforehand (outside the render lock, under the API lock).
	void PlaceChased(uint64_t time, const MidiChannelState& state, size_t cursor, FluidSynthesizer* synth);
	// Hands the synthesizer the channel state built up so far, from power-on channels.
	void SendState(FluidSynthesizer& synth);
	void DispatchEvent(const MidiEvent& event, FluidSynthesizer& synth);
	size_t FirstMetaAtOrAfter(uint64_t time) const;
	// Delivers meta-events from the meta cursor while their time is below `limit` (at or below
	// when `inclusive`), on the calling thread, one at a time and in order; `whilePlaying`
	// stops at a pause (the notifier's deliveries).
	void DeliverMetaEvents(uint64_t limit, bool inclusive, bool whilePlaying);
	// Waits (bounded) until no callback is running on another thread. fDeliveryMutex held.
	void DrainLocked(std::unique_lock<std::mutex>& lock);
	void BeginCallbackLocked();
	void EndCallback();
	// Marks the song stopped; true if it was started: the caller then owes the done callback,
	// which counts as in progress on the caller's thread until CallDone (or EndCallback, to
	// skip it) ends it.
	bool StopLocked(bool release);
	// StopLocked under the API lock, then waits (bounded) for a callback on another thread;
	// true if the done callback is owed.
	bool StopAndDrain();
	// Replaces a callback; clearing one waits (bounded) for it to return on another thread.
	template <typename Callback>
	void SetCallback(Callback& slot, void*& slotReference, Callback callback, void* reference);
	// Calls the done callback owed by StopLocked, if one is set, and ends it.
	void CallDone();

	std::shared_ptr<MixerCore> fCore;

	mutable std::mutex fApiMutex;
	std::shared_ptr<const MidiSongData> fSong;		// under fApiMutex and the render lock
	std::shared_ptr<const MidiChaseIndex> fChase;	// fSong's; the same locks
	std::vector<uint32_t> fMetaIndex;				// indices of meta-events, in song order
	std::atomic<bool> fStarted { false };
	std::atomic<bool> fPaused { false };
	std::atomic<int32_t> fVolume { 65536 };
	std::atomic<uint32_t> fStoppedPosition { 0 };	// position while not running

	// Render state (render lock).
	size_t fCursor { 0 };
	uint64_t fBaseTime { 0 };		// song time, microseconds, at which the clock was (re)started
	uint64_t fFramesSinceBase { 0 };
	uint64_t fRateFrames { 44100 };	// the synthesizer's rate, whole frames per second
	bool fRunning { false };		// the sequencer advances and sends events
	bool fPausedRender { false };	// paused: neither clock nor events move
	bool fEnding { false };			// past the last event; the clock runs on until it is heard
	bool fNeedsState { false };		// the synthesizer has not been sent the state yet
	MidiChannelState fState;

	// Published by the render path.
	std::atomic<uint64_t> fHeardTime { 0 };
	std::atomic<bool> fEndHeard { false };

	// Delivery (fDeliveryMutex).
	std::mutex fDeliveryMutex;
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
	std::vector<std::thread::id> fCallbackThreads;	// threads with a callback in progress
};
