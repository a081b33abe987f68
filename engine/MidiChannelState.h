// What a synthesizer's 16 channels hold at one moment of a song: program, bank, controllers,
// registered parameters, pitch bend, pressure, drum parts and the master volume. The sequencer
// keeps one up to date as it plays (to rebuild a new synthesizer after a quality or bank
// change), and builds one from the start of the song to seek (chasing: only the final values
// are sent, never the events skipped over). Plain data, no locking of its own.
#pragma once

#include "engine/MidiSongData.h"

#include <array>
#include <bitset>
#include <cstdint>

class FluidSynthesizer;

class MidiChannelState {
public:
	static constexpr int kChannels { 16 };
	// Registered parameters kept per channel: pitch bend range, fine tuning, coarse tuning,
	// tuning program, tuning bank, modulation depth range.
	static constexpr int kKeptRpns { 6 };
	static constexpr uint16_t kNoRpn { 0x3FFF };

	MidiChannelState() { Reset(); }

	// Power-on state, as after a GM or GS reset.
	void Reset();
	// Takes in one event of the song (channel messages and the sysex messages below; the rest is
	// ignored).
	void Apply(const MidiEvent& event, const MidiSongData& song);
	// Sends the whole state to `synth`, whose channels are assumed to be at power-on state.
	void SendTo(FluidSynthesizer& synth) const;

	// Master volume 0..16383 (GM master volume); 16383 is full.
	uint16_t MasterVolume() const { return fMasterVolume; }
	float MasterGain() const { return fMasterVolume / 16383.0f; }

	struct Channel {
		uint8_t fProgram { 0 };
		bool fDrums { false };
		std::array<uint8_t, 128> fControllers {};
		// Controllers the song has set since the last reset; only these are sent, so the
		// synthesizer keeps its own power-on values for the rest.
		std::bitset<128> fSet;
		uint16_t fPitchBend { 8192 };
		uint8_t fPressure { 0 };
		uint16_t fSelectedRpn { kNoRpn };	// 14-bit RPN number, or kNoRpn
		bool fNrpnSelected { false };
		// Data entry MSB/LSB per kept RPN; 0xFF where never set.
		std::array<std::array<uint8_t, 2>, kKeptRpns> fRpnData {};
	};
	const Channel& ChannelAt(int channel) const { return fChannels[channel]; }

	// What a sysex message (bytes after F0, up to and including F7) asks of the channels.
	enum class SysexKind { Other, SystemReset, MasterVolume, DrumPart };
	struct SysexMeaning {
		SysexKind fKind { SysexKind::Other };
		int fChannel { -1 };	// drum part: the channel
		bool fDrums { false };	// drum part: on or off
		uint16_t fValue { 0 };	// master volume
	};
	static SysexMeaning ParseSysex(const uint8_t* data, uint32_t length);

private:
	void ApplyController(Channel& channel, uint8_t controller, uint8_t value);
	void ResetControllers(Channel& channel);

	std::array<Channel, kChannels> fChannels;
	uint16_t fMasterVolume { 16383 };
};
