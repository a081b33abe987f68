#include "engine/MidiChannelState.h"

#include "engine/FluidSynthesizer.h"

namespace {

constexpr uint8_t kNeverSet { 0xFF };

// Controllers that carry no lasting state (data entry and parameter selection are restored
// through the kept parameters; 120..127 are channel mode messages).
bool IsRestorableController(int controller)
{
	switch (controller) {
	case 0: case 32:	// bank select, sent before the program
	case 6: case 38:	// data entry
	case 96: case 97:	// data increment / decrement
	case 98: case 99: case 100: case 101:
		return false;
	default:
		return controller < 120;
	}
}

} // namespace

void MidiChannelState::Reset()
{
	for (int index = 0; index < kChannels; ++index) {
		Channel& channel = fChannels[index];
		channel = Channel {};
		channel.fDrums = index == 9;
		channel.fControllers.fill(0);
		channel.fControllers[7] = 100;	// volume
		channel.fControllers[10] = 64;	// pan
		channel.fControllers[11] = 127;	// expression
		channel.fControllers[91] = 40;	// reverb send, as GM devices start
		for (auto& data : channel.fRpnData)
			data = { kNeverSet, kNeverSet };
		ResetControllers(channel);
	}
	fMasterVolume = 16383;
}

void MidiChannelState::ResetControllers(Channel& channel)
{
	// Reset All Controllers leaves volume, pan, bank, program and effect sends alone.
	channel.fControllers[1] = 0;
	channel.fControllers[11] = 127;
	for (int controller = 64; controller <= 69; ++controller)
		channel.fControllers[controller] = 0;
	channel.fPitchBend = 8192;
	channel.fPressure = 0;
	channel.fSelectedRpn = kNoRpn;
	channel.fNrpnSelected = false;
}

MidiChannelState::SysexMeaning MidiChannelState::ParseSysex(const uint8_t* data, uint32_t length)
{
	SysexMeaning meaning;
	// GM System On / GM2 System On: 7E dev 09 01|03 F7
	if (length >= 4 && data[0] == 0x7E && data[2] == 0x09 && (data[3] == 0x01 || data[3] == 0x03)) {
		meaning.fKind = SysexKind::SystemReset;
		return meaning;
	}
	// GM master volume: 7F dev 04 01 lsb msb F7
	if (length >= 6 && data[0] == 0x7F && data[2] == 0x04 && data[3] == 0x01) {
		meaning.fKind = SysexKind::MasterVolume;
		meaning.fValue = static_cast<uint16_t>((data[4] & 0x7F) | ((data[5] & 0x7F) << 7));
		return meaning;
	}
	// Roland GS data set: 41 dev 42 12 addr(3) value... checksum F7
	if (length >= 8 && data[0] == 0x41 && data[2] == 0x42 && data[3] == 0x12) {
		const uint8_t a1 = data[4], a2 = data[5], a3 = data[6], value = data[7];
		if (a1 == 0x40 && a2 == 0x00 && a3 == 0x7F) {	// GS reset
			meaning.fKind = SysexKind::SystemReset;
			return meaning;
		}
		if (a1 == 0x40 && (a2 & 0xF0) == 0x10 && a3 == 0x15) {	// use for rhythm part
			// Parts are numbered 1..16 with part 10 at block 0: block 1..9 are channels 0..8,
			// block 0 is channel 9, blocks A..F are channels 10..15.
			const int block = a2 & 0x0F;
			meaning.fKind = SysexKind::DrumPart;
			meaning.fChannel = block == 0 ? 9 : (block <= 9 ? block - 1 : block);
			meaning.fDrums = value != 0;
			return meaning;
		}
	}
	// XG System On: 43 1n 4C 00 00 7E 00 F7
	if (length >= 7 && data[0] == 0x43 && (data[1] & 0xF0) == 0x10 && data[2] == 0x4C && data[3] == 0x00
		&& data[4] == 0x00 && data[5] == 0x7E && data[6] == 0x00) {
		meaning.fKind = SysexKind::SystemReset;
	}
	return meaning;
}

