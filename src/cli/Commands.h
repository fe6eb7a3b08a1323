#pragma once
// The commands of polyforge-cli; each takes its own arguments (without the command name)
// and returns the exit status: 0 success, 1 failed input or work, 2 wrong usage, 128 + the
// signal after a stop signal (130 after Ctrl+C).

#include <string>
#include <vector>

namespace polyforge::cli {

using TArguments = std::vector<std::string>;

// The exit status after a stop signal, as a shell reports a program ended by it.
constexpr int StoppedStatus(int Signal) {
    return 128 + Signal;
}

int RunConvert(const TArguments& Args);
int RunTextures(const TArguments& Args);
int RunPackage(const TArguments& Args);
int RunMesh(const TArguments& Args);
int RunPreview(const TArguments& Args);
// 'package textures': RunPackage hands it the arguments after the word textures.
int RunPackageTextures(const TArguments& Args);

} // namespace polyforge::cli
