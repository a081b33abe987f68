// Types shared by the audio engine's public interface: statuses, output qualities,
// interpolation modes, reverb types, meta-event types and the song callbacks.
#pragma once

#include <cstdint>

// Status of an engine call: 0 is success, anything else says why it failed.
enum BAEResult : int32_t {
	kBAENoError = 0,
	kBAEBadParameter = 1,	// an argument out of its range, or a null pointer where one is needed
	kBAEFileNotFound = 2,	// the song or bank file cannot be opened
	kBAEBadFile = 3,		// the file is not a song (or not a bank) the engine can read
	kBAEBadBank = 4,		// the bank could not be loaded into the synthesizer
	kBAENotReady = 5,		// the mixer is not open, or the song holds nothing to play
	kBAEOutOfMemory = 6,
	kBAEDeviceUnavailable = 7,	// no audio device could be opened (the engine then plays silently)
	kBAEFileTooLarge = 8,		// the song file is larger than the engine reads (refused unread)
};

// Output quality: the synthesis rate and the rate at which the output is played.
enum BAEQuality : int32_t {
	kBAEQuality22k = 3,			// synthesis and output at 22050 Hz
	kBAEQuality22kTo44k = 4,	// synthesis at 22050 Hz, played at 44100 Hz
	kBAEQuality44k = 6,			// synthesis and output at 44100 Hz
};

// Interpolation of samples between their points; each maps to one of the synthesizer's modes.
enum BAETerpMode : int32_t {
	kBAETerpDrop = 0,		// nearest sample
	kBAETerpLinear = 1,		// linear
	kBAETerpCubic = 2,		// 4th-order (the default the window asks for)
	kBAETerpSinc = 3,		// 7th-order
};

// Reverb presets. 1 is none; the others are distinct rooms, small to very large.
enum BAEReverbType : int32_t {
	kBAEReverbNone = 1,
	kBAEReverbCloset = 2,
	kBAEReverbGarage = 3,
	kBAEReverbAcousticLab = 4,
	kBAEReverbCavern = 5,
	kBAEReverbDungeon = 6,
	kBAEReverbSmallReflections = 7,
	kBAEReverbEarlyReflections = 8,
	kBAEReverbBasement = 9,
	kBAEReverbBanquet = 10,
	kBAEReverbCatacombs = 11,
};

// Type of a meta-event as the meta-event callback reports it: the event's own type byte of the
// MIDI file (1 text, 2 copyright, 3 track name, 5 lyric, 0x2F end of track, 0x51 tempo, ...).
enum BAEMetaType : int32_t {
	kBAEMetaSequenceNumber = 0x00,
	kBAEMetaText = 0x01,
	kBAEMetaCopyright = 0x02,
	kBAEMetaTrackName = 0x03,
	kBAEMetaInstrumentName = 0x04,
	kBAEMetaLyric = 0x05,
	kBAEMetaMarker = 0x06,
	kBAEMetaCuePoint = 0x07,
	kBAEMetaEndOfTrack = 0x2F,
	kBAEMetaTempo = 0x51,
	kBAEMetaSmpteOffset = 0x54,
	kBAEMetaTimeSignature = 0x58,
	kBAEMetaKeySignature = 0x59,
	kBAEMetaSequencerSpecific = 0x7F,
};

// Song callbacks. `reference` is the pointer given with the callback.
// Time: the position the listener hears now, in microseconds; the last value is always 0.
typedef void (*BAETimeCallbackPtr)(void* reference, uint32_t microseconds, int32_t unused);
// Done: the song stopped (at its end, or through Stop) after it had been started.
typedef void (*BAEDoneCallbackPtr)(void* reference);
// Meta-event: the event's bytes, `length` of them, not zero-terminated.
typedef void (*BAEMetaEventCallbackPtr)(void* reference, BAEMetaType type, void* text, int32_t length);