void MidiChannelState::ApplyController(Channel& channel, uint8_t controller, uint8_t value)
{
	switch (controller) {
	case 6:
	case 38:
		if (!channel.fNrpnSelected && channel.fSelectedRpn < kKeptRpns)
			channel.fRpnData[channel.fSelectedRpn][controller == 6 ? 0 : 1] = value;
		break;
	case 98:
	case 99:
		channel.fNrpnSelected = true;
		break;
	case 100:
		channel.fNrpnSelected = false;
		channel.fSelectedRpn = static_cast<uint16_t>((channel.fSelectedRpn & 0x3F80) | value);
		break;
	case 101:
		channel.fNrpnSelected = false;
		channel.fSelectedRpn = static_cast<uint16_t>((channel.fSelectedRpn & 0x7F) | (value << 7));
		break;
	case 121:
		ResetControllers(channel);
		break;
	default:
		break;
	}
	if (controller < 120) {
		channel.fControllers[controller] = value;
		channel.fSet.set(controller);
	}
}

void MidiChannelState::Apply(const MidiEvent& event, const MidiSongData& song)
{
	if (event.IsChannelMessage()) {
		Channel& channel = fChannels[event.Channel()];
		switch (event.Command()) {
		case 0xB0: ApplyController(channel, event.fData1 & 0x7F, event.fData2 & 0x7F); break;
		case 0xC0: channel.fProgram = event.fData1 & 0x7F; break;
		case 0xD0: channel.fPressure = event.fData1 & 0x7F; break;
		case 0xE0: channel.fPitchBend = static_cast<uint16_t>((event.fData1 & 0x7F) | ((event.fData2 & 0x7F) << 7)); break;
		default: break;
		}
		return;
	}
	if (event.fStatus != 0xF0 || event.fPayloadLength == 0)
		return;
	const uint8_t* bytes = song.PayloadOf(event);
	uint32_t length = event.fPayloadLength;
	if (bytes[0] == 0xF0) {
		++bytes;
		--length;
	}
	const SysexMeaning meaning = ParseSysex(bytes, length);
	switch (meaning.fKind) {
	case SysexKind::SystemReset: Reset(); break;
	case SysexKind::MasterVolume: fMasterVolume = meaning.fValue; break;
	case SysexKind::DrumPart: fChannels[meaning.fChannel].fDrums = meaning.fDrums; break;
	case SysexKind::Other: break;
	}
}

void MidiChannelState::SendTo(FluidSynthesizer& synth) const
{
	for (int index = 0; index < kChannels; ++index) {
		const Channel& channel = fChannels[index];
		if (channel.fDrums) {
			synth.SetDrumChannel(index, true);
		} else {
			synth.ControlChange(index, 0, channel.fControllers[0]);
			synth.ControlChange(index, 32, channel.fControllers[32]);
			synth.SetDrumChannel(index, false, channel.fControllers[0]);
		}
		synth.ProgramChange(index, channel.fProgram);
		for (int controller = 0; controller < 120; ++controller) {
			if (channel.fSet.test(controller) && IsRestorableController(controller))
				synth.ControlChange(index, controller, channel.fControllers[controller]);
		}
		bool sentRpn = false;
		for (int rpn = 0; rpn < kKeptRpns; ++rpn) {
			const auto& data = channel.fRpnData[rpn];
			if (data[0] == kNeverSet && data[1] == kNeverSet)
				continue;
			sentRpn = true;
			synth.ControlChange(index, 101, 0);
			synth.ControlChange(index, 100, rpn);
			if (data[0] != kNeverSet)
				synth.ControlChange(index, 6, data[0]);
			if (data[1] != kNeverSet)
				synth.ControlChange(index, 38, data[1]);
		}
		// Leave the parameter selection as the song left it, so later data entries land right.
		if (channel.fNrpnSelected) {
			synth.ControlChange(index, 99, channel.fControllers[99]);
			synth.ControlChange(index, 98, channel.fControllers[98]);
		} else if (channel.fSelectedRpn != kNoRpn || sentRpn) {
			synth.ControlChange(index, 101, channel.fSelectedRpn >> 7);
			synth.ControlChange(index, 100, channel.fSelectedRpn & 0x7F);
		}
		if (channel.fPitchBend != 8192)
			synth.PitchBend(index, channel.fPitchBend);
		if (channel.fPressure != 0)
			synth.ChannelPressure(index, channel.fPressure);
	}
}
