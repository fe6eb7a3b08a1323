#pragma once
// Where the program's log goes: beside the executable when its folder is writable (a portable
// install), else in the user's state folder, as a system install cannot write beside it.

#include <filesystem>

namespace polyforge {

// The log file for the program Executable: its folder with the program's name and ".log"
// when that folder is writable, else the same name in the user's per-user state folder
// ("~/.local/state/Polyforge" on Linux, the local application data folder elsewhere).
std::filesystem::path ChooseLogFile(const std::filesystem::path& Executable);

// The user's per-user state folder of Polyforge.
std::filesystem::path UserStateFolder();

// Chooses the log file of the running program and hands it to WriteLog.
void UseChosenLogFile();

} // namespace polyforge
