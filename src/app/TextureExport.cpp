#include "app/TextureExport.h"

#include "app/GameFolder.h"
#include "app/HelperThreads.h"
#include "app/PngFile.h"
#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "support/Errors.h"
#include "support/PathText.h"
#include "support/StringFields.h"
#include "support/TextCase.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t KMaxFileNameBytes = 200;
// Outer chains deeper than any editor makes come only from damaged tables.
constexpr int KMaxGroupDepth = 64;

// Palettes that textures import from other packages, found once for every texture that
// uses them. Used by all workers at once.
class TPaletteFinder {
public:
    struct TFoundPalette {
        std::shared_ptr<const TPalette> Palette;
        std::string Problem; // why there is none
    };

    TPaletteFinder(const fs::path& GameFolder, const std::vector<std::string>& PackagePaths)
        : FGameFolder(GameFolder), FPackagePaths(PackagePaths) {}

    // The palette of an import: GroupPath begins with its package's name.
    TFoundPalette Find(const fs::path& Beside, const std::string& GroupPath,
                       const std::string& Name) {
        std::lock_guard<std::mutex> guard(FLock);
        const std::string key =
            Beside.parent_path().string() + '\n' + LowerCase(GroupPath) + '.' + LowerCase(Name);
        if (const auto it = FFinds.find(key); it != FFinds.end())
            return it->second;
        TFoundPalette result = Look(Beside, GroupPath, Name);
        FFinds.emplace(key, result);
        return result;
    }

private:
    TFoundPalette Look(const fs::path& Beside, const std::string& GroupPath,
                       const std::string& Name) {
        const std::size_t dot = GroupPath.find('.');
        const std::string packageName = GroupPath.substr(0, dot);
        const std::string group = dot == std::string::npos ? "" : GroupPath.substr(dot + 1);
        if (packageName.empty())
            return {nullptr, "palette " + Name + " is imported without its package"};
        const fs::path file = PackageFile(Beside.parent_path(), packageName);
        if (file.empty())
            return {nullptr, "palette package " + packageName + " not found"};
        try {
            TUTPackage& package = Open(file);
            const int32_t index = package.FindObject(
                utExport, umObjectName | umGroupPath | umClassName, group, Name, "Palette");
            auto* palette =
                index < 0
                    ? nullptr
                    : dynamic_cast<TUTObjectClassPalette*>(&package.GetExport(index)->UTObject());
            if (!palette)
                return {nullptr,
                        "package " + packageName + " has no palette " + GroupPath + "." + Name};
            return {palette->SharedPaletteHandle(), ""};
        } catch (const std::exception& e) {
            return {nullptr,
                    "palette package " + file.string() + " cannot be read: " + OneLine(e.what())};
        }
    }

    // The package file beside the texture's, else through the game's search patterns.
    fs::path PackageFile(const fs::path& Folder, const std::string& PackageName) {
        for (const char* extension : {".utx", ".u", ".unr"}) {
            const fs::path candidate = ResolveGamePath(Folder, PackageName + extension);
            std::error_code error;
            if (fs::is_regular_file(candidate, error))
                return candidate;
        }
        if (FGameFolder.empty())
            return {};
        const fs::path system = ResolveGamePath(FGameFolder, "System");
        for (const std::string& pattern : FPackagePaths) {
            const std::size_t star = pattern.rfind('*');
            if (star == std::string::npos ||
                pattern.find_first_of("\\/", star) != std::string::npos)
                continue;
            const std::string candidate =
                pattern.substr(0, star) + PackageName + pattern.substr(star + 1);
            const fs::path path = ResolveGamePath(system, candidate).lexically_normal();
            std::error_code error;
            if (fs::is_regular_file(path, error))
                return path;
        }
        return {};
    }

    TUTPackage& Open(const fs::path& File) {
        auto& slot = FPackages[File];
        if (!slot)
            slot = std::make_unique<TUTPackage>(File);
        return *slot;
    }

    const fs::path FGameFolder;
    const std::vector<std::string> FPackagePaths;
    std::mutex FLock;
    std::map<std::string, TFoundPalette> FFinds;
    std::map<fs::path, std::unique_ptr<TUTPackage>> FPackages;
};

// One package of the export. Its reader is used by one worker at a time.
struct TSourcePackage {
    fs::path File;
    std::string Name;
    std::unique_ptr<TUTPackage> Package;
    std::string Error;
    std::mutex Lock;
};

