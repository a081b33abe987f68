// Channel state as a seek rebuilds it: the sysex messages the engine handles itself, and the
// controller, parameter and reset rules that decide what a chased channel holds.
#include "engine/MidiChannelState.h"
#include "engine/MidiChaseIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = MidiChannelState::SysexKind;

struct SysexCase {
	const char* fName;
	std::vector<uint8_t> fBody;	// bytes after F0, F7 included
	Kind fKind;
	int fChannel;
	bool fDrums;
	uint16_t fValue;
};

// A song of the given events, each at its index in milliseconds.
struct SongBuilder {
	MidiSongData fSong;
	SongBuilder& Channel(uint8_t status, uint8_t data1, uint8_t data2 = 0)
	{
		MidiEvent event;
		event.fStatus = status;
		event.fData1 = data1;
		event.fData2 = data2;
		fSong.fEvents.push_back(event);
		return *this;
	}
	SongBuilder& Sysex(std::vector<uint8_t> body)
	{
		MidiEvent event;
		event.fStatus = 0xF0;
		event.fPayloadOffset = uint32_t(fSong.fPayload.size());
		body.insert(body.begin(), 0xF0);
		event.fPayloadLength = uint32_t(body.size());
		fSong.fPayload.insert(fSong.fPayload.end(), body.begin(), body.end());
		fSong.fEvents.push_back(event);
		return *this;
	}
	MidiChannelState State() const
	{
		MidiChannelState state;
		for (const MidiEvent& event : fSong.fEvents)
			state.Apply(event, fSong);
		return state;
	}
};

} // namespace

TEST(MidiChannelState, RecognisesTheSysexMessagesTheSynthesizerLeavesToUs)
{
	const SysexCase cases[] = {
		{ "GM on", { 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, Kind::SystemReset, -1, false, 0 },
		{ "GM2 on", { 0x7E, 0x10, 0x09, 0x03, 0xF7 }, Kind::SystemReset, -1, false, 0 },
		{ "GM off is no reset", { 0x7E, 0x7F, 0x09, 0x02, 0xF7 }, Kind::Other, -1, false, 0 },
		{ "GS reset", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 }, Kind::SystemReset, -1, false, 0 },
		{ "XG on", { 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 }, Kind::SystemReset, -1, false, 0 },
		{ "master volume", { 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x3F, 0xF7 }, Kind::MasterVolume, -1, false, 0x1FFF },
		{ "part 10 block 0", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x00, 0x1B, 0xF7 }, Kind::DrumPart, 9, false, 0 },
		{ "part 1 block 1", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x02, 0x18, 0xF7 }, Kind::DrumPart, 0, true, 0 },
		{ "part 9 block 9", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x01, 0x11, 0xF7 }, Kind::DrumPart, 8, true, 0 },
		{ "part 11 block A", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7 }, Kind::DrumPart, 10, true, 0 },
		{ "part 16 block F", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x1F, 0x15, 0x01, 0x0B, 0xF7 }, Kind::DrumPart, 15, true, 0 },
		{ "scale tuning", { 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x40, 0x40, 0x40, 0xF7 }, Kind::Other, -1, false, 0 },
		{ "truncated", { 0x41, 0x10, 0x42 }, Kind::Other, -1, false, 0 },
		{ "empty", {}, Kind::Other, -1, false, 0 },
	};
	for (const SysexCase& test : cases) {
		const auto meaning = MidiChannelState::ParseSysex(test.fBody.data(), uint32_t(test.fBody.size()));
		EXPECT_EQ(meaning.fKind, test.fKind) << test.fName;
		if (test.fKind == Kind::DrumPart) {
			EXPECT_EQ(meaning.fChannel, test.fChannel) << test.fName;
			EXPECT_EQ(meaning.fDrums, test.fDrums) << test.fName;
		}
		if (test.fKind == Kind::MasterVolume) {
			EXPECT_EQ(meaning.fValue, test.fValue) << test.fName;
		}
	}
}

TEST(MidiChannelState, KeepsFinalValuesAndRegisteredParameters)
{
	const MidiChannelState state = SongBuilder {}
		.Channel(0xB0, 0, 8).Channel(0xC0, 24).Channel(0xC0, 25)	// bank 8, program 24 then 25
		.Channel(0xB0, 7, 90).Channel(0xB0, 7, 60)					// volume, last wins
		.Channel(0xB0, 101, 0).Channel(0xB0, 100, 0).Channel(0xB0, 6, 12)	// bend range 12
		.Channel(0xB0, 101, 0).Channel(0xB0, 100, 2).Channel(0xB0, 6, 66)	// coarse tuning
		.Channel(0xB0, 99, 1).Channel(0xB0, 98, 8).Channel(0xB0, 6, 100)	// NRPN: not kept as RPN
		.Channel(0xE0, 0x00, 0x50).Channel(0xD0, 77)
		.Channel(0xB3, 64, 127).Channel(0xB3, 1, 50).Channel(0xB3, 121, 0)	// reset all controllers
		.State();
	const auto& zero = state.ChannelAt(0);
	EXPECT_EQ(zero.fProgram, 25);
	EXPECT_EQ(zero.fControllers[0], 8);
	EXPECT_EQ(zero.fControllers[7], 60);
	EXPECT_EQ(zero.fRpnData[0][0], 12);
	EXPECT_EQ(zero.fRpnData[2][0], 66);
	EXPECT_TRUE(zero.fNrpnSelected);
	EXPECT_EQ(zero.fPitchBend, 0x50 << 7);
	EXPECT_EQ(zero.fPressure, 77);
	const auto& three = state.ChannelAt(3);
	EXPECT_EQ(three.fControllers[64], 0);
	EXPECT_EQ(three.fControllers[1], 0);
	EXPECT_EQ(three.fControllers[7], 100);	// volume survives a controller reset
	EXPECT_TRUE(state.ChannelAt(9).fDrums);
	EXPECT_FALSE(state.ChannelAt(3).fDrums);
}

