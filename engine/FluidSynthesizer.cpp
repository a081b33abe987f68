#include "engine/FluidSynthesizer.h"

#include "engine/EngineLog.h"
#include "engine/SdlAudioOutput.h"

#include <fluidsynth.h>

#include <mutex>

namespace {

// Held while a synthesizer is made (with its bank) or destroyed. The first synthesizer of the
// process fills fluidsynth's shared tables without a lock of its own, so two made at once could
// use them half-filled (and sound different). Banks go through a process-wide sample cache
// whose lock ThreadSanitizer cannot see; with one set-up or tear-down at a time there is
// nothing left for it to take for a race. A mixer loads one bank at a time anyway; only several
// mixers loading at once wait for each other.
std::mutex& LibraryMutex()
{
	static std::mutex mutex;
	return mutex;
}

} // namespace

FluidSynthesizer::~FluidSynthesizer()
{
	std::lock_guard library(LibraryMutex());
	if (fSynth)
		delete_fluid_synth(fSynth);
	if (fSettingsHandle)
		delete_fluid_settings(static_cast<fluid_settings_t*>(fSettingsHandle));
}

bool FluidSynthesizer::Create(const SynthSettings& settings, const std::string& bankPath, std::string& reason)
{
	// fluidsynth and libinstpatch print their own diagnostics to stderr by default; the player
	// reports failures through status values, and the rest is for the debug log.
	EngineLog::CaptureLibraryMessages();
	std::lock_guard library(LibraryMutex());
	fSettings = settings;
	fBankPath = bankPath;
	fluid_settings_t* handle = nullptr;
	{
		// Making settings lists SDL's audio devices (for fluidsynth's own SDL driver, unused
		// here): not while another thread opens or closes one.
		std::lock_guard sdl(SdlAudioOutput::SdlCallsMutex());
		handle = new_fluid_settings();
	}
	if (!handle) {
		reason = "cannot create synthesizer settings";
		return false;
	}
	fSettingsHandle = handle;
	fluid_settings_setnum(handle, "synth.sample-rate", settings.fSampleRate);
	fluid_settings_setint(handle, "synth.polyphony", settings.fPolyphony);
	// Every call comes under the mixer's render lock: the synthesizer's own lock is redundant.
	fluid_settings_setint(handle, "synth.threadsafe-api", 0);
	fluid_settings_setint(handle, "synth.dynamic-sample-loading", 0);
	fluid_settings_setint(handle, "synth.cpu-cores", 1);
	fSynth = new_fluid_synth(handle);
	if (!fSynth) {
		reason = "cannot create the synthesizer";
		return false;
	}
	fluid_synth_set_interp_method(fSynth, -1, settings.fInterpolation);
	if (!bankPath.empty()) {
		fBankId = fluid_synth_sfload(fSynth, bankPath.c_str(), 1);
		if (fBankId < 0) {
			reason = "the synthesizer cannot load the bank " + bankPath;
			return false;
		}
	}
	return true;
}

void FluidSynthesizer::NoteOn(int channel, int key, int velocity)
{
	if (velocity == 0)
		fluid_synth_noteoff(fSynth, channel, key);
	else
		fluid_synth_noteon(fSynth, channel, key, velocity);
}

void FluidSynthesizer::NoteOff(int channel, int key) { fluid_synth_noteoff(fSynth, channel, key); }
void FluidSynthesizer::ControlChange(int channel, int controller, int value) { fluid_synth_cc(fSynth, channel, controller, value); }
void FluidSynthesizer::ProgramChange(int channel, int program) { fluid_synth_program_change(fSynth, channel, program); }
void FluidSynthesizer::PitchBend(int channel, int value) { fluid_synth_pitch_bend(fSynth, channel, value); }
void FluidSynthesizer::ChannelPressure(int channel, int value) { fluid_synth_channel_pressure(fSynth, channel, value); }
void FluidSynthesizer::KeyPressure(int channel, int key, int value) { fluid_synth_key_pressure(fSynth, channel, key, value); }

void FluidSynthesizer::Sysex(const uint8_t* data, int length)
{
	if (length > 0)
		fluid_synth_sysex(fSynth, reinterpret_cast<const char*>(data), length, nullptr, nullptr, nullptr, 0);
}

