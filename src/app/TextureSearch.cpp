#include "app/TextureSearch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "app/GameFolder.h"
#include "app/HelperThreads.h"
#include "app/Thumbnails.h"
#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

namespace polyforge {

namespace fs = std::filesystem;

namespace {

// The thumbnail of export Index, or null when the texture cannot give one (no mips, as in
// packages stripped for servers, or pixels that cannot be decoded).
std::shared_ptr<const TBitmap> MakeThumbnail(TUTPackage& Package, int32_t Index) {
    try {
        TUTObject& Object = Package.GetExport(Index)->UTObject();
        TUTObjectRead Read(Object);
        auto* Texture = dynamic_cast<TUTObjectClassTexture*>(&Object);
        if (Texture == nullptr)
            return nullptr;
        return std::make_shared<const TBitmap>(CreateThumbnail(*Texture));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// One find of a file: the entry it belongs to and its thumbnail.
struct TFind {
    std::size_t Entry;
    std::shared_ptr<const TBitmap> Thumbnail;
};

// Every texture of Entries that File holds, in entry order. An error that makes the file
// unreadable ends the work on it; what was found before stays.
std::vector<TFind> SearchFile(TUTPackage& Reader, const fs::path& File,
                              const std::vector<TSkinPackages>& Entries,
                              const std::atomic<bool>& Terminated) {
    std::vector<TFind> Finds;
    try {
        Reader.Load(File);
        for (std::size_t I = 0; I < Entries.size() && !Terminated.load(); ++I) {
            const int32_t Index = FindTexture(Reader, Entries[I].TextureName);
            if (Index < 0)
                continue;
            TFind Find{I, nullptr};
            // Only plain textures get a picture during the search; the others are animated
            // and their first frame says little.
            if (SameText(Reader.GetExport(Index)->GetClassName(), "texture"))
                Find.Thumbnail = MakeThumbnail(Reader, Index);
            Finds.push_back(std::move(Find));
        }
    } catch (const std::exception&) {
        // Not a package, or damaged tables: the file is passed over.
    }
    return Finds;
}

} // namespace

std::string TSkinPackages::SelectedFile() const {
    if (Selected < 0 || Selected >= Count())
        return {};
    return PackageFiles[static_cast<std::size_t>(Selected)];
}

std::vector<TSkinPackages> MakeSkinPackages(const TMesh& Mesh) {
    std::vector<TSkinPackages> Entries(Mesh.Skins.size());
    for (std::size_t I = 0; I < Mesh.Skins.size(); ++I)
        Entries[I].TextureName = Mesh.Skins[I].Name;
    return Entries;
}

std::vector<fs::path> CollectSearchFiles(const fs::path& UnrealDirectory,
                                         const std::vector<std::string>& PackagePaths) {
    const fs::path System = ResolveGamePath(UnrealDirectory, "System");
    std::vector<fs::path> Files;
    for (const std::string& Pattern : PackagePaths) {
        if (!EndsWithText(Pattern, "*.utx") && !EndsWithText(Pattern, "*.u"))
            continue;
        const std::size_t Separator = Pattern.find_last_of("\\/");
        const std::string Folder =
            Separator == std::string::npos ? "" : Pattern.substr(0, Separator);
        const std::string Mask = Pattern.substr(Separator == std::string::npos ? 0 : Separator + 1);
        TFileNames Found;
        FindFiles(ResolveGamePath(System, Folder).lexically_normal(), Mask, Found);
        Files.insert(Files.end(), Found.begin(), Found.end());
    }
    return Files;
}

int DefaultSearchWorkers() {
    unsigned Cores = std::thread::hardware_concurrency();
#ifdef __linux__
    // The processors this process may run on, which a container or taskset narrows.
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof(Set), &Set) == 0)
        Cores = static_cast<unsigned>(CPU_COUNT(&Set));
#endif
    // Beyond a handful of readers the search waits on the file system, not on decoding.
    return static_cast<int>(std::clamp(Cores, 1u, 8u));
}

TTextureSearch::TTextureSearch(std::vector<TSkinPackages> SkinPackages, std::vector<fs::path> Files,
                               int Workers)
    : FSkinPackages(std::move(SkinPackages)), FFiles(std::move(Files)),
      FWorkers(Workers > 0 ? Workers : DefaultSearchWorkers()) {}

void TTextureSearch::Execute() {
    FFilesDone.store(0);
    if (OnProgress)
        OnProgress(*this);

    // Readers take files in list order and hand their finds back by file index, so the
    // merge below gives the candidates in the order a single reader would find them.
    std::vector<std::optional<std::vector<TFind>>> Results(FFiles.size());
    std::mutex Lock;
    std::condition_variable Handled;
    std::size_t NextFile = 0;
    std::size_t Finished = 0;

    // Searches the next file; false when there is none left or a stop was asked for.
    auto SearchNext = [&](TUTPackage& Reader) {
        std::size_t File;
        {
            std::lock_guard<std::mutex> Guard(Lock);
            if (NextFile >= FFiles.size() || Terminated())
                return false;
            File = NextFile++;
        }
        std::vector<TFind> Finds = SearchFile(Reader, FFiles[File], FSkinPackages, FTerminated);
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Results[File] = std::move(Finds);
            ++Finished;
        }
        Handled.notify_one();
        return true;
    };

