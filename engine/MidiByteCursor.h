// A read position over a byte span that can never step outside it. Every read reports whether
// the bytes were there; nothing asserts or throws on file contents, so the reader stays safe on
// any input and can say exactly where a file went wrong (Offset()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class MidiByteCursor {
public:
    // Variable-length numbers are at most four bytes (28 bits) in a MIDI file; a fifth
    // continuation byte means the data is corrupt, not that the number is large.
    static constexpr int kMaxVariableLengthBytes { 4 };

    MidiByteCursor() = default;
    explicit MidiByteCursor(std::span<const uint8_t> bytes)
        : fBytes { bytes }
    {
    }

    size_t Offset() const { return fOffset; }
    size_t Remaining() const { return fBytes.size() - fOffset; }
    bool AtEnd() const { return fOffset >= fBytes.size(); }
    std::span<const uint8_t> Bytes() const { return fBytes; }

    bool Peek(uint8_t& value) const
    {
        if (AtEnd())
            return false;
        value = fBytes[fOffset];
        return true;
    }

    bool ReadByte(uint8_t& value)
    {
        if (AtEnd())
            return false;
        value = fBytes[fOffset++];
        return true;
    }

    bool ReadBigEndian16(uint16_t& value)
    {
        if (Remaining() < 2)
            return false;
        value = static_cast<uint16_t>(fBytes[fOffset] << 8 | fBytes[fOffset + 1]);
        fOffset += 2;
        return true;
    }

    bool ReadBigEndian32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = uint32_t { fBytes[fOffset] } << 24 | uint32_t { fBytes[fOffset + 1] } << 16
            | uint32_t { fBytes[fOffset + 2] } << 8 | uint32_t { fBytes[fOffset + 3] };
        fOffset += 4;
        return true;
    }

    // RIFF sizes are little-endian.
    bool ReadLittleEndian32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = uint32_t { fBytes[fOffset + 3] } << 24 | uint32_t { fBytes[fOffset + 2] } << 16
            | uint32_t { fBytes[fOffset + 1] } << 8 | uint32_t { fBytes[fOffset] };
        fOffset += 4;
        return true;
    }

    enum class VariableLength {
        Read,
        Truncated,  // the bytes ran out inside the number
        TooLong,    // more than kMaxVariableLengthBytes bytes
    };

    // On failure the cursor stays where the number began.
    VariableLength ReadVariableLength(uint32_t& value)
    {
        uint32_t result { 0 };
        size_t offset { fOffset };
        for (int i = 0; i < kMaxVariableLengthBytes; ++i) {
            if (offset >= fBytes.size())
                return VariableLength::Truncated;
            uint8_t byte { fBytes[offset++] };
            result = result << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) {
                value = result;
                fOffset = offset;
                return VariableLength::Read;
            }
        }
        return VariableLength::TooLong;
    }

    // A view of the next `count` bytes, consumed; false (and nothing consumed) if fewer remain.
    bool ReadSpan(size_t count, std::span<const uint8_t>& out)
    {
        if (count > Remaining())
            return false;
        out = fBytes.subspan(fOffset, count);
        fOffset += count;
        return true;
    }

    // Moves by up to `count` bytes, stopping at the end; returns how far it moved.
    size_t Skip(size_t count)
    {
        size_t step { count < Remaining() ? count : Remaining() };
        fOffset += step;
        return step;
    }

    void Seek(size_t offset) { fOffset = offset < fBytes.size() ? offset : fBytes.size(); }

private:
    std::span<const uint8_t> fBytes;
    size_t fOffset { 0 };
};
