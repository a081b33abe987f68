#include "host/support/HostNaturalOrder.h"

#include <cstring>

namespace {

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

unsigned char Folded(char c)
{
	unsigned char u = static_cast<unsigned char>(c);
	return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Compares the digit runs starting at a[i] and b[j] by value and advances past them.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j)
{
	size_t startA = i;
	size_t startB = j;
	while (i < a.size() && IsDigit(a[i]))
		i++;
	while (j < b.size() && IsDigit(b[j]))
		j++;
	// Leading zeros do not change the value; any number of digits is fine.
	size_t zerosA = startA;
	while (zerosA + 1 < i && a[zerosA] == '0')
		zerosA++;
	size_t zerosB = startB;
	while (zerosB + 1 < j && b[zerosB] == '0')
		zerosB++;
	const size_t lengthA = i - zerosA;
	const size_t lengthB = j - zerosB;
	if (lengthA != lengthB)
		return lengthA < lengthB ? -1 : 1;
	int digits = std::memcmp(a.data() + zerosA, b.data() + zerosB, lengthA);
	if (digits != 0)
		return digits;
	// Equal values: fewer leading zeros first.
	if (i - startA != j - startB)
		return i - startA < j - startB ? -1 : 1;
	return 0;
}

} // namespace

int HostNaturalOrder::Compare(std::string_view a, std::string_view b)
{
	size_t i = 0;
	size_t j = 0;
	while (i < a.size() && j < b.size()) {
		if (IsDigit(a[i]) && IsDigit(b[j])) {
			int numbers = CompareNumbers(a, i, b, j);
			if (numbers != 0)
				return numbers;
			continue;
		}
		unsigned char ca = Folded(a[i]);
		unsigned char cb = Folded(b[j]);
		if (ca != cb)
			return ca < cb ? -1 : 1;
		i++;
		j++;
	}
	if (i < a.size() || j < b.size())
		return i < a.size() ? 1 : -1;
	return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}
