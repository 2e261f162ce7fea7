#pragma once
// Small value types shared by the engine and the game. Floats are single precision on purpose:
// the game's rules are stated in single-precision arithmetic.
#include <cmath>

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
    friend bool operator==(Vec2, Vec2) = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
    // Component-wise product, used to apply a parent's scale.
    Vec3 Scaled(Vec3 s) const { return {x * s.x, y * s.y, z * s.z}; }
    float SquaredLength() const { return x * x + y * y + z * z; }
    Vec2 XY() const { return {x, y}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend Color operator+(Color p, Color q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
    friend Color operator-(Color p, Color q) { return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}; }
    friend bool operator==(Color, Color) = default;
};

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Clear{1, 1, 1, 0};
inline constexpr Color Black{0, 0, 0, 1};
}  // namespace Colors
