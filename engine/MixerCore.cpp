#include "engine/MixerCore.h"

#include "engine/SdlAudioOutput.h"
#include "engine/SongPlayer.h"
#include "engine/SoundFontFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool IsValidQuality(BAEQuality quality)
{
	return quality == kBAEQuality22k || quality == kBAEQuality22kTo44k || quality == kBAEQuality44k;
}

bool IsValidInterpolation(BAETerpMode mode) { return mode >= kBAETerpDrop && mode <= kBAETerpSinc; }
bool IsValidReverb(BAEReverbType type) { return type >= kBAEReverbNone && type <= kBAEReverbCatacombs; }

uint32_t OutputRateFor(BAEQuality quality) { return quality == kBAEQuality22k ? 22050 : 44100; }
double SynthRateFor(BAEQuality quality) { return quality == kBAEQuality44k ? 44100.0 : 22050.0; }
int UpsampleFor(BAEQuality quality) { return quality == kBAEQuality22kTo44k ? 2 : 1; }

} // namespace

MixerCore::MixerCore()
	: fLeft(kChunkFrames)
	, fRight(kChunkFrames)
	, fFadeLeft(kMaxFadeFrames)
	, fFadeRight(kMaxFadeFrames)
	, fFadeScratch(2 * kMaxFadeFrames)
{
	// Windowed sinc at the half-sample points (Blackman window over the filter's span).
	double sum = 0;
	for (int k = 0; k < kHalfTaps; ++k) {
		const double x = k + 0.5;
		const double sinc = std::sin(M_PI * x) / (M_PI * x);
		const double window = 0.42 + 0.5 * std::cos(M_PI * x / kHalfTaps) + 0.08 * std::cos(2 * M_PI * x / kHalfTaps);
		fHalfBand[k] = static_cast<float>(sinc * window);
		sum += 2 * fHalfBand[k];
	}
	for (float& coefficient : fHalfBand)
		coefficient = static_cast<float>(coefficient / sum);
}

MixerCore::~MixerCore()
{
	Close();
}

ReverbSettings MixerCore::ReverbFor(BAEReverbType type) const
{
	// Rooms from a cupboard to a crypt: size sets the decay, damping the darkness of the tail,
	// width the spread, level how much of the room is heard.
	switch (type) {
	case kBAEReverbNone: return { false, 0.0, 0.0, 0.0, 0.0 };
	case kBAEReverbCloset: return { true, 0.10, 0.85, 0.3, 0.35 };
	case kBAEReverbGarage: return { true, 0.50, 0.25, 0.8, 0.45 };
	case kBAEReverbAcousticLab: return { true, 0.30, 0.50, 0.6, 0.55 };
	case kBAEReverbCavern: return { true, 0.95, 0.15, 1.0, 0.65 };
	case kBAEReverbDungeon: return { true, 0.80, 0.65, 0.9, 0.60 };
	case kBAEReverbSmallReflections: return { true, 0.15, 0.30, 1.0, 0.30 };
	case kBAEReverbEarlyReflections: return { true, 0.35, 0.00, 0.2, 0.50 };
	case kBAEReverbBasement: return { true, 0.60, 0.75, 0.7, 0.45 };
	case kBAEReverbBanquet: return { true, 0.70, 0.40, 1.0, 0.40 };
	case kBAEReverbCatacombs: return { true, 1.00, 0.05, 1.0, 0.80 };
	}
	return {};
}

SynthSettings MixerCore::SettingsFor(BAEQuality quality, BAETerpMode interpolation) const
{
	static constexpr int kOrders[] = { 0, 1, 4, 7 };
	SynthSettings settings;
	settings.fSampleRate = SynthRateFor(quality);
	// A voice is one sample layer; a stereo note of a typical bank takes two to four.
	settings.fPolyphony = std::clamp(fMaxVoices * 4, 16, 1024);
	settings.fInterpolation = kOrders[std::clamp(static_cast<int>(interpolation), 0, 3)];
	return settings;
}

