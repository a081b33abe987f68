// The engine's shared core behind BAEOutputMixer: the synthesizer, the audio output, the song
// that sounds, the bank loader and the notifier.
//
// Threads:
// - Audio thread (SdlAudioOutput's callback, or its silent real-time clock): RenderOutput.
//   Try-locks fRenderMutex; when a caller holds it, that block is silent and the song clock does
//   not move. Never allocates (scratch buffers are made at construction), never calls out.
// - Notifier thread (live mode): Tick on the song that sounds, with its time callback every
//   kNotifyPeriod and in between whenever its next meta-event is due to be heard: it sleeps
//   until then rather than polling. With no time callback set (or no song playing) it rests
//   until the next meta-event, the song's end or a transport call, so a player without a window
//   costs no more than its audio.
// - Bank loader thread: builds a new FluidSynthesizer with the bank; installs it under
//   fRenderMutex. The previous synthesizer goes on playing what it was playing until then
//   (songs started meanwhile are held), and is destroyed on the loader thread, outside the lock.
// Cuts fade: wherever the sound would be cut (a seek, a start after another song, a new
// synthesizer), the old sound is rendered kFadeMicroseconds further with its gain falling to
// zero and mixed into the output that follows, under the render lock, within the block.
// - Offline mode: no audio or notifier thread; RenderOffline renders and ticks on the caller.
// Locks:
// - fRenderMutex: the synthesizer pointer, the song that owns it (fActive), every song's
//   sequencer state, the output's resampling state.
// - fStateMutex: settings (bank path, quality, reverb, offline flag), the pending load, the
//   output device, the notifier's song list. Taken before fRenderMutex, never inside it.
#pragma once

#include "engine/BAETypes.h"
#include "engine/FluidSynthesizer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SdlAudioOutput;
class SongPlayer;

class MixerCore : public std::enable_shared_from_this<MixerCore> {
public:
	static constexpr int kChunkFrames { 1024 };
	static constexpr std::chrono::milliseconds kNotifyPeriod { 10 };
	static constexpr int kFadeMicroseconds { 6000 };
	// Pause and Stop: released notes (and their pedals) are heard this long, falling to nothing.
	static constexpr int kStopFadeMicroseconds { 30000 };
	static constexpr int kMaxFadeFrames { 2048 };

	MixerCore();
	~MixerCore();

	BAEResult Open(const std::string& bankPath, BAEQuality quality, BAETerpMode interpolation,
		BAEReverbType reverb, int maxVoices, bool engageAudio);
	void Close();
	bool IsOpen() const { return fOpen.load(); }

	BAEResult SetReverbType(BAEReverbType type);
	BAEReverbType ReverbType() const { return fReverb.load(); }
	BAEResult ChangeQuality(BAEQuality quality, BAETerpMode interpolation);
	BAEQuality Quality() const { return fQuality.load(); }
	BAEResult ChangeBank(const std::string& bankPath);

	BAEResult SetOfflineMode(bool offline);
	bool IsOffline() const { return fOffline.load(); }
	BAEResult RenderOffline(int16_t* interleaved, uint32_t frames);
	uint32_t OutputRate() const { return fOutputRate.load(); }
	int ActiveVoices();

	// Blocks until a bank load in progress has finished (its synthesizer installed).
	void WaitForBank();

	// --- for SongPlayer ---
	std::mutex& RenderMutex() { return fRenderMutex; }
	// Under the render lock: the synthesizer, null while the first bank loads.
	FluidSynthesizer* Synth() { return fSynth.get(); }
	// Under the render lock: makes `song` the one that sounds (the one before stops sounding).
	void SetActiveLocked(const std::shared_ptr<SongPlayer>& song);
	void ClearActiveLocked(const SongPlayer* song);
	bool IsActiveLocked(const SongPlayer* song) const { return fActive.get() == song; }
	// Under the render lock: songs' clocks move (there is a synthesizer and no bank is loading).
	bool RendersSongsLocked() const { return fSynth && !fHoldSongs; }
	// Output gain of the sounding song (its volume; 1 = unity).
	void SetSongGain(float gain) { fSongGain.store(gain); }
	// The delay between rendering a frame and hearing it, microseconds (0 offline).
	uint64_t LatencyMicroseconds() const { return fLatency.load(); }
	void SetLatency(uint64_t microseconds) { fLatency.store(microseconds); }
	void WakeNotifier();