TEST(MidiChannelState, ResetsAndDrumPartsFromSysex)
{
	const MidiChannelState state = SongBuilder {}
		.Channel(0xC0, 40).Channel(0xB0, 7, 20)
		.Sysex({ 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7 })	// master volume 4096
		.Sysex({ 0x7E, 0x7F, 0x09, 0x01, 0xF7 })					// GM on: everything back
		.Channel(0xC1, 5)
		.Sysex({ 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7 })	// channel 1 drums
		.Sysex({ 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7 })	// master volume 8192
		.State();
	EXPECT_EQ(state.ChannelAt(0).fProgram, 0);
	EXPECT_EQ(state.ChannelAt(0).fControllers[7], 100);
	EXPECT_EQ(state.ChannelAt(1).fProgram, 5);
	EXPECT_TRUE(state.ChannelAt(1).fDrums);
	EXPECT_EQ(state.MasterVolume(), 8192);
}

namespace {

bool SameState(const MidiChannelState& a, const MidiChannelState& b)
{
	for (int index = 0; index < MidiChannelState::kChannels; ++index) {
		const auto& x = a.ChannelAt(index);
		const auto& y = b.ChannelAt(index);
		if (x.fProgram != y.fProgram || x.fDrums != y.fDrums || x.fControllers != y.fControllers || x.fSet != y.fSet
			|| x.fPitchBend != y.fPitchBend || x.fPressure != y.fPressure || x.fSelectedRpn != y.fSelectedRpn
			|| x.fNrpnSelected != y.fNrpnSelected || x.fRpnData != y.fRpnData)
			return false;
	}
	return a.MasterVolume() == b.MasterVolume();
}

} // namespace

// A seek starts from a snapshot and folds in the rest: wherever the target falls against the
// snapshots (on one, just before or after, after a reset between two), the state must be the
// one a chase from the start gives, and the cursor the first event at or after the target.
TEST(MidiChaseIndex, MatchesAChaseFromTheStart)
{
	constexpr size_t kStride = MidiChaseIndex::kStride;
	SongBuilder builder;
	for (size_t index = 0; index < 3 * kStride + 100; ++index) {
		const uint8_t channel = uint8_t(index % 16);
		if (index == kStride + kStride / 2)
			builder.Sysex({ 0x7E, 0x7F, 0x09, 0x01, 0xF7 });	// GM on between two snapshots
		else if (index % 97 == 0)
			builder.Channel(uint8_t(0xC0 | channel), uint8_t(index % 128));
		else if (index % 89 == 0)
			builder.Sysex({ 0x7F, 0x7F, 0x04, 0x01, 0x00, uint8_t(index % 128), 0xF7 });
		else
			builder.Channel(uint8_t(0xB0 | channel), uint8_t(index % 120), uint8_t(index / 7 % 128));
	}
	MidiSongData& song = builder.fSong;
	for (size_t index = 0; index < song.fEvents.size(); ++index)
		song.fEvents[index].fTime = index / 2 * 10;	// two events per instant
	const MidiChaseIndex chase(song);
	for (uint64_t time : { uint64_t { 0 }, uint64_t { 5 }, uint64_t { kStride / 2 * 10 }, uint64_t { kStride / 2 * 10 + 10 },
			 uint64_t { kStride * 5 }, uint64_t { kStride * 5 + 10 }, uint64_t { kStride * 15 + 3 },
			 uint64_t { song.fEvents.back().fTime }, uint64_t { UINT64_MAX } }) {
		MidiChannelState expected;
		size_t cursor = 0;
		while (cursor < song.fEvents.size() && song.fEvents[cursor].fTime < time)
			expected.Apply(song.fEvents[cursor++], song);
		MidiChannelState state;
		state.Apply(song.fEvents[0], song);	// whatever it held before is replaced
		EXPECT_EQ(chase.Chase(song, time, state), cursor) << time;
		EXPECT_TRUE(SameState(state, expected)) << time;
	}
	MidiChannelState empty;
	EXPECT_EQ(MidiChaseIndex(MidiSongData {}).Chase(MidiSongData {}, 1000, empty), 0u);
}