void FluidSynthesizer::SetDrumChannel(int channel, bool drums, int melodicBank)
{
	static constexpr int kDrumBank { 128 };
	fluid_synth_set_channel_type(fSynth, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
	fluid_synth_bank_select(fSynth, channel, drums ? kDrumBank : melodicBank);
}

void FluidSynthesizer::ReleaseAll()
{
	// A note off under a held sustain or sostenuto pedal keeps the note sounding: lift the pedals
	// first, so every note goes into its release.
	for (int channel = 0; channel < 16; ++channel) {
		fluid_synth_cc(fSynth, channel, 64, 0);
		fluid_synth_cc(fSynth, channel, 66, 0);
	}
	fluid_synth_all_notes_off(fSynth, -1);
}
void FluidSynthesizer::SilenceAll() { fluid_synth_all_sounds_off(fSynth, -1); }

void FluidSynthesizer::ResetChannels()
{
	fluid_synth_all_sounds_off(fSynth, -1);
	for (int channel = 0; channel < 16; ++channel) {
		fluid_synth_cc(fSynth, channel, 121, 0);
		fluid_synth_cc(fSynth, channel, 0, 0);
		fluid_synth_cc(fSynth, channel, 32, 0);
		SetDrumChannel(channel, channel == 9);
		fluid_synth_program_change(fSynth, channel, 0);
		fluid_synth_pitch_bend(fSynth, channel, 8192);
		fluid_synth_cc(fSynth, channel, 7, 100);
		fluid_synth_cc(fSynth, channel, 10, 64);
		fluid_synth_cc(fSynth, channel, 91, 40);
		fluid_synth_cc(fSynth, channel, 93, 0);
	}
}

int FluidSynthesizer::Program(int channel) const
{
	int font = 0, bank = 0, program = 0;
	fluid_synth_get_program(fSynth, channel, &font, &bank, &program);
	return program;
}

int FluidSynthesizer::Controller(int channel, int controller) const
{
	int value = 0;
	fluid_synth_get_cc(fSynth, channel, controller, &value);
	return value;
}

int FluidSynthesizer::PitchBendValue(int channel) const
{
	int value = 0;
	fluid_synth_get_pitch_bend(fSynth, channel, &value);
	return value;
}

bool FluidSynthesizer::IsDrumChannel(int channel) const
{
	int font = 0, bank = 0, program = 0;
	fluid_synth_get_program(fSynth, channel, &font, &bank, &program);
	return bank == 128;
}

int FluidSynthesizer::VoicesOn(int channel) const
{
	fluid_voice_t* voices[1024] = {};
	fluid_synth_get_voicelist(fSynth, voices, 1023, -1);
	int count = 0;
	for (int index = 0; index < 1024 && voices[index]; ++index) {
		if (fluid_voice_get_channel(voices[index]) == channel && fluid_voice_is_playing(voices[index]))
			++count;
	}
	return count;
}

float FluidSynthesizer::Gain() const { return fluid_synth_get_gain(fSynth); }

void FluidSynthesizer::SetGain(float gain) { fluid_synth_set_gain(fSynth, gain); }

void FluidSynthesizer::SetReverb(const ReverbSettings& reverb)
{
	fluid_synth_reverb_on(fSynth, -1, reverb.fOn ? 1 : 0);
	fluid_synth_set_reverb_group_roomsize(fSynth, -1, reverb.fRoomSize);
	fluid_synth_set_reverb_group_damp(fSynth, -1, reverb.fDamping);
	fluid_synth_set_reverb_group_width(fSynth, -1, reverb.fWidth);
	fluid_synth_set_reverb_group_level(fSynth, -1, reverb.fLevel);
}

int FluidSynthesizer::ActiveVoices() const { return fSynth ? fluid_synth_get_active_voice_count(fSynth) : 0; }

void FluidSynthesizer::Render(float* left, float* right, int frames)
{
	fluid_synth_write_float(fSynth, frames, left, 0, 1, right, 0, 1);
	fRendered += static_cast<uint64_t>(frames);
}
