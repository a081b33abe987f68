// The two number forms of a Standard MIDI File, for code that writes one (the demo-song tool,
// test fixtures, benchmarks): the variable-length quantity of delta times and lengths, and the
// big-endian fixed-width numbers of chunk headers. The engine itself only reads files.
#pragma once

#include <cstdint>
#include <vector>

class MidiByteWriter {
public:
	// Seven bits per byte, most significant first, the high bit set on all but the last byte.
	// Values above 0x0FFFFFFF need a fifth byte, which readers refuse: callers keep below it.
	static void AppendVariableLength(std::vector<uint8_t>& out, uint32_t value)
	{
		uint8_t groups[5];
		int count = 0;
		groups[count++] = value & 0x7F;
		while ((value >>= 7) != 0)
			groups[count++] = 0x80 | (value & 0x7F);
		while (count > 0)
			out.push_back(groups[--count]);
	}

	// The low `bytes` bytes of the value, most significant first.
	static void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
	{
		for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
			out.push_back(static_cast<uint8_t>(value >> shift));
	}
};
