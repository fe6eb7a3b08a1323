#pragma once
// Integer arithmetic of the conversion: 32-bit fields that wrap on overflow and truncation
// toward zero that keeps the low 32 bits, as the file formats' integer fields take a value.
// Internal to the mesh unit.

#include <cmath>
#include <cstdint>

namespace polyforge::meshmath {

inline std::int32_t Wrap32(std::int64_t Value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(Value)));
}
inline std::int32_t Add32(std::int32_t A, std::int32_t B) {
    return Wrap32(std::int64_t{A} + B);
}
inline std::int32_t Sub32(std::int32_t A, std::int32_t B) {
    return Wrap32(std::int64_t{A} - B);
}
inline std::int32_t Mul32(std::int32_t A, std::int32_t B) {
    return Wrap32(std::int64_t{A} * B);
}

// Low 32 bits of the value truncated toward zero; 0 for a value that is not finite.
inline std::uint32_t TruncLow32(long double Value) {
    if (!std::isfinite(Value))
        return 0;
    constexpr long double KTwo32 = 4294967296.0L;
    long double m = std::fmod(std::trunc(Value), KTwo32);
    if (m < 0)
        m += KTwo32;
    return static_cast<std::uint32_t>(m);
}
inline std::int32_t TruncInt32(long double Value) {
    return static_cast<std::int32_t>(TruncLow32(Value));
}

} // namespace polyforge::meshmath
