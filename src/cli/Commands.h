#pragma once
// The commands of polyforge-cli; each takes its own arguments (without the command name)
// and returns the exit status: 0 success, 1 failed input or work, 2 wrong usage.

#include <string>
#include <vector>

namespace polyforge::cli {

using TArguments = std::vector<std::string>;

int RunConvert(const TArguments& Args);
int RunTextures(const TArguments& Args);
int RunPackage(const TArguments& Args);
int RunMesh(const TArguments& Args);
int RunPreview(const TArguments& Args);
// 'package textures': RunPackage hands it the arguments after the word textures.
int RunPackageTextures(const TArguments& Args);

} // namespace polyforge::cli