BAEResult MixerCore::Open(const std::string& bankPath, BAEQuality quality, BAETerpMode interpolation,
	BAEReverbType reverb, int maxVoices, bool engageAudio)
{
	if (!IsValidQuality(quality) || !IsValidInterpolation(interpolation) || !IsValidReverb(reverb))
		return kBAEBadParameter;
	std::string name;
	const BAEResult inspected = SoundFontFile::Inspect(bankPath, name);
	if (inspected != kBAENoError)
		return inspected;
	if (IsOpen())
		Close();
	std::lock_guard state(fStateMutex);
	fBankPath = bankPath;
	fInterpolation = interpolation;
	fMaxVoices = std::max(1, maxVoices);
	fEngageAudio = engageAudio;
	fQuality = quality;
	fReverb = reverb;
	fOutputRate = OutputRateFor(quality);
	SetUpsample(UpsampleFor(quality));
	StartLoad({ bankPath, SettingsFor(quality, interpolation), std::string() });
	if (!fOffline) {
		OpenOutput();
		StartNotifier();
	}
	fOpen = true;
	return kBAENoError;
}

void MixerCore::Close()
{
	std::unique_lock state(fStateMutex);
	if (!fOpen.exchange(false))
		return;
	std::shared_ptr<SongPlayer> active;
	{
		std::lock_guard render(fRenderMutex);
		active = fActive;
	}
	if (active)
		active->Halt();
	StopNotifier();
	CloseOutput();
	WaitForLoadLocked();
	std::unique_ptr<FluidSynthesizer> synth;
	{
		std::lock_guard render(fRenderMutex);
		synth = std::move(fSynth);
		fActive.reset();
	}
	std::lock_guard notifier(fNotifierMutex);
	fNotifySong.reset();
}

void MixerCore::StartLoad(const LoadRequest& request)
{
	WaitForLoadLocked();
	const int upsample = UpsampleFor(fQuality);
	fPendingLoad = std::async(std::launch::async, [this, request, upsample] {
		auto synth = std::make_unique<FluidSynthesizer>();
		std::string reason;
		if (!synth->Create(request.fSettings, request.fBankPath, reason)) {
			// The file passed the outline check but the synthesizer rejects it: go back to the
			// bank before it, or else play silently (clocks, callbacks and seeking still work).
			synth = std::make_unique<FluidSynthesizer>();
			if (request.fFallbackPath.empty() || !synth->Create(request.fSettings, request.fFallbackPath, reason)) {
				synth = std::make_unique<FluidSynthesizer>();
				if (!synth->Create(request.fSettings, std::string(), reason)) {
					std::lock_guard render(fRenderMutex);
					fHoldSongs = false;	// the synthesizer before it plays on
					return;
				}
			}
		}
		InstallSynth(std::move(synth), upsample);
	});
}

void MixerCore::SetUpsample(int upsample)
{
	std::lock_guard render(fRenderMutex);
	fUpsample = upsample;
	fHavePending = false;
}

void MixerCore::InstallSynth(std::unique_ptr<FluidSynthesizer> synth, int upsample)
{
	synth->SetGain(FluidSynthesizer::kBaseGain);
	{
		std::lock_guard render(fRenderMutex);
		// The upsampling goes with the synthesizer's rate: one block must not pair either with
		// the other's.
		fUpsample = upsample;
		fHavePending = false;
		// The room is read under the lock that SetReverbType applies it under, so a change made
		// while this one is installed reaches it rather than only the one it replaces.
		synth->SetReverb(ReverbFor(fReverb));
		if (fSynth)
			FadeOutLocked(*fSynth);	// played on by the new one, at its rate
		std::swap(fSynth, synth);
		fHoldSongs = false;
		if (fActive)
			fActive->AdoptSynth(*fSynth, fSynth->SampleRate());
	}
	// The previous synthesizer (if any) is destroyed here, outside the render lock.
}

void MixerCore::WaitForBank()
{
	std::lock_guard state(fStateMutex);
	WaitForLoadLocked();
}

