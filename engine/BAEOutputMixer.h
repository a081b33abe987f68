// The engine's mixer: one synthesizer with one sound bank, one audio output, and the songs
// that play through them.
//
// Threads:
// - Callers: any thread may call the mixer; calls are serialised by the mixer's API lock.
// - Audio thread (the audio device's callback, or a silent real-time clock when no device can
//   be opened): renders only. It reads transport requests through atomics, takes no lock that
//   a caller can hold (it skips a block rather than wait), never allocates in steady state and
//   never calls a song callback.
// - Notifier thread: delivers the songs' time, meta-event and done callbacks.
// - Bank loader thread: loads a bank into a new synthesizer in the background; the first call
//   that needs the bank (a song's Start, a quality or bank change) waits for it.
// In offline mode there is no audio or notifier thread: RenderOffline renders on the caller's
// thread and delivers the callbacks there, in song order.
#pragma once

#include "engine/BAETypes.h"

#include <cstdint>
#include <memory>

class MixerCore;

class BAEOutputMixer {
public:
	BAEOutputMixer();
	virtual ~BAEOutputMixer();
	BAEOutputMixer(const BAEOutputMixer&) = delete;
	BAEOutputMixer& operator=(const BAEOutputMixer&) = delete;

	// Opens the audio output and starts loading `bankPath` (a SoundFont, sf2 or sf3, whatever its
	// extension; platform paths under "/boot/tarn" are mapped) in the background. Returns once
	// the bank file is checked, before its samples are loaded. `maxVoices` bounds the notes that
	// sound at once; `mixLevel`, `maxEffectVoices` and `modifiers` are accepted and kept.
	// `engageAudio` false opens no device (the clock then runs silently in real time).
	// Fails with kBAEFileNotFound or kBAEBadFile for a missing or unreadable bank, with
	// kBAEBadParameter for an unknown quality, interpolation or reverb; the mixer then stays
	// closed. With no audio device the mixer still opens and plays silently in real time.
	BAEResult Open(const char* bankPath, BAEQuality quality = kBAEQuality44k,
		BAETerpMode interpolation = kBAETerpCubic, BAEReverbType reverb = kBAEReverbAcousticLab,
		int32_t modifiers = 3, int16_t maxVoices = 56, int16_t mixLevel = 4,
		int16_t maxEffectVoices = 8, bool engageAudio = true);
	// Stops every song of the mixer and closes the output. Songs still alive stay valid objects
	// whose calls fail with kBAENotReady.
	void Close();
	bool IsOpen() const;

	// Accepted for compatibility: banks are always held in memory once loaded.
	BAEResult SetCacheStatusForAudioFile(bool cache);

	// Writes the bank's display name (its INFO/INAM text, else its file name) into `name`,
	// zero-terminated within `size` bytes. Does not need the mixer to be open.
	BAEResult GetNameFromAudioFile(const char* bankPath, char* name, int32_t size);

	// Reverb type 1..11; takes effect at once, also for sounds already playing.
	BAEReverbType GetReverbType() const;
	BAEResult SetReverbType(BAEReverbType type);

	// Changes the synthesis and output rates live (3: 22.05 kHz, 4: 22.05 kHz played at
	// 44.1 kHz, 6: 44.1 kHz): the synthesizer is recreated with the same bank and every
	// channel's state restored, so a playing song goes on from where it was; the notes sounding
	// fade out over a few milliseconds (the new synthesizer starts with the next ones).
	BAEResult ChangeAudioModes(BAEQuality quality, BAETerpMode interpolation, int32_t modifiers);
	BAEQuality Quality() const;

	// Switches the bank. Returns once the file is checked; loading happens in the background and
	// songs started meanwhile wait for it (silently, their clocks held), while what was sounding
	// (a release tail) plays on with the old bank until the new one takes over with a short fade. A file that fails the
	// check changes nothing (kBAEFileNotFound, kBAEBadFile); one whose contents the synthesizer
	// then rejects falls back to the previous bank. Fails with kBAENotReady when not open.
	BAEResult ChangeAudioFile(const char* bankPath);

	// --- Offline mode (tools, tests, traces) ---
	// With offline mode on, no audio device is used and the songs' clocks advance only when
	// RenderOffline or AdvanceOffline is called, as fast as the machine renders, through the
	// same sequencer and synthesizer as live playback. All song callbacks are then delivered on
	// the caller's thread from inside those calls, in song order: each meta-event at its exact
	// time (rendering stops there to deliver it), the time callback every 10 ms of song time,
	// the done callback when the song ends. Rendering commits a song's armed start.
	// The output is deterministic: the same song and settings render the same samples.
	// Switching modes is allowed at any time; it is meant to be set once, before Open.
	BAEResult SetOfflineMode(bool offline);
	bool IsOfflineMode() const;
	// Renders `frames` stereo frames at OutputSampleRate() into `interleaved` (left, right,
	// 16-bit; null discards them). Waits for a bank still loading. Fails unless offline and open.
	BAEResult RenderOffline(int16_t* interleaved, uint32_t frames);
	// Renders and discards `microseconds` of output (rounded to whole frames).
	BAEResult AdvanceOffline(uint32_t microseconds);
	// Frames per second of the output: 22050 at quality 3, else 44100.
	uint32_t OutputSampleRate() const;
	// Voices still sounding (notes, their releases); 0 once a song's tail has died away.
	int32_t ActiveVoiceCount() const;

	// Engine internals shared with the songs of this mixer.
	std::shared_ptr<MixerCore> Core() const { return fCore; }

private:
	std::shared_ptr<MixerCore> fCore;
};
