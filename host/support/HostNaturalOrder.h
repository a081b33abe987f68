// The order in which a file manager lists names: case-insensitive (ASCII letters), with runs of
// digits compared by their value, so "Track 2" comes before "Track 10". Names that compare
// equal that way fall back to plain byte order, so the order is total and stable.
#pragma once

#include <string_view>

class HostNaturalOrder {
public:
	// Negative, zero or positive as `a` sorts before, equal to or after `b`.
	static int Compare(std::string_view a, std::string_view b);
	static bool Less(std::string_view a, std::string_view b) { return Compare(a, b) < 0; }
};
