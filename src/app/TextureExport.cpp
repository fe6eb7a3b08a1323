#include "app/TextureExport.h"
#include "support/PathText.h"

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
#include "support/StringFields.h"
#include "support/TextCase.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxFileNameBytes = 200;
// Outer chains deeper than any editor makes come only from damaged tables.
constexpr int MaxGroupDepth = 64;

// Palettes that textures import from other packages, found once for every texture that
// uses them. Used by all workers at once.
class TPaletteFinder {
public:
    struct TFind {
        std::shared_ptr<const TPalette> Palette;
        std::string Problem; // why there is none
    };

    TPaletteFinder(const fs::path& GameFolder, const std::vector<std::string>& PackagePaths)
        : FGameFolder(GameFolder), FPackagePaths(PackagePaths) {}

    // The palette of an import: GroupPath begins with its package's name.
    TFind Find(const fs::path& Beside, const std::string& GroupPath, const std::string& Name) {
        std::lock_guard<std::mutex> Guard(FLock);
        const std::string Key =
            Beside.parent_path().string() + '\n' + LowerCase(GroupPath) + '.' + LowerCase(Name);
        if (const auto It = FFinds.find(Key); It != FFinds.end())
            return It->second;
        TFind Result = Look(Beside, GroupPath, Name);
        FFinds.emplace(Key, Result);
        return Result;
    }

private:
    TFind Look(const fs::path& Beside, const std::string& GroupPath, const std::string& Name) {
        const std::size_t Dot = GroupPath.find('.');
        const std::string PackageName = GroupPath.substr(0, Dot);
        const std::string Group = Dot == std::string::npos ? "" : GroupPath.substr(Dot + 1);
        if (PackageName.empty())
            return {nullptr, "palette " + Name + " is imported without its package"};
        const fs::path File = PackageFile(Beside.parent_path(), PackageName);
        if (File.empty())
            return {nullptr, "palette package " + PackageName + " not found"};
        try {
            TUTPackage& Package = Open(File);
            const int32_t Index = Package.FindObject(
                utExport, umObjectName | umGroupPath | umClassName, Group, Name, "Palette");
            auto* Palette =
                Index < 0
                    ? nullptr
                    : dynamic_cast<TUTObjectClassPalette*>(&Package.GetExport(Index)->UTObject());
            if (!Palette)
                return {nullptr,
                        "package " + PackageName + " has no palette " + GroupPath + "." + Name};
            return {Palette->SharedPaletteHandle(), ""};
        } catch (const std::exception& E) {
            return {nullptr,
                    "palette package " + File.string() + " cannot be read: " + OneLine(E.what())};
        }
    }

    // The package file beside the texture's, else through the game's search patterns.
    fs::path PackageFile(const fs::path& Folder, const std::string& PackageName) {
        for (const char* Extension : {".utx", ".u", ".unr"}) {
            const fs::path Candidate = ResolveGamePath(Folder, PackageName + Extension);
            std::error_code Error;
            if (fs::is_regular_file(Candidate, Error))
                return Candidate;
        }
        if (FGameFolder.empty())
            return {};
        const fs::path System = ResolveGamePath(FGameFolder, "System");
        for (const std::string& Pattern : FPackagePaths) {
            const std::size_t Star = Pattern.rfind('*');
            if (Star == std::string::npos ||
                Pattern.find_first_of("\\/", Star) != std::string::npos)
                continue;
            const std::string Candidate =
                Pattern.substr(0, Star) + PackageName + Pattern.substr(Star + 1);
            const fs::path Path = ResolveGamePath(System, Candidate).lexically_normal();
            std::error_code Error;
            if (fs::is_regular_file(Path, Error))
                return Path;
        }
        return {};
    }

    TUTPackage& Open(const fs::path& File) {
        auto& Slot = FPackages[File];
        if (!Slot)
            Slot = std::make_unique<TUTPackage>(File);
        return *Slot;
    }

