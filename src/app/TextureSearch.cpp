#include "app/TextureSearch.h"
#include "support/PathText.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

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

// A find whose thumbnail is still to be made: the file, the find's place among the file's
// finds, and the texture's export.
struct TThumbnailJob {
    std::size_t File;
    std::size_t Slot;
    int32_t Export;
};

// A file's finds, and how many of their thumbnails are still to be made.
struct TFileResult {
    std::vector<TFind> Finds;
    std::size_t Outstanding = 0;
    std::string Failure; // why the file could not be read; empty when it could
};

// One reader of the search and the file it has loaded.
struct TSearchReader {
    static constexpr std::size_t NoFile = static_cast<std::size_t>(-1);
    TUTPackage Package;
    std::size_t Loaded = NoFile;
};

// Every texture of Entries that file number File holds, in entry order, and the thumbnails
// they need (plain textures only: the others are animated and their first frame says
// little). An error that makes the file unreadable ends the work on it; what was found
// before stays.
void FindInFile(TSearchReader& Reader, const std::vector<fs::path>& Files, std::size_t File,
                const std::vector<TSkinPackages>& Entries, const std::atomic<bool>& Terminated,
                std::vector<TFind>& Finds, std::vector<TThumbnailJob>& Jobs, std::string& Failure) {
    Reader.Loaded = TSearchReader::NoFile;
    try {
        Reader.Package.Load(Files[File]);
        Reader.Loaded = File;
        for (std::size_t I = 0; I < Entries.size() && !Terminated.load(); ++I) {
            const int32_t Index = FindTexture(Reader.Package, Entries[I].TextureName);
            if (Index < 0)
                continue;
            if (SameText(Reader.Package.GetExport(Index)->GetClassName(), "texture"))
                Jobs.push_back({File, Finds.size(), Index});
            Finds.push_back({I, nullptr});
        }
    } catch (const std::exception& Error) {
        // Not a package, or damaged tables: the file is passed over, and said so.
        Failure = Error.what();
        if (Failure.empty())
            Failure = "unknown error";
    }
}

