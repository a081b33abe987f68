// A point in a view's coordinates; whole numbers are pixel centres.
#pragma once

// A pair of float coordinates with member-wise addition, subtraction and equality; a default point
// is (0, 0).
class HostPoint {
public:
	constexpr HostPoint() = default;
	constexpr HostPoint(float x, float y) : x(x), y(y) {}

	constexpr void Set(float newX, float newY) { x = newX; y = newY; }

	constexpr HostPoint operator+(const HostPoint& other) const { return { x + other.x, y + other.y }; }
	constexpr HostPoint operator-(const HostPoint& other) const { return { x - other.x, y - other.y }; }
	constexpr HostPoint& operator+=(const HostPoint& other) { x += other.x; y += other.y; return *this; }
	constexpr HostPoint& operator-=(const HostPoint& other) { x -= other.x; y -= other.y; return *this; }
	constexpr bool operator==(const HostPoint&) const = default;

	float x { 0 };
	float y { 0 };
};