    // The calling thread reads files too and reports the progress of all of them between
    // its own files: one worker is the single-reader search, without threads.
    std::size_t Reported = 0;
    auto ReportUpTo = [&](std::size_t Now) {
        while (Reported < Now && !Terminated()) {
            FFilesDone.store(static_cast<int>(++Reported));
            if (OnProgress)
                OnProgress(*this);
        }
    };
    auto FinishedNow = [&] {
        std::lock_guard<std::mutex> Guard(Lock);
        return Finished;
    };

    const std::size_t Helpers =
        std::min(static_cast<std::size_t>(FWorkers), std::max<std::size_t>(FFiles.size(), 1)) - 1;
    THelperLease HelperThreads;
    std::exception_ptr Failure;
    try {
        HelperThreads.Start(Helpers, [&] {
            TUTPackage Reader;
            while (SearchNext(Reader)) {
            }
        });
        TUTPackage Reader;
        while (SearchNext(Reader))
            ReportUpTo(FinishedNow());
        // No file left to take: report the others' files as they end.
        while (Reported < FFiles.size() && !Terminated()) {
            std::unique_lock<std::mutex> Guard(Lock);
            Handled.wait(Guard, [&] { return Finished > Reported || Terminated(); });
            const std::size_t Now = Finished;
            Guard.unlock();
            ReportUpTo(Now);
        }
    } catch (...) {
        Failure = std::current_exception();
        Terminate();
    }
    Handled.notify_all();
    HelperThreads.Wait();
    if (Failure)
        std::rethrow_exception(Failure);
    // A search stopped before its last file fills nothing; a stop request after it is late.
    if (!Complete())
        return;

    for (std::size_t File = 0; File < FFiles.size(); ++File) {
        if (!Results[File])
            continue;
        for (TFind& Find : *Results[File]) {
            TSkinPackages& Entry = FSkinPackages[Find.Entry];
            Entry.PackageFiles.push_back(FFiles[File].string());
            Entry.Thumbnails.push_back(std::move(Find.Thumbnail));
        }
    }
}

bool SelectPackage(TSkinPackages& Entry, const std::string& PackageFile) {
    for (int I = 0; I < Entry.Count(); ++I)
        if (SameText(Entry.PackageFiles[static_cast<std::size_t>(I)], PackageFile)) {
            Entry.Selected = I;
            return true;
        }
    try {
        TUTPackage Package(PackageFile);
        const int32_t Index = FindTexture(Package, Entry.TextureName);
        if (Index < 0)
            return false;
        // A chosen file that holds the texture is taken even when its picture cannot be made.
        std::shared_ptr<const TBitmap> Thumbnail = MakeThumbnail(Package, Index);
        Entry.PackageFiles.push_back(PackageFile);
        Entry.Thumbnails.push_back(std::move(Thumbnail));
        Entry.Selected = Entry.Count() - 1;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TLocalText TextureStatusText(const TSkinPackages& Entry) {
    if (Entry.Count() == 0)
        return TextStatusTextureMissing;
    return Entry.Count() == 1 ? TextStatusTextureFound : TextStatusTextureMultiple;
}

TTexturesStatus GetTexturesStatus(const std::vector<TSkinPackages>& Entries) {
    if (Entries.size() > 8)
        return {false, &TextStatusTexturesNumber};
    for (const TSkinPackages& Entry : Entries)
        if (Entry.Count() == 0)
            return {false, &TextStatusTexturesUnresolved};
    return {true, nullptr};
}

} // namespace polyforge
