// The wizard's road from a prefab to a mesh with its skins loaded, shared by the commands
// that work against a game folder.

#include "cli/GameMesh.h"

#include "app/ChosenSkins.h"
#include "app/GameFolder.h"
#include "app/TextureSearch.h"
#include "cli/GameTextures.h"
#include "packages/TextureObjects.h"
#include "support/Localization.h"
#include "support/PathText.h"
#include "support/TextCase.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace polyforge::cli {

namespace fs = std::filesystem;

// "--texture" may repeat, which the shared parser keeps only once: its values are taken out
// of the arguments first.
bool TakeTextureOptions(TArguments& Args, TTextureChoices& Textures, std::string& Error) {
    TArguments rest;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--") {
            rest.insert(rest.end(), Args.begin() + static_cast<std::ptrdiff_t>(i), Args.end());
            break;
        }
        std::string value;
        if (Args[i] == "--texture") {
            if (i + 1 >= Args.size()) {
                Error = "option '--texture' needs a value";
                return false;
            }
            value = Args[++i];
        } else if (Args[i].rfind("--texture=", 0) == 0) {
            value = Args[i].substr(10);
        } else {
            rest.push_back(Args[i]);
            continue;
        }
        const auto equals = value.find('=');
        if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) {
            Error = "--texture takes NAME=PACKAGEFILE";
            return false;
        }
        Textures.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
    Args = std::move(rest);
    return true;
}

namespace {

// FILE of --texture as the user means it: as given when absolute or when it exists from the
// current folder, else relative to the game folder (the form 'textures' prints).
fs::path TextureChoiceFile(const fs::path& Game, const std::string& File) {
    std::error_code ec;
    const fs::path given(PathFromUtf8(File));
    if (given.is_absolute())
        return given.lexically_normal();
    if (fs::exists(given, ec)) {
        const fs::path absolute = fs::absolute(given, ec);
        return (ec ? given : absolute).lexically_normal();
    }
    return ResolveGamePath(NormalGameFolder(Game), File).lexically_normal();
}

// The texture choices of --texture, each through the same check as a package picked by hand.
void ApplyTextureChoices(std::vector<TSkinPackages>& Entries, const fs::path& Game,
                         const TTextureChoices& Textures) {
    for (const auto& [name, file] : Textures) {
        TSkinPackages* entry = nullptr;
        for (TSkinPackages& candidate : Entries)
            if (SameText(candidate.TextureName, name))
                entry = &candidate;
        if (entry == nullptr)
            throw EMapping("the prefab uses no texture " + name);
        const fs::path path = TextureChoiceFile(Game, file);
        const std::string what = "--texture " + name + "=" + file + ": ";
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            throw EMapping(what + (fs::exists(path, ec) ? path.string() + " is not a file"
                                                        : "there is no file " + path.string()));
        const TPackageSelection selection = SelectPackage(*entry, path.string());
        if (selection.Result == srUnreadable)
            throw EMapping(what + path.string() +
                           " is not a package that can be read: " + OneLine(selection.Reason));
        if (selection.Result == srTextureMissing)
            throw EMapping(what + KTextErrorTextureLoadBrowse.Default);
    }
}

} // namespace

void LoadWithGameTextures(TMesh& Mesh, const std::string& Prefab, const fs::path& Game,
                          const TTextureChoices& Textures, TMeshMessages& Messages,
                          std::vector<TUnreadableFile>& Unreadable) {
    if (!IsUnrealDirectory(Game))
        throw EMapping(NotGameFolderText(Game));
    Mesh.Clear();
    Mesh.ClearEvents();
    Messages.Attach(Mesh, Prefab);
    Mesh.LoadPrefab(PathFromUtf8(Prefab));
    // Before the mapping every texture is unresolved; those warnings say nothing yet.
    Messages = TMeshMessages();

    TGameTextures found = SearchGameTextures(Mesh, Game);
    Unreadable = std::move(found.Unreadable);
    std::vector<TSkinPackages>& entries = found.Entries;
    ApplyTextureChoices(entries, Game, Textures);
    const TTexturesStatus status = GetTexturesStatus(entries);
    if (!status.CanProceed) {
        std::string text = status.Message->Default;
        if (status.Message == &KTextStatusTexturesUnresolved)
            for (const TSkinPackages& entry : entries)
                if (entry.Count() == 0)
                    text += "\nmissing: " + entry.TextureName;
        throw EMapping(text);
    }
    if (const int failed = LoadChosenSkins(Mesh, entries); failed >= 0) {
        const TSkinPackages& entry = entries[static_cast<std::size_t>(failed)];
        throw EMapping(FormatText(KTextErrorTextureLoadProceed.Default,
                                  {entry.TextureName, entry.SelectedFile()}));
    }
    ReadPrefabAgain(Mesh, PathFromUtf8(Prefab),
                    [&](TMesh& Again) { Messages.Attach(Again, Prefab); });
}

} // namespace polyforge::cli
