#pragma once
// How one fuzz input carries both vertex mesh files: a byte choosing the format (0 from the
// sizes, 1 unreal, 2 deusex), the data file's length in 4 little-endian bytes, the data
// file, then the animation file.

#include <cstdint>
#include <string>

namespace polyforge::fuzz {

inline std::string PackMeshFiles(std::uint8_t Format, const std::string& Data, const std::string& Animation) {
    std::string out(1, static_cast<char>(Format));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((Data.size() >> (8 * i)) & 0xFF);
    return out + Data + Animation;
}

} // namespace polyforge::fuzz
