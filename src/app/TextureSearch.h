#pragma once
// The search of the game's packages for the textures of a mesh: the candidate packages of
// every skin with a thumbnail of each find, read on a pool of workers, and the rules that
// decide whether the mapping is complete enough to go on.

#include "support/Localization.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace polyforge {

class TBitmap;
class TMesh;

inline constexpr TLocalText KTextStatusTextureFound{"LabelStatusTexture(Found)", "found"};
inline constexpr TLocalText KTextStatusTextureMissing{"LabelStatusTexture(Missing)", "missing"};
inline constexpr TLocalText KTextStatusTextureMultiple{"LabelStatusTexture(Multiple)", "multiple"};
inline constexpr TLocalText KTextStatusTexturesNumber{
    "LabelStatusTextures(Number)", "Too many textures used. Only up to eight are supported."};
inline constexpr TLocalText KTextStatusTexturesUnresolved{
    "LabelStatusTextures(Unresolved)", "Some texture/package mappings are still unresolved."};
inline constexpr TLocalText KTextErrorTextureLoadBrowse{
    "MessageErrorTextureLoad(Browse)", "The selected file doesn't contain this texture."};
// Formatted with the texture name and the package file.
inline constexpr TLocalText KTextErrorTextureLoadProceed{
    "MessageErrorTextureLoad(Proceed)", "Unable to load skin %s from package file '%s.'"};

// The candidate packages of one skin.
struct TSkinPackages {
    // One per candidate, same index as PackageFiles; null where no thumbnail was made.
    std::vector<std::shared_ptr<const TBitmap>> Thumbnails;
    int Selected = 0;
    // Full paths of the candidate package files, in the order found.
    std::vector<std::string> PackageFiles;
    std::string TextureName;

    int Count() const { return static_cast<int>(PackageFiles.size()); }
    // The chosen candidate's path; empty when there is none.
    std::string SelectedFile() const;
};

// One entry per skin of Mesh, in skin order, without candidates.
std::vector<TSkinPackages> MakeSkinPackages(const TMesh& Mesh);

// The package files the search reads: for every "*.utx" and "*.u" pattern in order, the
// matching files of its folder, resolved against UnrealDirectory's System folder. A file
// that several patterns match comes once, at the place of its first match.
std::vector<std::filesystem::path> CollectSearchFiles(const std::filesystem::path& UnrealDirectory,
                                                      const std::vector<std::string>& PackagePaths);

// The number of workers a search uses by default.
int DefaultSearchWorkers();

// A file the search could not read as a package, and why.
struct TUnreadableFile {
    std::filesystem::path File;
    std::string Reason;
};

// One search over a list of package files. Execute runs it on the calling thread, which
// calls OnProgress and waits for the workers; Terminate may come from any thread.
class TTextureSearch {
public:
    // After the files are counted and after each file, on the thread that runs Execute; it
    // may call Terminate.
    std::function<void(TTextureSearch& Search)> OnProgress;

    TTextureSearch(std::vector<TSkinPackages> SkinPackages,
                   std::vector<std::filesystem::path> Files, int Workers = 0);

    // Reads every file; fills the candidates only when no stop request came first.
    void Execute();
    void Terminate() noexcept { FTerminated.store(true); }
    bool Terminated() const noexcept { return FTerminated.load(); }

    int FilesDone() const noexcept { return FFilesDone.load(); }
    int FilesTotal() const noexcept { return static_cast<int>(FFiles.size()); }
    // True when the search ran to its end (every file counted).
    bool Complete() const noexcept { return FilesDone() == FilesTotal(); }

    const std::vector<TSkinPackages>& SkinPackages() const { return FSkinPackages; }
    std::vector<TSkinPackages> TakeSkinPackages() { return std::move(FSkinPackages); }
    // The files passed over because they could not be read, in list order (after Execute).
    const std::vector<TUnreadableFile>& UnreadableFiles() const { return FUnreadable; }

private:
    // Counts the files up to Finished, calling OnProgress for each.
    void ReportFilesDone(std::size_t Finished);

    std::vector<TSkinPackages> FSkinPackages;
    std::vector<std::filesystem::path> FFiles;
    std::vector<TUnreadableFile> FUnreadable;
    int FWorkers;
    std::atomic<bool> FTerminated{false};
    std::atomic<int> FFilesDone{0};
};

// What became of a package file chosen for an entry.
enum TSelectResult : std::uint8_t {
    srSelected,
    srTextureMissing, // a package without the entry's texture
    srUnreadable,     // not a package that can be read, or no file at all; Reason says why
};

struct TPackageSelection {
    TSelectResult Result = srSelected;
    std::string Reason; // the reader's message, for srUnreadable
    bool Selected() const noexcept { return Result == srSelected; }
};

// Makes PackageFile the entry's chosen candidate: selects it when it is one already (that
// very file, never one whose name differs only in letter case), else opens it and adds it
// when it holds the texture (with a thumbnail for every texture class). Otherwise the entry
// stays as it was and the result says why.
[[nodiscard]] TPackageSelection SelectPackage(TSkinPackages& Entry, const std::string& PackageFile);

// The status column of an entry: found, missing or multiple.
TLocalText TextureStatusText(const TSkinPackages& Entry);

// Whether the mapping may go on, and the status line to show when it may not.
struct TTexturesStatus {
    bool CanProceed = true;
    const TLocalText* Message = nullptr;
};
TTexturesStatus GetTexturesStatus(const std::vector<TSkinPackages>& Entries);

} // namespace polyforge
