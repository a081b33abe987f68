// Audio out: an SDL2 device playing stereo float frames pulled from MixerCore::RenderOutput on
// SDL's audio thread. When no device opens (no sound server, a CI machine), a thread of our
// own pulls the same frames at the pace of the real-time clock and discards them, so songs
// still play, time and end in real time, silently.
//
// SDL's audio set-up (subsystem start and stop, device enumeration, open, pause, close) is not
// safe from two threads at once, and fluidsynth enumerates SDL's audio devices whenever it makes
// settings for a synthesizer, on the bank loader's thread. Every such call in the engine is made
// under SdlCallsMutex().
//
// Threads: Open and Close on a caller's thread (MixerCore holds its state lock). Opening a
// device can take a sound server tens of milliseconds (and trying every driver when there is
// none, a hundred): Open hands it to an opener thread and returns at once; until the device
// runs, nothing renders and songs' clocks wait. The audio thread (SDL's or the silent clock's)
// only calls RenderOutput. Close waits for the opener, then returns after the audio thread has
// left RenderOutput for good.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class MixerCore;

class SdlAudioOutput {
public:
	static constexpr int kDeviceFrames { 1024 };

	explicit SdlAudioOutput(MixerCore& core) : fCore(core) {}
	~SdlAudioOutput() { Close(); }

	// Starts opening a device at `rate` (or, with `engageDevice` false or when none opens, the
	// silent clock). Always succeeds; the latency goes to MixerCore::SetLatency once known.
	void Open(uint32_t rate, bool engageDevice);
	void Close();

	// Held around every SDL audio call of the process that is not made from SDL's own audio
	// thread (never held while waiting for that thread, other than inside SDL_CloseAudioDevice,
	// whose callback takes no lock of ours).
	static std::mutex& SdlCallsMutex();

private:
	void OpenNow(bool engageDevice);
	static void DeviceCallback(void* context, uint8_t* stream, int length);
	void SilentClockLoop();

	MixerCore& fCore;
	uint32_t fDevice { 0 };
	bool fSdlStarted { false };
	uint32_t fRate { 44100 };
	uint64_t fLatency { 0 };
	std::thread fOpener;
	std::atomic<bool> fClockQuit { false };
	std::thread fClock;
};