    const fs::path FGameFolder;
    const std::vector<std::string> FPackagePaths;
    std::mutex FLock;
    std::map<std::string, TFind> FFinds;
    std::map<fs::path, std::unique_ptr<TUTPackage>> FPackages;
};

// One package given on the command line. Its reader is used by one worker at a time.
struct TPackageSlot {
    fs::path File;
    std::string Name;
    std::unique_ptr<TUTPackage> Package;
    std::string Error;
    std::mutex Lock;
};

// One texture to write, or one result known before any work (an unreadable package, a
// name taken).
struct TUnit {
    std::size_t Slot = 0;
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
    std::vector<std::string> Groups;
    int32_t Outer = Package.GetExport(Index)->PackageIndex;
    while (Outer > 0) {
        if (static_cast<int>(Groups.size()) == MaxGroupDepth)
            throw EUTInvalidData("Groups of export " + std::to_string(Index) +
                                 " nest deeper than " + std::to_string(MaxGroupDepth));
        const TUTExportTableObjectData* Row = Package.GetExport(Outer - 1);
        if (!Row)
            break;
        Groups.push_back(SafeFileName(Row->GetObjectName()));
        Outer = Row->PackageIndex;
    }
    fs::path Folders;
    for (auto It = Groups.rbegin(); It != Groups.rend(); ++It)
        Folders /= PathFromUtf8(*It);
    return Folders;
}

std::string MipSuffix(int32_t Mip) {
    return Mip == 0 ? ".png" : ".mip" + std::to_string(Mip) + ".png";
}

} // namespace

std::string SafeFileName(std::string_view Name) {
    std::string Safe(Name.substr(0, MaxFileNameBytes));
    for (char& C : Safe) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte < 0x20 || Byte == 0x7F ||
            std::string_view("/\\:*?\"<>|.").find(C) != std::string_view::npos)
            C = '_';
    }
    // Trailing spaces vanish from names on some systems, as dots do.
    if (!Safe.empty() && Safe.back() == ' ')
        Safe.back() = '_';
    return Safe.empty() ? "_" : Safe;
}

TTextureExport::TTextureExport(std::vector<fs::path> Files, TTextureExportOptions Options)
    : FFiles(std::move(Files)), FOptions(std::move(Options)) {}

void TTextureExport::Report(const TTextureExportResult& Result) {
    ++FCounts[Result.Kind];
    if (OnResult)
        OnResult(Result);
}

