// The one place that talks to libfluidsynth: a synthesizer at one sample rate with one
// SoundFont loaded. Not thread-safe by itself (the synthesizer's own locking is turned off):
// MixerCore calls it only under its render lock, or before it is published. Making and
// destroying synthesizers is serialised across the process (fluidsynth shares tables and a
// sample cache between them).
#pragma once

#include <cstdint>
#include <string>

struct _fluid_synth_t;
struct _fluid_hashtable_t;

struct SynthSettings {
	double fSampleRate { 44100.0 };
	int fPolyphony { 256 };
	int fInterpolation { 4 };	// fluidsynth's interpolation order: 0, 1, 4 or 7
};

// Parameters of the synthesizer's reverb; level 0 with fOn false is no reverb at all.
struct ReverbSettings {
	bool fOn { true };
	double fRoomSize { 0.2 };
	double fDamping { 0.0 };
	double fWidth { 0.5 };
	double fLevel { 0.9 };
};

class FluidSynthesizer {
public:
	static constexpr float kBaseGain { 0.2f };

	FluidSynthesizer() = default;
	~FluidSynthesizer();
	FluidSynthesizer(const FluidSynthesizer&) = delete;
	FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;

	// Creates the synthesizer and loads the whole bank into memory (no sample is ever read
	// from disk afterwards). Returns false, with the reason, when either fails.
	bool Create(const SynthSettings& settings, const std::string& bankPath, std::string& reason);
	bool HasBank() const { return fBankId >= 0; }
	double SampleRate() const { return fSettings.fSampleRate; }
	const std::string& BankPath() const { return fBankPath; }

	void NoteOn(int channel, int key, int velocity);
	void NoteOff(int channel, int key);
	void ControlChange(int channel, int controller, int value);
	void ProgramChange(int channel, int program);
	void PitchBend(int channel, int value);
	void ChannelPressure(int channel, int value);
	void KeyPressure(int channel, int key, int value);
	// Bytes between F0 and F7, exclusive.
	void Sysex(const uint8_t* data, int length);
	// Makes a channel a drum part (its programs then come from the drum bank) or a melodic one
	// (bank `melodicBank`). A program change should follow.
	void SetDrumChannel(int channel, bool drums, int melodicBank = 0);
	// Lifts the sustain and sostenuto pedals and releases every sounding note (they fade as their
	// envelopes say).
	void ReleaseAll();
	// Cut every sound at once (seeking).
	void SilenceAll();
	// Resets channels to power-on state: programs 0, controllers default, channel 10 drums.
	void ResetChannels();

	// What a channel holds now (for checks after a seek or a rebuild).
	int Program(int channel) const;
	int Controller(int channel, int controller) const;
	int PitchBendValue(int channel) const;
	bool IsDrumChannel(int channel) const;
	// Voices sounding on one channel (notes and their releases).
	int VoicesOn(int channel) const;
	float Gain() const;

	void SetGain(float gain);
	void SetReverb(const ReverbSettings& reverb);
	int ActiveVoices() const;

	// Renders `frames` frames, adding nothing: overwrites left and right.
	void Render(float* left, float* right, int frames);
	// The synthesizer renders in blocks of kBlockFrames and hands them out as asked: frames to
	// ask for, at least `frames`, after which no part of a block rendered is left over (and a
	// sound silenced then is not heard any more).
	static constexpr int kBlockFrames { 64 };
	int FramesToBlockEnd(int frames) const { return frames + static_cast<int>((kBlockFrames - (fRendered + frames) % kBlockFrames) % kBlockFrames); }

private:
	void* fSettingsHandle { nullptr };
	_fluid_synth_t* fSynth { nullptr };
	SynthSettings fSettings;
	std::string fBankPath;
	int fBankId { -1 };
	uint64_t fRendered { 0 };	// frames rendered so far
};