void MixerCore::WaitForLoadLocked()
{
	if (fPendingLoad.valid())
		fPendingLoad.wait();
}

BAEResult MixerCore::SetReverbType(BAEReverbType type)
{
	if (!IsValidReverb(type))
		return kBAEBadParameter;
	fReverb = type;
	std::lock_guard render(fRenderMutex);
	if (fSynth)
		fSynth->SetReverb(ReverbFor(type));
	return kBAENoError;
}

BAEResult MixerCore::ChangeQuality(BAEQuality quality, BAETerpMode interpolation)
{
	if (!IsValidQuality(quality) || !IsValidInterpolation(interpolation))
		return kBAEBadParameter;
	std::lock_guard state(fStateMutex);
	if (!fOpen) {
		fQuality = quality;
		fInterpolation = interpolation;
		fOutputRate = OutputRateFor(quality);
		return kBAENoError;
	}
	if (quality == fQuality.load() && interpolation == fInterpolation)
		return kBAENoError;
	WaitForLoadLocked();
	// The synthesizer's rate is fixed when it is made: build a new one with the bank while the
	// old one goes on playing, then swap them and hand it the song's channel state.
	// The bank in use: after a bank that failed to load, the one the mixer fell back to.
	std::string bank = fBankPath;
	{
		std::lock_guard render(fRenderMutex);
		if (fSynth)
			bank = fSynth->BankPath();
	}
	auto synth = std::make_unique<FluidSynthesizer>();
	std::string reason;
	if (!synth->Create(SettingsFor(quality, interpolation), bank, reason))
		return kBAEBadBank;
	const uint32_t outputRate = OutputRateFor(quality);
	const bool reopen = outputRate != fOutputRate.load() && !fOffline;
	if (reopen) {
		FadeOutBeforeClosing();
		CloseOutput();
	}
	fQuality = quality;
	fInterpolation = interpolation;
	fOutputRate = outputRate;
	InstallSynth(std::move(synth), UpsampleFor(quality));
	if (reopen)
		OpenOutput();
	return kBAENoError;
}

BAEResult MixerCore::ChangeBank(const std::string& bankPath)
{
	std::string name;
	const BAEResult inspected = SoundFontFile::Inspect(bankPath, name);
	if (inspected != kBAENoError)
		return inspected;
	std::lock_guard state(fStateMutex);
	if (!fOpen)
		return kBAENotReady;
	std::string previous = fBankPath;
	fBankPath = bankPath;
	WaitForLoadLocked();
	// Songs started from now on must sound with the new bank: they wait (silently, their clocks
	// held) until it is installed, while the old synthesizer plays out what it was playing.
	{
		std::lock_guard render(fRenderMutex);
		if (fSynth)
			previous = fSynth->BankPath();	// the bank in use, after any fallback
		fHoldSongs = true;
	}
	StartLoad({ bankPath, SettingsFor(fQuality, fInterpolation), previous });
	return kBAENoError;
}

BAEResult MixerCore::SetOfflineMode(bool offline)
{
	std::lock_guard state(fStateMutex);
	if (fOffline.load() == offline)
		return kBAENoError;
	if (!fOpen) {
		fOffline = offline;
		return kBAENoError;
	}
	if (offline) {
		// The output closes before the flag turns: offline rendering waits for the render lock,
		// which the audio thread must only ever try, and its last blocks would have waited.
		StopNotifier();
		CloseOutput();
		fOffline = true;
	} else {
		fOffline = false;
		OpenOutput();
		StartNotifier();
	}
	return kBAENoError;
}

