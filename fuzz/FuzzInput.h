#pragma once
// The readers open files, so each fuzz input is written to one file of this process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace polyforge::fuzz {

inline std::filesystem::path InputPath(const std::string& Extension) {
    return std::filesystem::temp_directory_path() /
           ("polyforge-fuzz-" + std::to_string(::getpid()) + Extension);
}

inline bool WriteInput(const std::filesystem::path& Path, const uint8_t* Data, std::size_t Size) {
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = (Size == 0 || std::fwrite(Data, 1, Size, f) == Size);
    return std::fclose(f) == 0 && ok;
}

} // namespace polyforge::fuzz