// The thumbnail of a job, loading its file first when the reader has another one.
std::shared_ptr<const TBitmap> MakeJobThumbnail(TSearchReader& Reader,
                                                const std::vector<fs::path>& Files,
                                                const TThumbnailJob& Job) {
    if (Reader.Loaded != Job.File) {
        Reader.Loaded = TSearchReader::NoFile;
        try {
            Reader.Package.Load(Files[Job.File]);
            Reader.Loaded = Job.File;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return MakeThumbnail(Reader.Package, Job.Export);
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
    // Overlapping patterns ("..\Textures\*.utx" and "..\Textures\C*.utx") must not make
    // one file two candidates; a file reached through a link is the file itself.
    std::set<fs::path> Seen;
    for (const std::string& Pattern : PackagePaths) {
        if (!EndsWithText(Pattern, "*.utx") && !EndsWithText(Pattern, "*.u"))
            continue;
        const std::size_t Separator = Pattern.find_last_of("\\/");
        const std::string Folder =
            Separator == std::string::npos ? "" : Pattern.substr(0, Separator);
        const std::string Mask = Pattern.substr(Separator == std::string::npos ? 0 : Separator + 1);
        TFileNames Found;
        FindFiles(ResolveGamePath(System, Folder).lexically_normal(), Mask, Found);
        for (fs::path& File : Found) {
            std::error_code Error;
            fs::path Key = fs::canonical(File, Error);
            if (Seen.insert(Error ? File : std::move(Key)).second)
                Files.push_back(std::move(File));
        }
    }
    return Files;
}

int DefaultSearchWorkers() {
    // Beyond a handful of readers the search waits on the file system, not on decoding.
    return std::clamp(ProcessorCount(), 1, 8);
}

TTextureSearch::TTextureSearch(std::vector<TSkinPackages> SkinPackages, std::vector<fs::path> Files,
                               int Workers)
    : FSkinPackages(std::move(SkinPackages)), FFiles(std::move(Files)),
      FWorkers(Workers > 0 ? Workers : DefaultSearchWorkers()) {}

void TTextureSearch::Execute() {
    FFilesDone.store(0);
    FUnreadable.clear();
    if (OnProgress)
        OnProgress(*this);

    // Readers take files in list order and hand their finds back by file index, so the
    // merge below gives the candidates in the order a single reader would find them. A file
    // is done when its thumbnails are made; once no file is left to take, a reader still
    // making the thumbnails of a file hands the rest to the readers that wait, so the search
    // does not end on one reader alone.
    std::vector<TFileResult> Results(FFiles.size());
    std::mutex Lock;
    std::condition_variable Handled;
    std::size_t NextFile = 0;
    std::size_t Finished = 0;
    std::size_t Busy = 0;
    std::size_t Waiting = 0;
    std::deque<TThumbnailJob> Spare;

    // Under Lock.
    auto FileDone = [&] {
        ++Finished;
        Handled.notify_all();
    };
    auto Thumbnail = [&](TSearchReader& Reader, const TThumbnailJob& Job) {
        std::shared_ptr<const TBitmap> Made = MakeJobThumbnail(Reader, FFiles, Job);
        std::lock_guard<std::mutex> Guard(Lock);
        TFileResult& Result = Results[Job.File];
        Result.Finds[Job.Slot].Thumbnail = std::move(Made);
        if (--Result.Outstanding == 0)
            FileDone();
    };
    auto Search = [&](TSearchReader& Reader, std::size_t File) {
        std::vector<TFind> Finds;
        std::vector<TThumbnailJob> Jobs;
        std::string Failure;
        FindInFile(Reader, FFiles, File, FSkinPackages, FTerminated, Finds, Jobs, Failure);
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Results[File].Finds = std::move(Finds);
            Results[File].Failure = std::move(Failure);
            Results[File].Outstanding = Jobs.size();
            if (Jobs.empty())
                FileDone();
        }
        for (std::size_t J = 0; J < Jobs.size() && !Terminated(); ++J) {
            if (J + 1 < Jobs.size()) {
                std::lock_guard<std::mutex> Guard(Lock);
                if (Waiting > 0 && NextFile >= FFiles.size()) {
                    Spare.insert(Spare.end(), Jobs.begin() + static_cast<std::ptrdiff_t>(J) + 1,
                                 Jobs.end());
                    Jobs.resize(J + 1);
                    Handled.notify_all();
                }
            }
            Thumbnail(Reader, Jobs[J]);
        }
    };
    // Takes files, then handed-over thumbnails, until none is left and no reader can hand
    // any over, or a stop is asked for. Report runs without the lock after each piece of
    // work and each wake.
    auto Work = [&](const std::function<void(std::size_t)>& Report) {
        TSearchReader Reader;
        std::unique_lock<std::mutex> Guard(Lock);
        for (;;) {
            if (Terminated())
                return;
            std::size_t File = 0;
            std::optional<TThumbnailJob> Job;
            if (NextFile < FFiles.size()) {
                File = NextFile++;
            } else if (!Spare.empty()) {
                Job = Spare.front();
                Spare.pop_front();
            } else if (Busy == 0) {
                return;
            } else {
                ++Waiting;
                Handled.wait(Guard);
                --Waiting;
                if (Report) {
                    const std::size_t Now = Finished;
                    Guard.unlock();
                    Report(Now);
                    Guard.lock();
                }
                continue;
            }
            ++Busy;
            Guard.unlock();
            if (Job)
                Thumbnail(Reader, *Job);
            else
                Search(Reader, File);
            Guard.lock();
            if (--Busy == 0)
                Handled.notify_all();
            if (Report) {
                const std::size_t Now = Finished;
                Guard.unlock();
                Report(Now);
                Guard.lock();
            }
        }
    };

    // The calling thread reads files too and reports the progress of all of them: one
    // worker is the single-reader search, without threads.
    std::size_t Reported = 0;
    auto ReportUpTo = [&](std::size_t Now) {
        while (Reported < Now && !Terminated()) {
            FFilesDone.store(static_cast<int>(++Reported));
            if (OnProgress)
                OnProgress(*this);
        }
    };

    const std::size_t Helpers =
        std::min(static_cast<std::size_t>(FWorkers), std::max<std::size_t>(FFiles.size(), 1)) - 1;
    THelperLease HelperThreads;
    std::exception_ptr Failure;
    try {
        HelperThreads.Start(Helpers, [&] { Work(nullptr); });
        Work(ReportUpTo);
        std::size_t Now;
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Now = Finished;
        }
        ReportUpTo(Now);
    } catch (...) {
        Failure = std::current_exception();
        Terminate();
    }
    {
        // Under the lock, so that no reader misses the wake between its check and its wait.
        std::lock_guard<std::mutex> Guard(Lock);
        Handled.notify_all();
    }
    HelperThreads.Wait();
    if (Failure)
        std::rethrow_exception(Failure);
    // A search stopped before its last file fills nothing; a stop request after it is late.
    if (!Complete())
        return;

    for (std::size_t File = 0; File < FFiles.size(); ++File) {
        if (!Results[File].Failure.empty())
            FUnreadable.push_back({FFiles[File], std::move(Results[File].Failure)});
        for (TFind& Find : Results[File].Finds) {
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
        TUTPackage Package(PathFromUtf8(PackageFile));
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