// One texture to write, or one result known before any work (an unreadable package, a
// name taken).
struct TUnit {
    std::size_t Source = 0;
    int32_t Export = -1; // -1: nothing to do, Results hold everything
    std::string Object;
    fs::path Stem; // the file name without ".png"
    std::vector<TTextureExportResult> Results;
};

// A mip copied out of its texture, so it is encoded without holding the package.
struct TPicture {
    TBitmap Bitmap;
    std::shared_ptr<const TPalette> Palette;
    fs::path File;
};

// The groups of an export from the top, each made safe as a folder name.
fs::path GroupFolders(const TUTPackage& Package, int32_t Index) {
    std::vector<std::string> groups;
    int32_t outer = Package.GetExport(Index)->PackageIndex;
    while (outer > 0) {
        if (static_cast<int>(groups.size()) == KMaxGroupDepth)
            throw EUTInvalidData("Groups of export " + std::to_string(Index) +
                                 " nest deeper than " + std::to_string(KMaxGroupDepth));
        const TUTExportTableObjectData* row = Package.GetExport(outer - 1);
        if (!row)
            break;
        groups.push_back(SafeFileName(row->GetObjectName()));
        outer = row->PackageIndex;
    }
    fs::path folders;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        folders /= PathFromUtf8(*it);
    return folders;
}

std::string MipSuffix(int32_t Mip) {
    return Mip == 0 ? ".png" : ".mip" + std::to_string(Mip) + ".png";
}

void AddResult(TUnit& Unit, const TSourcePackage& Source, TTextureExportKind Kind,
               const std::string& Text) {
    Unit.Results.push_back({Kind, Source.File, Source.Name, Unit.Object, {}, Text});
}

// One export: the packages' tables, what each texture becomes, and the writing, each step
// on the pool; results reach Report in unit order on the calling thread.
class TExportRun {
public:
    TExportRun(const std::vector<fs::path>& Files, const TTextureExportOptions& Options,
               std::function<void(const TTextureExportResult&)> Report)
        : FFiles(Files), FOptions(Options), FReport(std::move(Report)),
          FWorkers(static_cast<std::size_t>(Options.Jobs > 0 ? Options.Jobs : ProcessorCount())),
          FPalettes(Options.GameFolder, Options.PackagePaths) {}

    void OpenPackages();
    void PlanUnits();
    void WriteUnits();

private:
    void PlanPackage(std::size_t Index, std::map<std::string, std::string>& Taken);
    void WriteUnit(TUnit& Unit);
    void ReadTexture(TUnit& Unit, std::vector<TPicture>& Pictures, bool& Masked);
    bool CopyMips(TUnit& Unit, const TSourcePackage& Source, TUTObjectClassTexture& Texture,
                  std::vector<TPicture>& Pictures);
    std::shared_ptr<const TPalette> ImportedPalette(TUnit& Unit, const TSourcePackage& Source,
                                                    const TUTPropertyList& Properties);
    void MakeFolder(const fs::path& Folder);

    const std::vector<fs::path>& FFiles;
    const TTextureExportOptions& FOptions;
    const std::function<void(const TTextureExportResult&)> FReport;
    const std::size_t FWorkers;
    THelperLease FHelpers;
    std::vector<TSourcePackage> FSources;
    std::vector<TUnit> FUnits;
    TPaletteFinder FPalettes;
    std::mutex FFolderLock;
    std::set<fs::path> FFolders;
};

// The tables of every package.
void TExportRun::OpenPackages() {
    FSources = std::vector<TSourcePackage>(FFiles.size());
    FHelpers.ParallelFor(FSources.size(), FWorkers, [&](std::size_t Index, TParallelWork&) {
        TSourcePackage& source = FSources[Index];
        source.File = FFiles[Index];
        source.Name = source.File.stem().string();
        try {
            source.Package = std::make_unique<TUTPackage>(source.File);
        } catch (const std::exception& error) {
            source.Package.reset();
            source.Error = OneLine(error.what());
        }
    });
}

// What each texture becomes, in the order of the report. A file name is given to the first
// texture that asks for it; names differ in more than letter case, since some systems do not
// tell case apart.
void TExportRun::PlanUnits() {
    std::map<std::string, std::string> taken;
    for (std::size_t index = 0; index < FSources.size(); ++index)
        PlanPackage(index, taken);
}

