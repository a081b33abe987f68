#include "engine/SdlAudioOutput.h"

#include "engine/MixerCore.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A playback device node of the kernel's sound drivers (pcmC<card>D<device>p).
bool HasSoundCardForPlayback()
{
	std::error_code error;
	for (std::filesystem::directory_iterator entry("/dev/snd", error), end; !error && entry != end; entry.increment(error)) {
		const std::string name = entry->path().filename().string();
		if (name.rfind("pcmC", 0) == 0 && name.back() == 'p')
			return true;
	}
	return false;
}

// Left to choose, SDL settles on ALSA even on a machine with no sound card (its library loads
// fine), and ALSA then prints its failure to open a device on stderr. Without a card it cannot
// play anyway: offer SDL its other drivers (sound servers, OSS) instead. A driver the user
// chose (SDL_AUDIODRIVER) is left alone. Returns false when no driver is worth trying.
// Called once per process, under SdlCallsMutex.
bool ChooseDriversQuietly()
{
	if (SDL_GetHint(SDL_HINT_AUDIODRIVER) || HasSoundCardForPlayback())
		return true;
	std::string drivers;
	for (int index = 0; index < SDL_GetNumAudioDrivers(); ++index) {
		const std::string name = SDL_GetAudioDriver(index);
		// disk and dummy are only ever used on request.
		if (name == "alsa" || name == "disk" || name == "dummy")
			continue;
		drivers += (drivers.empty() ? "" : ",") + name;
	}
	if (drivers.empty())
		return false;
	// Set once and never changed, so no other thread can read it while it is replaced.
	SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
	return true;
}

} // namespace

std::mutex& SdlAudioOutput::SdlCallsMutex()
{
	static std::mutex mutex;
	return mutex;
}

void SdlAudioOutput::Open(uint32_t rate, bool engageDevice)
{
	Close();
	fRate = rate;
	fOpener = std::thread([this, engageDevice] { OpenNow(engageDevice); });
}

void SdlAudioOutput::OpenNow(bool engageDevice)
{
	const uint32_t rate = fRate;
	std::unique_lock sdl(SdlCallsMutex(), std::defer_lock);
	if (engageDevice) {
		sdl.lock();
		static const bool worthTrying = ChooseDriversQuietly();
		engageDevice = worthTrying;
	}
	if (engageDevice && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
		fSdlStarted = true;
		SDL_AudioSpec wanted {};
		wanted.freq = static_cast<int>(rate);
		wanted.format = AUDIO_F32SYS;
		wanted.channels = 2;
		wanted.samples = kDeviceFrames;
		wanted.callback = &SdlAudioOutput::DeviceCallback;
		wanted.userdata = this;
		SDL_AudioSpec obtained {};
		fDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
		if (fDevice != 0) {
			// One buffer plays while the next is rendered: a frame is heard about two buffers
			// after the sequencer passed it.
			fLatency = static_cast<uint64_t>(obtained.samples) * 2 * 1000000 / rate;
			fCore.SetLatency(fLatency);
			SDL_PauseAudioDevice(fDevice, 0);
			return;
		}
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		fSdlStarted = false;
	}
	if (sdl.owns_lock())
		sdl.unlock();
	fLatency = 0;
	fCore.SetLatency(0);
	fClockQuit = false;
	fClock = std::thread([this] { SilentClockLoop(); });
}

void SdlAudioOutput::Close()
{
	if (fOpener.joinable())
		fOpener.join();
	std::unique_lock sdl(SdlCallsMutex(), std::defer_lock);
	if (fDevice != 0 || fSdlStarted)
		sdl.lock();
	if (fDevice != 0) {
		SDL_CloseAudioDevice(fDevice);	// waits for a callback in progress
		fDevice = 0;
	}
	if (fSdlStarted) {
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		fSdlStarted = false;
	}
	if (sdl.owns_lock())
		sdl.unlock();
	if (fClock.joinable()) {
		fClockQuit = true;
		fClock.join();
	}
}

void SdlAudioOutput::DeviceCallback(void* context, uint8_t* stream, int length)
{
	auto* output = static_cast<SdlAudioOutput*>(context);
	output->fCore.RenderOutput(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioOutput::SilentClockLoop()
{
	using Clock = std::chrono::steady_clock;
	std::vector<float> scratch(static_cast<size_t>(kDeviceFrames) * 2);
	const auto start = Clock::now();
	uint64_t framesDone = 0;
	while (!fClockQuit.load()) {
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
		const uint64_t framesDue = static_cast<uint64_t>(elapsed) * fRate / 1000000;
		while (framesDone < framesDue && !fClockQuit.load()) {
			const int frames = static_cast<int>(std::min<uint64_t>(framesDue - framesDone, kDeviceFrames));
			fCore.RenderOutput(scratch.data(), frames);
			framesDone += static_cast<uint64_t>(frames);
		}
	}
}
