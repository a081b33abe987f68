// Reads Standard MIDI Files (formats 0, 1, 2; metrical and SMPTE divisions; RIFF RMID wrappers;
// .kar files are plain MIDI files) into MidiSongData. Reads through a bounds-checked cursor and
// never asserts, throws or prints on file contents. Memory stays within a small multiple of the
// file's size. Stateless: safe from any thread.
#pragma once

#include "engine/MidiSongData.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class MidiFileReader {
public:
    static MidiReadResult Read(std::span<const uint8_t> bytes);
    static MidiReadResult ReadFile(const std::string& path);

private:
    static MidiReadResult ReadBytes(std::span<const uint8_t> bytes);
};