void TExportRun::PlanPackage(std::size_t Index, std::map<std::string, std::string>& Taken) {
    const TSourcePackage& source = FSources[Index];
    const auto result = [&](TTextureExportKind Kind, const std::string& Object,
                            const std::string& Text) {
        TUnit unit;
        unit.Source = Index;
        unit.Object = Object;
        AddResult(unit, source, Kind, Text);
        FUnits.push_back(std::move(unit));
    };
    if (!source.Package)
        return result(ekUnreadable, "", source.Error);
    const fs::path packageFolder = FOptions.Folder / PathFromUtf8(SafeFileName(source.Name));
    for (int32_t exportIndex = 0; exportIndex < source.Package->ExportCount(); ++exportIndex) {
        const TUTExportTableObjectData& row = *source.Package->GetExport(exportIndex);
        std::string className;
        try {
            className = row.GetClassName();
        } catch (const std::exception&) {
            continue; // a class that cannot be named is none of the texture classes
        }
        if (!IsTextureClassName(className))
            continue;
        std::string object = row.GetObjectName();
        try {
            object = source.Package->GetObjectPath(-1, exportIndex + 1);
            TUnit unit;
            unit.Source = Index;
            unit.Export = exportIndex;
            unit.Object = object;
            unit.Stem = packageFolder / GroupFolders(*source.Package, exportIndex) /
                        PathFromUtf8(SafeFileName(row.GetObjectName()));
            const auto [at, added] =
                Taken.emplace(LowerCase(unit.Stem.generic_string()), source.Name + " " + object);
            if (!added) {
                result(ekSkipped, object, "its file name is taken by " + at->second);
                continue;
            }
            FUnits.push_back(std::move(unit));
        } catch (const std::exception& error) {
            result(ekSkipped, object, "damaged: " + OneLine(error.what()));
        }
    }
}

// Results go out in unit order as soon as every unit before them is done.
void TExportRun::WriteUnits() {
    std::mutex doneLock;
    std::vector<char> done(FUnits.size(), 0);
    std::size_t reported = 0;
    const auto reportReady = [&] {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(doneLock);
                if (reported == FUnits.size() || !done[reported])
                    return;
            }
            for (const TTextureExportResult& result : FUnits[reported].Results)
                FReport(result);
            ++reported;
        }
    };
    FHelpers.ParallelFor(FUnits.size(), FWorkers,
                         [&](std::size_t Index, TParallelWork&) {
                             if (FUnits[Index].Export >= 0)
                                 WriteUnit(FUnits[Index]);
                             std::lock_guard<std::mutex> guard(doneLock);
                             done[Index] = 1;
                         },
                         {reportReady});
    reportReady();
}

void TExportRun::WriteUnit(TUnit& Unit) {
    std::vector<TPicture> pictures;
    bool masked = false;
    ReadTexture(Unit, pictures, masked);
    const TSourcePackage& source = FSources[Unit.Source];
    for (TPicture& picture : pictures) {
        TTextureExportResult result{ekWritten,   source.File,  source.Name,
                                    Unit.Object, picture.File, {}};
        try {
            MakeFolder(picture.File.parent_path());
            SavePngFile(picture.Bitmap, picture.File, {picture.Palette.get(), masked});
        } catch (const std::exception& error) {
            result.Kind = ekFailed;
            result.Text = OneLine(error.what());
        }
        Unit.Results.push_back(std::move(result));
    }
}

// Reads the texture under its package's lock and copies out the mips to write.
void TExportRun::ReadTexture(TUnit& Unit, std::vector<TPicture>& Pictures, bool& Masked) {
    TSourcePackage& source = FSources[Unit.Source];
    std::lock_guard<std::mutex> guard(source.Lock);
    try {
        TUTObject& object = source.Package->GetExport(Unit.Export)->UTObject();
        auto* texture = dynamic_cast<TUTObjectClassTexture*>(&object);
        if (!texture)
            return AddResult(Unit, source, ekSkipped,
                             "its class " + object.GetClassName() + " is not read");
        TUTObjectRead read(object);
        if (CopyMips(Unit, source, *texture, Pictures))
            Masked = VarToBoolean(object.Properties().GetPropertyValue("bMasked"));
    } catch (const std::exception& error) {
        Pictures.clear();
        AddResult(Unit, source, ekSkipped, "damaged: " + OneLine(error.what()));
    }
}

