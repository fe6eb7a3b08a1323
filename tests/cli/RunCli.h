#pragma once
// Runs the polyforge-cli executable as a user would and keeps what it printed.

#include <filesystem>
#include <string>
#include <vector>

namespace polyforge {

struct TCliRun {
    int Status; // exit status; -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// polyforge-cli Command Args..., through the shell with every word quoted; its two output
// streams go through files in Scratch, which the call overwrites.
TCliRun RunCli(const std::string& Command, const std::vector<std::string>& Args,
               const std::filesystem::path& Scratch);

} // namespace polyforge
