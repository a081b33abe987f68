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

BAEResult SongPlayer::Load(std::shared_ptr<const MidiSongData> song)
{
	Unload();
	auto chase = std::make_shared<const MidiChaseIndex>(*song);
	std::vector<uint32_t> metaIndex;
	for (size_t index = 0; index < song->fEvents.size(); ++index) {
		if (song->fEvents[index].IsMeta())
			metaIndex.push_back(static_cast<uint32_t>(index));
	}
	std::lock_guard api(fApiMutex);
	{
		std::lock_guard render(fCore->RenderMutex());
		fSong = song;
		fChase = std::move(chase);
		PlaceAt(0, nullptr);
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
	std::lock_guard api(fApiMutex);
	{
		std::lock_guard render(fCore->RenderMutex());
		fCore->ClearActiveLocked(this);
		fSong.reset();
		fChase.reset();
		PlaceAt(0, nullptr);
	}
	fStoppedPosition = 0;
	std::unique_lock delivery(fDeliveryMutex);
	DrainLocked(delivery);
	fDeliverySong.reset();
	fMetaIndex.clear();
	fMetaCursor = 0;
	return kBAENoError;
}

BAEResult SongPlayer::Start()
{
	std::lock_guard api(fApiMutex);
	if (!fCore->IsOpen() || !fSong)
		return kBAENotReady;
	if (fStarted)
		return kBAENoError;
	uint64_t startTime = 0;
	{
		std::lock_guard render(fCore->RenderMutex());
		fCore->SetActiveLocked(shared_from_this());
		if (FluidSynthesizer* synth = fCore->Synth()) {
			fRateFrames = static_cast<uint64_t>(synth->SampleRate());
		}
		fRunning = true;
		fPausedRender = false;
		fEnding = false;
		fEndHeard = false;
		fNeedsState = true;	// a clean synthesizer state before the first event
		fBaseTime = SongTimeNow();
		fFramesSinceBase = 0;
		startTime = fBaseTime;
		PublishTimes();
		fCore->SetSongGain(static_cast<float>(fVolume.load()) / 65536.0f);
	}
	fPaused = false;
	fStarted = true;
	{
		std::lock_guard delivery(fDeliveryMutex);
		fDelivering = true;
		fMetaCursor = FirstMetaAtOrAfter(startTime);
	}
	return kBAENoError;
}

bool SongPlayer::StopLocked(bool release)
{
	if (!fStarted)
		return false;
	fStarted = false;
	fPaused = false;
	{
		std::lock_guard render(fCore->RenderMutex());
		if (release && fCore->IsActiveLocked(this) && fCore->Synth())
			fCore->Synth()->ReleaseAll();	// notes fade out as their envelopes say
		fCore->ClearActiveLocked(this);
		fEnding = false;
		fEndHeard = false;
		fRunning = false;
		fPausedRender = false;
		PlaceAt(0, nullptr);
	}
	fStoppedPosition = 0;
	std::lock_guard delivery(fDeliveryMutex);
	fDelivering = false;
	fMetaCursor = 0;
	// The done callback owed is in progress from here: a Stop or Unload on another thread that
	// finds the song already stopped waits for it rather than returning before it runs.
	BeginCallbackLocked();
	return true;
}

bool SongPlayer::StopAndDrain()
{
	bool owesDone = false;
	{
		std::lock_guard api(fApiMutex);
		owesDone = StopLocked(true);
	}
	std::unique_lock delivery(fDeliveryMutex);
	DrainLocked(delivery);
	return owesDone;
}

BAEResult SongPlayer::Stop()
{
	if (StopAndDrain())
		CallDone();
	return kBAENoError;
}

void SongPlayer::Halt()
{
	if (StopAndDrain())
		EndCallback();	// no done callback
}

void SongPlayer::Detach()
{
	Halt();
	{
		std::unique_lock delivery(fDeliveryMutex);
		fTimeCallback = nullptr;
		fDoneCallback = nullptr;
		fMetaCallback = nullptr;
		DrainLocked(delivery);
	}
	std::lock_guard api(fApiMutex);
	std::lock_guard render(fCore->RenderMutex());
	fCore->ClearActiveLocked(this);
}

BAEResult SongPlayer::Pause()
{
	std::lock_guard api(fApiMutex);
	if (!fStarted || fPaused)
		return kBAENoError;
	{
		std::lock_guard render(fCore->RenderMutex());
		fPausedRender = true;
		if (fCore->IsActiveLocked(this) && fCore->Synth())
			fCore->Synth()->ReleaseAll();
		fStoppedPosition = Saturate32(std::min<uint64_t>(SongTimeNow(), fSong->fLength));
	}
	// From here on the notifier delivers no meta-event; one it is delivering finishes first, so
	// the events a seek passes over next go out after it, in order.
	std::unique_lock delivery(fDeliveryMutex);
	fPaused = true;
	DrainLocked(delivery);
	return kBAENoError;
}

BAEResult SongPlayer::Resume()
{
	std::lock_guard api(fApiMutex);
	if (!fStarted || !fPaused)
		return kBAENoError;
	{
		std::lock_guard render(fCore->RenderMutex());
		fPausedRender = false;
		// Restart the clock where the sequencer stands, so the heard position goes on from the
		// paused one instead of stepping back by the output's latency.
		fBaseTime = SongTimeNow();
		fFramesSinceBase = 0;
		PublishTimes();
	}
	fPaused = false;
	fCore->WakeNotifier();
	return kBAENoError;
}

uint32_t SongPlayer::Position() const
{
	if (fStarted && !fPaused)
		return Saturate32(fHeardTime.load());
	return fStoppedPosition.load();
}

uint32_t SongPlayer::Length() const
{
	std::lock_guard api(fApiMutex);
	return fSong ? Saturate32(fSong->fLength) : 0;
}

BAEResult SongPlayer::Seek(uint32_t microseconds)
{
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
		std::lock_guard render(fCore->RenderMutex());
		const bool owner = fCore->IsActiveLocked(this);
		PlaceChased(target, state, cursor, owner ? fCore->Synth() : nullptr);
		fEndHeard = false;
		if (fStarted) {
			fRunning = true;
			fEnding = false;
		}
		PublishTimes();
		fStoppedPosition = Saturate32(target);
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
void SongPlayer::SetCallback(Callback& slot, void*& slotReference, Callback callback, void* reference)
{
	std::unique_lock delivery(fDeliveryMutex);
	slot = callback;
	slotReference = reference;
	if (!callback)
		DrainLocked(delivery);
}

void SongPlayer::SetTimeCallback(BAETimeCallbackPtr callback, void* reference)
{
	SetCallback(fTimeCallback, fTimeReference, callback, reference);
}

void SongPlayer::SetDoneCallback(BAEDoneCallbackPtr callback, void* reference)
{
	SetCallback(fDoneCallback, fDoneReference, callback, reference);
}

void SongPlayer::SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference)
{
	SetCallback(fMetaCallback, fMetaReference, callback, reference);
}

// ---------------------------------------------------------------- delivery

void SongPlayer::DrainLocked(std::unique_lock<std::mutex>& lock)
{
	const auto me = std::this_thread::get_id();
	fDelivered.wait_for(lock, kCallbackDrainTimeout, [&] {
		return std::all_of(fCallbackThreads.begin(), fCallbackThreads.end(),
			[&](std::thread::id id) { return id == me; });
	});
}

void SongPlayer::BeginCallbackLocked()
{
	fCallbackThreads.push_back(std::this_thread::get_id());
}

void SongPlayer::EndCallback()
{
	{
		std::lock_guard delivery(fDeliveryMutex);
		const auto found = std::find(fCallbackThreads.begin(), fCallbackThreads.end(), std::this_thread::get_id());
		if (found != fCallbackThreads.end())
			fCallbackThreads.erase(found);
	}
	fDelivered.notify_all();
}

void SongPlayer::CallDone()
{
	BAEDoneCallbackPtr callback { nullptr };
	void* reference { nullptr };
	{
		std::lock_guard delivery(fDeliveryMutex);
		callback = fDoneCallback;
		reference = fDoneReference;
	}
	if (callback)
		callback(reference);
	EndCallback();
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
	// Events go out one at a time and in order: let a delivery on another thread finish first.
	DrainLocked(delivery);
	while (fDelivering && fDeliverySong && fMetaCursor < fMetaIndex.size()) {
		if (whilePlaying && fPaused)
			break;	// a paused song's events go out through a seek, on its caller's thread
		const std::shared_ptr<const MidiSongData> song = fDeliverySong;
		const MidiEvent& event = song->fEvents[fMetaIndex[fMetaCursor]];
		if (inclusive ? event.fTime > limit : event.fTime >= limit)
			break;
		++fMetaCursor;
		const BAEMetaEventCallbackPtr callback = fMetaCallback;
		void* const reference = fMetaReference;
		if (!callback)
			continue;	// passed with no one listening: not delivered later
		BeginCallbackLocked();
		delivery.unlock();
		const uint8_t* bytes = event.fPayloadLength ? song->PayloadOf(event) : kNoBytes;
		callback(reference, static_cast<BAEMetaType>(event.fMetaType), const_cast<uint8_t*>(bytes),
			static_cast<int32_t>(std::min<uint32_t>(event.fPayloadLength, INT32_MAX)));
		EndCallback();
		delivery.lock();
	}
}

void SongPlayer::Tick()
{
	if (!fStarted)
		return;
	// Read the end first: once it is set, the heard time has reached the length and every
	// meta-event up to it goes out before the done callback.
	const bool ended = fEndHeard.exchange(false);
	const uint64_t heard = fHeardTime.load();
	DeliverMetaEvents(heard, true, true);
	if (!fPaused) {
		std::unique_lock delivery(fDeliveryMutex);
		const BAETimeCallbackPtr callback = fTimeCallback;
		void* const reference = fTimeReference;
		// Looked at again under the lock: a Pause that returned meanwhile has no time callback
		// after it.
		if (callback && fDelivering && fStarted && !fPaused) {
			BeginCallbackLocked();
			delivery.unlock();
			callback(reference, Saturate32(heard), 0);
			EndCallback();
		}
	}
	if (ended) {
		bool owesDone = false;
		{
			std::lock_guard api(fApiMutex);
			owesDone = StopLocked(true);
		}
		if (owesDone)
			CallDone();
	}
}

// ---------------------------------------------------------------- render path

uint64_t SongPlayer::SongTimeNow() const
{
	return SaturatingAdd(fBaseTime, MultiplyDivide(fFramesSinceBase, kMicrosecondsPerSecond, fRateFrames));
}

void SongPlayer::PublishTimes()
{
	const uint64_t sequencer = SongTimeNow();
	const uint64_t latency = fCore->LatencyMicroseconds();
	uint64_t heard = sequencer > latency ? sequencer - latency : 0;
	heard = std::max(heard, fBaseTime);
	const uint64_t length = fSong ? fSong->fLength : 0;
	if (fEnding && heard >= length) {
		fEnding = false;
		fEndHeard = true;
	}
	fHeardTime.store(std::min(heard, length));
}

void SongPlayer::PlaceAt(uint64_t time, FluidSynthesizer* synth)
{
	// Chase: fold every event before the target into the channel state; nothing is sent yet.
	MidiChannelState state;
	const size_t cursor = fSong && fChase ? fChase->Chase(*fSong, time, state) : 0;
	PlaceChased(time, state, cursor, synth);
}

void SongPlayer::PlaceChased(uint64_t time, const MidiChannelState& state, size_t cursor, FluidSynthesizer* synth)
{
	fState = state;
	fCursor = cursor;
	fBaseTime = time;
	fFramesSinceBase = 0;
	fEnding = false;
	if (synth) {
		synth->SilenceAll();
		SendState(*synth);
	} else {
		fNeedsState = true;
	}
}

void SongPlayer::SendState(FluidSynthesizer& synth)
{
	synth.ResetChannels();
	fState.SendTo(synth);
	synth.SetGain(FluidSynthesizer::kBaseGain * fState.MasterGain());
	fNeedsState = false;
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
		synth.SilenceAll();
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
	PublishTimes();
}