// The mips the options ask for, each with its file; false when the texture has none to give.
bool TExportRun::CopyMips(TUnit& Unit, const TSourcePackage& Source, TUTObjectClassTexture& Texture,
                          std::vector<TPicture>& Pictures) {
    const TUTPropertyList& properties = Texture.Properties();
    const bool compressed = FOptions.Compressed && !Texture.CompMips.empty();
    std::vector<TBitmap>& mips = compressed ? Texture.CompMips : Texture.Mips;
    const int32_t format = VarToInteger(
        properties.GetPropertyValueDef(compressed ? "CompFormat" : "Format", uint8_t{0}));
    const auto skip = [&](const std::string& Text) {
        AddResult(Unit, Source, ekSkipped, Text);
        return false;
    };
    if (mips.empty())
        return skip("no mips");
    if (format != KTexfP8 && format != KTexfDxT1)
        return skip("format " + std::to_string(format) + " is not decoded");
    const int32_t count = static_cast<int32_t>(mips.size());
    if (!FOptions.AllMips && FOptions.Mip >= count)
        return skip("no mip " + std::to_string(FOptions.Mip) + " (it has " + std::to_string(count) +
                    ")");

    const int32_t first = FOptions.AllMips ? 0 : FOptions.Mip;
    const int32_t end = FOptions.AllMips ? count : FOptions.Mip + 1;
    std::shared_ptr<const TPalette> imported;
    if (format == KTexfP8 && !mips[static_cast<std::size_t>(first)].HasPalette())
        imported = ImportedPalette(Unit, Source, properties);
    for (int32_t mip = first; mip < end; ++mip) {
        TBitmap& bitmap = mips[static_cast<std::size_t>(mip)];
        if (bitmap.Empty()) {
            AddResult(Unit, Source, ekSkipped, "mip " + std::to_string(mip) + " has no pixels");
            continue;
        }
        fs::path file = Unit.Stem;
        file += PathFromUtf8(MipSuffix(mip));
        // Decoded pixels are taken over (the read ends with this texture); indexes read in
        // place from the object's data are copied, as that data goes.
        Pictures.push_back(
            {bitmap.Borrowed() ? TBitmap(bitmap) : std::move(bitmap), imported, std::move(file)});
    }
    return true;
}

// The palette that a texture without one of its own imports; null, with a warning, when it
// cannot be found.
std::shared_ptr<const TPalette> TExportRun::ImportedPalette(TUnit& Unit,
                                                            const TSourcePackage& Source,
                                                            const TUTPropertyList& Properties) {
    const int32_t reference = VarToInteger(Properties.GetPropertyValue("Palette"));
    const TUTImportTableObjectData* import =
        reference < 0 ? Source.Package->GetImport(-reference - 1) : nullptr;
    if (!import) {
        AddResult(Unit, Source, ekWarning, "no palette; written in grey levels");
        return nullptr;
    }
    auto found = FPalettes.Find(Source.File, import->GetGroupPath(), import->GetObjectName());
    if (!found.Palette)
        AddResult(Unit, Source, ekWarning, found.Problem + "; written in grey levels");
    return std::move(found.Palette);
}

void TExportRun::MakeFolder(const fs::path& Folder) {
    std::lock_guard<std::mutex> guard(FFolderLock);
    if (FFolders.count(Folder))
        return;
    std::error_code error;
    fs::create_directories(Folder, error);
    if (error)
        throw EInOutError("Cannot create folder " + Folder.string() + ": " + error.message());
    FFolders.insert(Folder);
}

} // namespace

std::string SafeFileName(std::string_view Name) {
    std::string safe(Name.substr(0, KMaxFileNameBytes));
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("/\\:*?\"<>|.").find(c) != std::string_view::npos)
            c = '_';
    }
    // Trailing spaces vanish from names on some systems, as dots do.
    if (!safe.empty() && safe.back() == ' ')
        safe.back() = '_';
    return safe.empty() ? "_" : safe;
}

TTextureExport::TTextureExport(std::vector<fs::path> Files, TTextureExportOptions Options)
    : FFiles(std::move(Files)), FOptions(std::move(Options)) {}

void TTextureExport::Report(const TTextureExportResult& Result) {
    ++FCounts[Result.Kind];
    if (OnResult)
        OnResult(Result);
}

void TTextureExport::Execute() {
    TExportRun run(FFiles, FOptions,
                   [this](const TTextureExportResult& Result) { Report(Result); });
    run.OpenPackages();
    run.PlanUnits();
    run.WriteUnits();
}

} // namespace polyforge
