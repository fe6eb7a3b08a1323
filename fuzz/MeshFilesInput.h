#pragma once
// How one fuzz input carries both vertex mesh files: a byte choosing the format (0 from the
// sizes, 1 unreal, 2 deusex), the data file's length in 4 little-endian bytes, the data
// file, then the animation file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace polyforge::fuzz {

inline std::string PackMeshFiles(std::uint8_t Format, const std::string& Data,
                                 const std::string& Animation) {
    std::string out(1, static_cast<char>(Format));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((Data.size() >> (8 * i)) & 0xFF);
    return out + Data + Animation;
}

struct TMeshFilesInput {
    std::uint8_t Format = 0;
    std::string_view Data;
    std::string_view Animation;
};

// The two files of Input; a stated data length beyond the input takes the rest. Nothing for
// an input shorter than the format byte and the length.
inline std::optional<TMeshFilesInput> UnpackMeshFiles(std::string_view Input) {
    if (Input.size() < 5)
        return std::nullopt;
    std::size_t dataSize = 0;
    for (std::size_t i = 0; i < 4; ++i)
        dataSize |= static_cast<std::size_t>(static_cast<std::uint8_t>(Input[1 + i])) << (8 * i);
    const std::string_view rest = Input.substr(5);
    dataSize = std::min(dataSize, rest.size());
    return TMeshFilesInput{static_cast<std::uint8_t>(Input[0]), rest.substr(0, dataSize),
                           rest.substr(dataSize)};
}

} // namespace polyforge::fuzz
