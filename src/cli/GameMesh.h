#pragma once
// The road of the commands that work against a game folder, as the wizard walks it: read the
// prefab, search the game's packages, apply the texture choices, load the skins and read the
// prefab again so that texture coordinates use the real sizes.

#include "app/TextureSearch.h"
#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "mesh/Mesh.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace polyforge::cli {

// --texture NAME=PACKAGEFILE, in the order given.
using TTextureChoices = std::vector<std::pair<std::string, std::string>>;

// A texture mapping that does not allow the conversion; the message is shown behind the
// command's prefix.
class EMapping : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--texture" may repeat, which the shared parser keeps only once: its values are taken out
// of the arguments first. False, with the reason in Error, for a value without NAME=FILE.
bool TakeTextureOptions(TArguments& Args, TTextureChoices& Textures, std::string& Error);

// Loads Prefab (as the user named it) into Mesh with the skins resolved in the packages of
// Game, Textures choosing packages by hand (FILE as 'textures' prints it). EMapping when the
// mapping does not allow going on. Warnings of the last reading only end up in Messages;
// the package files the search could not read in Unreadable.
void LoadWithGameTextures(TMesh& Mesh, const std::string& Prefab, const std::filesystem::path& Game,
                          const TTextureChoices& Textures, TMeshMessages& Messages,
                          std::vector<TUnreadableFile>& Unreadable);

} // namespace polyforge::cli