	// Under the render lock, on the render path: renders what `synth` plays `microseconds`
	// further, fading, to be mixed into the output that follows; then silences it.
	void FadeOutLocked(FluidSynthesizer& synth, int microseconds = kFadeMicroseconds);
	// Under the render lock: the next block fades out what sounds now over
	// kStopFadeMicroseconds (a pause or stop), on the render path.
	void RequestFadeOutLocked() { fFadeRequested = true; }

	// --- audio thread ---
	// Fills `frames` interleaved stereo float frames at the output rate.
	void RenderOutput(float* interleaved, int frames);

private:
	struct LoadRequest {
		std::string fBankPath;
		SynthSettings fSettings;
		std::string fFallbackPath;	// loaded instead when fBankPath fails (the bank before it)
	};
	void StartLoad(const LoadRequest& request);		// fStateMutex held
	void WaitForLoadLocked();	// fStateMutex held
	// Installs the synthesizer and the upsampling that goes with its rate, in one step.
	void InstallSynth(std::unique_ptr<FluidSynthesizer> synth, int upsample);
	// Output frames per synthesized frame from now on; drops a half-made pair. Takes the render
	// lock.
	void SetUpsample(int upsample);
	ReverbSettings ReverbFor(BAEReverbType type) const;
	SynthSettings SettingsFor(BAEQuality quality, BAETerpMode interpolation) const;
	// A device about to close (a rate change) first plays what sounds out with a fade; songs
	// hold still until the next synthesizer is installed. fStateMutex held.
	void FadeOutBeforeClosing();
	void OpenOutput();		// fStateMutex held
	void CloseOutput();		// fStateMutex held
	void RenderSynth(float* left, float* right, int frames);	// render lock held
	void MixFade(float* left, float* right, int frames);		// render lock held
	void NotifierLoop(uint64_t generation);
	void StartNotifier();
	void StopNotifier();

	std::atomic<bool> fOpen { false };
	std::atomic<bool> fOffline { false };
	std::atomic<BAEQuality> fQuality { kBAEQuality44k };
	std::atomic<BAEReverbType> fReverb { kBAEReverbAcousticLab };
	std::atomic<uint32_t> fOutputRate { 44100 };
	std::atomic<float> fSongGain { 1.0f };
	std::atomic<uint64_t> fLatency { 0 };

	std::mutex fStateMutex;
	std::string fBankPath;
	BAETerpMode fInterpolation { kBAETerpCubic };
	int fMaxVoices { 56 };
	bool fEngageAudio { true };
	std::future<void> fPendingLoad;
	std::unique_ptr<SdlAudioOutput> fOutput;

	std::mutex fRenderMutex;
	std::unique_ptr<FluidSynthesizer> fSynth;
	std::shared_ptr<SongPlayer> fActive;
	// Upsampling to twice the rate by a half-band filter: even outputs are the input (delayed by
	// kHalfTaps frames), odd ones interpolated from 2 × kHalfTaps neighbours, so nothing of the
	// 22.05 kHz synthesis is mirrored above 11 kHz.
	static constexpr int kHalfTaps { 8 };
	int fUpsample { 1 };			// output frames per synthesized frame (1 or 2)
	bool fHavePending { false };	// a synthesized frame whose second output is owed
	float fPending[2] { 0, 0 };
	float fHistory[2][2 * kHalfTaps] {};
	float fHalfBand[kHalfTaps] {};
	std::vector<float> fLeft;
	std::vector<float> fRight;
	// The fade of a cut sound (render lock): frames at fFadeRate, played from fFadeCursor in
	// steps of fFadeStep (its rate over the synthesizer's).
	std::vector<float> fFadeLeft;
	std::vector<float> fFadeRight;
	std::vector<float> fFadeScratch;
	int fFadeLength { 0 };
	double fFadeRate { 44100 };
	double fFadeCursor { 0 };
	bool fHoldSongs { false };
	bool fFadeRequested { false };	// a bank loads: songs wait, the old synthesizer still sounds
	std::vector<float> fOfflineBuffer;	// offline: caller's thread only
	uint32_t fOfflineRate { 0 };			// offline: the rate the two counts below are at
	uint64_t fOfflineFrames { 0 };			// offline: frames rendered
	uint64_t fOfflineTicks { 0 };			// offline: ticks made

	std::mutex fNotifierMutex;
	std::condition_variable fNotifierWake;
	bool fNotifierQuit { false };
	uint64_t fNotifierGeneration { 0 };	// counts the notifiers started
	uint64_t fNotifierWakes { 0 };	// counts WakeNotifier calls: none is lost while it looks ahead
	std::thread fNotifier;
	std::shared_ptr<SongPlayer> fNotifySong;	// under fNotifierMutex
};
