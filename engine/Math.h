/*
 * Small value types for positions, colours and boxes, with their arithmetic. The vector operators
 * return new values and leave both operands alone. A Vec2 turns into a Vec3 implicitly with z 0,
 * and xy goes back by dropping z.
 */
#pragma once
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares exactly, with no tolerance for rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    // Moves from current toward target by at most maxDelta, never past it.
    static Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
        // From (0, 0, 0) to (3, 4, 0) with maxDelta 2, len is 5, the scale 0.4 and the result
        // (1.2, 1.6, 0).
        Vec3 d = target - current;
        float len = d.length();
        // Returning target itself lands on it without rounding; the zero test keeps a negative
        // maxDelta from dividing by 0.
        if (len <= maxDelta || len == 0.0f) return target;
        return current + d * (maxDelta / len);
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // 51 becomes 0.2 and 255 becomes 1; values outside 0 to 255 are not clamped.
    static constexpr Color rgb255(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
};

// Axis-aligned rectangle: x,y is the lower-left corner (y grows upward).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr float xMin() const { return x; }
    constexpr float xMax() const { return x + w; }
    constexpr float yMin() const { return y; }
    constexpr float yMax() const { return y + h; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool overlaps(const Rect& o) const {
        // Strict, so boxes that share just an edge do not overlap: x 0, w 1 beside x 1, w 1 fails
        // at 1 < 1. contains, in contrast, counts its edges as inside.
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

inline constexpr float kPi = 3.14159265358979323846f;

} // namespace engine