void MixerCore::FadeOutBeforeClosing()
{
	const uint64_t latency = fLatency.load();
	if (latency == 0)
		return;	// no device: nothing is heard
	{
		// Songs hold still (the new synthesizer releases them), and what sounds fades out.
		std::lock_guard render(fRenderMutex);
		fHoldSongs = true;
		fFadeRequested = true;
	}
	// Until the device has rendered the fade and played it: bounded, the device may be stalled.
	using Clock = std::chrono::steady_clock;
	const auto deadline = Clock::now() + std::chrono::milliseconds(200);
	for (;;) {
		{
			std::lock_guard render(fRenderMutex);
			if (!fFadeRequested)
				break;
		}
		if (Clock::now() >= deadline)
			return;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	std::this_thread::sleep_until(std::min(deadline,
		Clock::now() + std::chrono::microseconds(latency + kStopFadeMicroseconds)));
}

void MixerCore::OpenOutput()
{
	fOutput = std::make_unique<SdlAudioOutput>(*this);
	fOutput->Open(fOutputRate, fEngageAudio);
}

void MixerCore::CloseOutput()
{
	if (fOutput) {
		fOutput->Close();
		fOutput.reset();
	}
	fLatency = 0;
}

void MixerCore::StartNotifier()
{
	std::lock_guard notifier(fNotifierMutex);
	fNotifierQuit = false;
	const uint64_t generation = ++fNotifierGeneration;
	// The thread holds the core: one left to finish on its own (stopped from inside a callback)
	// may outlive every other owner.
	fNotifier = std::thread([self = shared_from_this(), generation] { self->NotifierLoop(generation); });
}

void MixerCore::StopNotifier()
{
	{
		std::lock_guard notifier(fNotifierMutex);
		fNotifierQuit = true;
	}
	fNotifierWake.notify_all();
	if (fNotifier.joinable()) {
		if (fNotifier.get_id() == std::this_thread::get_id())
			fNotifier.detach();	// closed from inside a callback: the loop ends on its own
		else
			fNotifier.join();
	}
}

void MixerCore::WakeNotifier()
{
	{
		std::lock_guard notifier(fNotifierMutex);
		++fNotifierWakes;
	}
	fNotifierWake.notify_all();
}

void MixerCore::NotifierLoop(uint64_t generation)
{
	using Clock = std::chrono::steady_clock;
	std::unique_lock lock(fNotifierMutex);
	// A notifier left to finish on its own ends even when a newer one has started meanwhile.
	const auto ended = [&] { return fNotifierQuit || fNotifierGeneration != generation; };
	auto nextTick = Clock::now() + kNotifyPeriod;
	while (!ended()) {
		std::shared_ptr<SongPlayer> song = fNotifySong;
		const uint64_t wakes = fNotifierWakes;
		// With no song to sound there is nothing to do until one starts (which wakes it).
		auto wake = song ? nextTick : Clock::now() + SongPlayer::kRestingSleep;
		if (song) {
			lock.unlock();
			const auto left = std::chrono::duration_cast<std::chrono::microseconds>(nextTick - Clock::now());
			wake = Clock::now() + song->SleepBeforeNext(std::max(left, std::chrono::microseconds(0)));
			lock.lock();
		}
		// A wake-up (a start, a resume) looks again at once.
		if (fNotifySong == song && !ended())
			fNotifierWake.wait_until(lock, wake, [&] { return fNotifierWakes != wakes || ended(); });
		if (ended())
			break;
		const auto now = Clock::now();
		const bool tick = now >= nextTick;
		if (tick)
			nextTick = std::max(nextTick + kNotifyPeriod, now);
		song = fNotifySong;
		lock.unlock();
		if (song)
			song->Tick(tick);
		song.reset();
		lock.lock();
	}
}

void MixerCore::SetActiveLocked(const std::shared_ptr<SongPlayer>& song)
{
	fActive = song;
	std::lock_guard notifier(fNotifierMutex);
	fNotifySong = song;
}

void MixerCore::ClearActiveLocked(const SongPlayer* song)
{
	if (fActive.get() == song)
		fActive.reset();
	std::lock_guard notifier(fNotifierMutex);
	if (fNotifySong.get() == song)
		fNotifySong.reset();
}

int MixerCore::ActiveVoices()
{
	std::lock_guard render(fRenderMutex);
	return fSynth ? fSynth->ActiveVoices() : 0;
}

void MixerCore::RenderSynth(float* left, float* right, int frames)
{
	SongPlayer* song = fHoldSongs ? nullptr : fActive.get();
	int done = 0;
	while (done < frames) {
		int chunk = frames - done;
		if (fFadeRequested) {
			fFadeRequested = false;
			FadeOutLocked(*fSynth, kStopFadeMicroseconds);
		}
		const bool sounding = song && song->IsSounding();
		if (sounding)
			chunk = song->DispatchDue(*fSynth, chunk);
		fSynth->Render(left + done, right + done, chunk);
		MixFade(left + done, right + done, chunk);
		if (sounding)
			song->AdvanceClock(chunk);
		done += chunk;
	}
}

void MixerCore::FadeOutLocked(FluidSynthesizer& synth, int microseconds)
{
	if (synth.ActiveVoices() == 0) {
		synth.SilenceAll();
		return;	// nothing to fade (what fades already goes on)
	}
	const double rate = synth.SampleRate();
	// Up to the end of the synthesizer's block: nothing of the old sound is left in it after.
	const int frames = std::min(synth.FramesToBlockEnd(static_cast<int>(rate * microseconds / 1000000)), kMaxFadeFrames);
	float* left = fFadeScratch.data();
	float* right = left + kMaxFadeFrames;
	synth.Render(left, right, frames);
	synth.SilenceAll();
	// A fade still playing goes on under the new one.
	for (int index = 0; index < frames; ++index) {
		const float gain = 1.0f - static_cast<float>(index + 1) / static_cast<float>(frames);
		left[index] *= gain;
		right[index] *= gain;
		const double old = fFadeCursor + index * (fFadeRate / rate);
		const int at = static_cast<int>(old);
		if (at < fFadeLength) {
			left[index] += fFadeLeft[at];
			right[index] += fFadeRight[at];
		}
	}
	std::copy(left, left + frames, fFadeLeft.begin());
	std::copy(right, right + frames, fFadeRight.begin());
	fFadeLength = frames;
	fFadeRate = rate;
	fFadeCursor = 0;
}

void MixerCore::MixFade(float* left, float* right, int frames)
{
	if (fFadeCursor >= fFadeLength || !fSynth)
		return;
	const double step = fFadeRate / fSynth->SampleRate();
	for (int index = 0; index < frames; ++index) {
		const int at = static_cast<int>(fFadeCursor);
		if (at >= fFadeLength)
			break;
		left[index] += fFadeLeft[at];
		right[index] += fFadeRight[at];
		fFadeCursor += step;
	}
}

void MixerCore::RenderOutput(float* interleaved, int frames)
{
	std::unique_lock render(fRenderMutex, std::defer_lock);
	if (fOffline)
		render.lock();	// offline output must not depend on timing
	else
		render.try_lock();
	if (!render.owns_lock() || !fSynth) {
		std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
		return;
	}
	const float gain = fSongGain.load(std::memory_order_relaxed);
	int produced = 0;
	while (produced < frames) {
		if (fUpsample == 1) {
			const int count = std::min(frames - produced, kChunkFrames);
			RenderSynth(fLeft.data(), fRight.data(), count);
			for (int i = 0; i < count; ++i) {
				interleaved[2 * (produced + i)] = fLeft[i] * gain;
				interleaved[2 * (produced + i) + 1] = fRight[i] * gain;
			}
			produced += count;
			continue;
		}
		// Twice the rate: each synthesized frame gives one output frame from the filter's middle
		// and one interpolated after it. An odd request leaves the second owed to the next call.
		if (fHavePending) {
			interleaved[2 * produced] = fPending[0] * gain;
			interleaved[2 * produced + 1] = fPending[1] * gain;
			fHavePending = false;
			++produced;
			continue;
		}
		const int count = std::min((frames - produced + 1) / 2, kChunkFrames);
		RenderSynth(fLeft.data(), fRight.data(), count);
		for (int i = 0; i < count; ++i) {
			float even[2], odd[2];
			const float input[2] { fLeft[i], fRight[i] };
			for (int side = 0; side < 2; ++side) {
				float* history = fHistory[side];
				std::memmove(history, history + 1, sizeof(float) * (2 * kHalfTaps - 1));
				history[2 * kHalfTaps - 1] = input[side];
				even[side] = history[kHalfTaps - 1];
				float sum = 0;
				for (int k = 0; k < kHalfTaps; ++k)
					sum += fHalfBand[k] * (history[kHalfTaps - 1 - k] + history[kHalfTaps + k]);
				odd[side] = sum;
			}
			interleaved[2 * produced] = even[0] * gain;
			interleaved[2 * produced + 1] = even[1] * gain;
			++produced;
			if (produced < frames) {
				interleaved[2 * produced] = odd[0] * gain;
				interleaved[2 * produced + 1] = odd[1] * gain;
				++produced;
			} else {
				fPending[0] = odd[0];
				fPending[1] = odd[1];
				fHavePending = true;
			}
		}
	}
}

BAEResult MixerCore::RenderOffline(int16_t* interleaved, uint32_t frames)
{
	if (!fOffline || !fOpen)
		return kBAENotReady;
	WaitForBank();
	const uint32_t rate = fOutputRate;
	// Ticks every 10 ms of song time: tick n at frame ceil(n × rate / 100), so 22.05 kHz does
	// not drift by its half frame per tick.
	const uint32_t tickFrames = (rate + 99) / 100;
	if (fOfflineBuffer.size() < static_cast<size_t>(tickFrames) * 2)
		fOfflineBuffer.resize(static_cast<size_t>(tickFrames) * 2);
	if (fOfflineRate != rate) {
		fOfflineRate = rate;
		fOfflineFrames = 0;
		fOfflineTicks = 0;
	}
	uint32_t done = 0;
	std::shared_ptr<SongPlayer> song;
	{
		std::lock_guard notifier(fNotifierMutex);
		song = fNotifySong;
	}
	if (song)
		song->CommitStart();	// nothing is left to follow a start once its caller renders
	while (done < frames) {
		const uint64_t tickAt = ((fOfflineTicks + 1) * rate + 99) / 100;
		uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames - done, tickAt - fOfflineFrames));
		// Each meta-event goes out at its own time: stop the block where the next is heard.
		const uint64_t next = song ? song->NextMetaTime() : UINT64_MAX;
		const uint64_t heard = song ? song->HeardTime() : 0;
		bool metaDue = false;
		if (next != UINT64_MAX) {
			const uint64_t until = next > heard ? ((next - heard) * rate + 999999) / 1000000 : 0;
			if (until < count) {
				count = static_cast<uint32_t>(until);
				metaDue = true;
			}
		}
		if (count == 0) {
			song->Tick(false);
			if (song->NextMetaTime() != next)
				continue;
			count = 1;	// not delivered (held back by its callback): move on regardless
		}
		RenderOutput(fOfflineBuffer.data(), static_cast<int>(count));
		if (interleaved) {
			for (uint32_t i = 0; i < count * 2; ++i) {
				const float sample = std::clamp(fOfflineBuffer[i], -1.0f, 1.0f);
				interleaved[2 * done + i] = static_cast<int16_t>(sample * 32767.0f);
			}
		}
		done += count;
		fOfflineFrames += count;
		const bool tick = fOfflineFrames >= tickAt;
		if (tick)
			++fOfflineTicks;
		if (tick || metaDue) {
			{
				std::lock_guard notifier(fNotifierMutex);
				song = fNotifySong;
			}
			if (song)
				song->Tick(tick);
		}
	}
	return kBAENoError;
}

#if defined(__SANITIZE_THREAD__)
// The synthesizer loads banks with OpenMP worker threads; libgomp is not built for
// ThreadSanitizer, so the hand-over of its own pool memory between threads reads as races.
// Only the calls libgomp itself makes are ignored: a race with any frame of ours still reports.
extern "C" const char* __tsan_default_suppressions()
{
	return "called_from_lib:libgomp.so.1\n";
}
#endif