void TTextureExport::Execute() {
    const std::size_t Workers =
        static_cast<std::size_t>(FOptions.Jobs > 0 ? FOptions.Jobs : ProcessorCount());
    THelperLease Helpers;
    // Runs Work(I) for I in 0..Count-1 on the pool; the calling thread works too and calls
    // After between its pieces of work.
    auto RunPool = [&](std::size_t Count, const std::function<void(std::size_t)>& Work,
                       const std::function<void()>& After) {
        std::atomic<std::size_t> Next{0};
        auto Loop = [&](bool Caller) {
            for (std::size_t I; (I = Next.fetch_add(1)) < Count;) {
                Work(I);
                if (Caller && After)
                    After();
            }
        };
        Helpers.Start(std::min(Workers, std::max<std::size_t>(Count, 1)) - 1, [&] { Loop(false); });
        Loop(true);
        Helpers.Wait();
    };

    // The tables of every package.
    std::vector<TPackageSlot> Slots(FFiles.size());
    RunPool(
        Slots.size(),
        [&](std::size_t I) {
            TPackageSlot& Slot = Slots[I];
            Slot.File = FFiles[I];
            Slot.Name = Slot.File.stem().string();
            try {
                Slot.Package = std::make_unique<TUTPackage>(Slot.File);
            } catch (const std::exception& E) {
                Slot.Package.reset();
                Slot.Error = OneLine(E.what());
            }
        },
        nullptr);

    // What each texture becomes, in the order of the report. A file name is given to the
    // first texture that asks for it; names differ in more than letter case, since some
    // systems do not tell case apart.
    std::vector<TUnit> Units;
    std::map<std::string, std::string> Taken;
    for (std::size_t S = 0; S < Slots.size(); ++S) {
        TPackageSlot& Slot = Slots[S];
        auto Result = [&](TTextureExportKind Kind, const std::string& Object,
                          const std::string& Text) {
            TUnit Unit;
            Unit.Slot = S;
            Unit.Results.push_back({Kind, Slot.File, Slot.Name, Object, {}, Text});
            Units.push_back(std::move(Unit));
        };
        if (!Slot.Package) {
            Result(ekUnreadable, "", Slot.Error);
            continue;
        }
        const fs::path PackageFolder = FOptions.Folder / PathFromUtf8(SafeFileName(Slot.Name));
        for (int32_t I = 0; I < Slot.Package->ExportCount(); ++I) {
            const TUTExportTableObjectData& Row = *Slot.Package->GetExport(I);
            std::string ClassName;
            try {
                ClassName = Row.GetClassName();
            } catch (const std::exception&) {
                continue; // a class that cannot be named is none of the texture classes
            }
            if (!IsTextureClassName(ClassName))
                continue;
            std::string Object = Row.GetObjectName();
            try {
                Object = Slot.Package->GetObjectPath(-1, I + 1);
                TUnit Unit;
                Unit.Slot = S;
                Unit.Export = I;
                Unit.Object = Object;
                Unit.Stem = PackageFolder / GroupFolders(*Slot.Package, I) /
                            PathFromUtf8(SafeFileName(Row.GetObjectName()));
                const auto [At, Added] =
                    Taken.emplace(LowerCase(Unit.Stem.generic_string()), Slot.Name + " " + Object);
                if (!Added) {
                    Result(ekSkipped, Object, "its file name is taken by " + At->second);
                    continue;
                }
                Units.push_back(std::move(Unit));
            } catch (const std::exception& E) {
                Result(ekSkipped, Object, "damaged: " + OneLine(E.what()));
            }
        }
    }

    TPaletteFinder Palettes(FOptions.GameFolder, FOptions.PackagePaths);
    std::mutex FolderLock;
    std::set<fs::path> Folders;
    auto MakeFolder = [&](const fs::path& Folder) {
        std::lock_guard<std::mutex> Guard(FolderLock);
        if (Folders.count(Folder))
            return;
        std::error_code Error;
        fs::create_directories(Folder, Error);
        if (Error)
            throw EInOutError("Cannot create folder " + Folder.string() + ": " + Error.message());
        Folders.insert(Folder);
    };

    // Reads the texture under its package's lock and copies out the mips to write.
    auto Read = [&](TUnit& Unit, std::vector<TPicture>& Pictures, bool& Masked) {
        TPackageSlot& Slot = Slots[Unit.Slot];
        auto Add = [&](TTextureExportKind Kind, const std::string& Text) {
            Unit.Results.push_back({Kind, Slot.File, Slot.Name, Unit.Object, {}, Text});
        };
        std::lock_guard<std::mutex> Guard(Slot.Lock);
        try {
            TUTObject& Object = Slot.Package->GetExport(Unit.Export)->UTObject();
            auto* Texture = dynamic_cast<TUTObjectClassTexture*>(&Object);
            if (!Texture)
                return Add(ekSkipped, "its class " + Object.GetClassName() + " is not read");
            TUTObjectRead ReadObject(Object);
            const TUTPropertyList& Properties = Object.Properties();
            const bool Compressed = FOptions.Compressed && !Texture->CompMips.empty();
            std::vector<TBitmap>& Mips = Compressed ? Texture->CompMips : Texture->Mips;
            const int32_t Format = VarToInteger(
                Properties.GetPropertyValueDef(Compressed ? "CompFormat" : "Format", uint8_t{0}));
            if (Mips.empty())
                return Add(ekSkipped, "no mips");
            if (Format != TEXF_P8 && Format != TEXF_DXT1)
                return Add(ekSkipped, "format " + std::to_string(Format) + " is not decoded");
            const int32_t Count = static_cast<int32_t>(Mips.size());
            if (!FOptions.AllMips && FOptions.Mip >= Count)
                return Add(ekSkipped, "no mip " + std::to_string(FOptions.Mip) + " (it has " +
                                          std::to_string(Count) + ")");

            std::shared_ptr<const TPalette> Imported;
            const TBitmap& First =
                Mips[static_cast<std::size_t>(FOptions.AllMips ? 0 : FOptions.Mip)];
            if (Format == TEXF_P8 && !First.HasPalette()) {
                const int32_t Reference = VarToInteger(Properties.GetPropertyValue("Palette"));
                const TUTImportTableObjectData* Import =
                    Reference < 0 ? Slot.Package->GetImport(-Reference - 1) : nullptr;
                if (!Import) {
                    Add(ekWarning, "no palette; written in grey levels");
                } else {
                    auto Found =
                        Palettes.Find(Slot.File, Import->GetGroupPath(), Import->GetObjectName());
                    Imported = std::move(Found.Palette);
                    if (!Imported)
                        Add(ekWarning, Found.Problem + "; written in grey levels");
                }
            }
            for (int32_t Mip = FOptions.AllMips ? 0 : FOptions.Mip;
                 Mip < (FOptions.AllMips ? Count : FOptions.Mip + 1); ++Mip) {
                TBitmap& Bitmap = Mips[static_cast<std::size_t>(Mip)];
                if (Bitmap.Empty()) {
                    Add(ekSkipped, "mip " + std::to_string(Mip) + " has no pixels");
                    continue;
                }
                fs::path File = Unit.Stem;
                File += PathFromUtf8(MipSuffix(Mip));
                // Decoded pixels are taken over (the read ends with this texture); indexes
                // read in place from the object's data are copied, as that data goes.
                Pictures.push_back({Bitmap.Borrowed() ? TBitmap(Bitmap) : std::move(Bitmap),
                                    Imported, std::move(File)});
            }
            Masked = VarToBoolean(Properties.GetPropertyValue("bMasked"));
        } catch (const std::exception& E) {
            Pictures.clear();
            Add(ekSkipped, "damaged: " + OneLine(E.what()));
        }
    };

    auto Write = [&](TUnit& Unit) {
        std::vector<TPicture> Pictures;
        bool Masked = false;
        Read(Unit, Pictures, Masked);
        const TPackageSlot& Slot = Slots[Unit.Slot];
        for (TPicture& Picture : Pictures) {
            TTextureExportResult Result{ekWritten,   Slot.File,    Slot.Name,
                                        Unit.Object, Picture.File, {}};
            try {
                MakeFolder(Picture.File.parent_path());
                SavePngFile(Picture.Bitmap, Picture.File, {Picture.Palette.get(), Masked});
            } catch (const std::exception& E) {
                Result.Kind = ekFailed;
                Result.Text = OneLine(E.what());
            }
            Unit.Results.push_back(std::move(Result));
        }
    };

    // Results go out in unit order as soon as every unit before them is done.
    std::mutex DoneLock;
    std::vector<char> Done(Units.size(), 0);
    std::size_t Reported = 0;
    auto ReportReady = [&] {
        for (;;) {
            {
                std::lock_guard<std::mutex> Guard(DoneLock);
                if (Reported == Units.size() || !Done[Reported])
                    return;
            }
            for (const TTextureExportResult& Result : Units[Reported].Results)
                Report(Result);
            ++Reported;
        }
    };
    RunPool(
        Units.size(),
        [&](std::size_t I) {
            if (Units[I].Export >= 0)
                Write(Units[I]);
            std::lock_guard<std::mutex> Guard(DoneLock);
            Done[I] = 1;
        },
        ReportReady);
    ReportReady();
}

} // namespace polyforge
