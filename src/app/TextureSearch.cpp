#include "app/TextureSearch.h"

#include "app/GameFolder.h"
#include "app/HelperThreads.h"
#include "app/Thumbnails.h"
#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "support/PathText.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

// The thumbnail of export Index, or null when the texture cannot give one (no mips, as in
// packages stripped for servers, or pixels that cannot be decoded).
std::shared_ptr<const TBitmap> MakeThumbnail(TUTPackage& Package, int32_t Index) {
    try {
        TUTObject& object = Package.GetExport(Index)->UTObject();
        TUTObjectRead read(object);
        auto* texture = dynamic_cast<TUTObjectClassTexture*>(&object);
        if (texture == nullptr)
            return nullptr;
        return std::make_shared<const TBitmap>(CreateThumbnail(*texture));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A texture found in a file: the entry it belongs to and its thumbnail.
struct TFoundTexture {
    std::size_t Entry;
    std::shared_ptr<const TBitmap> Thumbnail;
};

// A find whose thumbnail is still to be made: the file, the find's place among the file's
// finds, and the texture's export.
struct TThumbnailJob {
    std::size_t File;
    std::size_t Find;
    int32_t Export;
};

// A file's finds, and how many of their thumbnails are still to be made.
struct TFileResult {
    std::vector<TFoundTexture> Finds;
    std::size_t Outstanding = 0;
    std::string Failure; // why the file could not be read; empty when it could
};

// One reader of the search and the file it has loaded.
struct TSearchReader {
    static constexpr std::size_t KNoFile = static_cast<std::size_t>(-1);
    TUTPackage Package;
    std::size_t Loaded = KNoFile;
};

// Every texture of Entries that file number File holds, in entry order, and the thumbnails
// they need (plain textures only: the others are animated and their first frame says
// little). An error that makes the file unreadable ends the work on it; what was found
// before stays.
void FindInFile(TSearchReader& Reader, const fs::path& Path, std::size_t File,
                const std::vector<TSkinPackages>& Entries, const std::atomic<bool>& Terminated,
                TFileResult& Result, std::vector<TThumbnailJob>& Jobs) {
    Reader.Loaded = TSearchReader::KNoFile;
    try {
        Reader.Package.Load(Path);
        Reader.Loaded = File;
        for (std::size_t entry = 0; entry < Entries.size() && !Terminated.load(); ++entry) {
            const int32_t index = FindTexture(Reader.Package, Entries[entry].TextureName);
            if (index < 0)
                continue;
            if (SameText(Reader.Package.GetExport(index)->GetClassName(), "texture"))
                Jobs.push_back({File, Result.Finds.size(), index});
            Result.Finds.push_back({entry, nullptr});
        }
    } catch (const std::exception& error) {
        // Not a package, or damaged tables: the file is passed over, and said so.
        Result.Failure = error.what();
        if (Result.Failure.empty())
            Result.Failure = "unknown error";
    }
}

// The thumbnail of a job, loading its file first when the reader has another one.
std::shared_ptr<const TBitmap> MakeJobThumbnail(TSearchReader& Reader,
                                                const std::vector<fs::path>& Files,
                                                const TThumbnailJob& Job) {
    if (Reader.Loaded != Job.File) {
        Reader.Loaded = TSearchReader::KNoFile;
        try {
            Reader.Package.Load(Files[Job.File]);
            Reader.Loaded = Job.File;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return MakeThumbnail(Reader.Package, Job.Export);
}

// What the workers of one search share: a reader each, the results by file index (so that
// they merge in the order a single reader finds them), and how many files are done. A file
// is done when its thumbnails are made.
class TSearchWork {
public:
    TSearchWork(const std::vector<fs::path>& Files, const std::vector<TSkinPackages>& Entries,
                const std::atomic<bool>& Terminated, std::size_t Workers)
        : FFiles(Files), FEntries(Entries), FTerminated(Terminated), FReaders(Workers),
          FResults(Files.size()) {}

    // One file: its finds, then their thumbnails. Once no file is left to take, the
    // thumbnails still to make go to the workers that wait, so the search does not end on
    // one worker alone.
    void SearchFile(std::size_t File, TParallelWork& Piece) {
        TSearchReader& reader = FReaders[Piece.Worker()];
        TFileResult found;
        std::vector<TThumbnailJob> jobs;
        FindInFile(reader, FFiles[File], File, FEntries, FTerminated, found, jobs);
        Store(File, std::move(found), jobs.size());
        for (std::size_t job = 0; job < jobs.size() && !FTerminated.load(); ++job) {
            if (job + 1 < jobs.size() && Piece.WorkerWaits()) {
                for (std::size_t rest = job + 1; rest < jobs.size(); ++rest)
                    Piece.HandOver([this, handed = jobs[rest]](TParallelWork& Other) {
                        CompleteJob(FReaders[Other.Worker()], handed);
                    });
                jobs.resize(job + 1);
            }
            CompleteJob(reader, jobs[job]);
        }
    }

    std::size_t FilesFinished() {
        std::lock_guard<std::mutex> guard(FLock);
        return FFinished;
    }

    std::vector<TFileResult> TakeResults() { return std::move(FResults); }

private:
    void Store(std::size_t File, TFileResult Found, std::size_t Outstanding) {
        std::lock_guard<std::mutex> guard(FLock);
        FResults[File] = std::move(Found);
        FResults[File].Outstanding = Outstanding;
        if (Outstanding == 0)
            ++FFinished;
    }

    // Makes the job's thumbnail; the last one of its file makes the file done.
    void CompleteJob(TSearchReader& Reader, const TThumbnailJob& Job) {
        std::shared_ptr<const TBitmap> made = MakeJobThumbnail(Reader, FFiles, Job);
        std::lock_guard<std::mutex> guard(FLock);
        TFileResult& result = FResults[Job.File];
        result.Finds[Job.Find].Thumbnail = std::move(made);
        if (--result.Outstanding == 0)
            ++FFinished;
    }

    const std::vector<fs::path>& FFiles;
    const std::vector<TSkinPackages>& FEntries;
    const std::atomic<bool>& FTerminated;
    std::vector<TSearchReader> FReaders;
    std::mutex FLock;
    std::vector<TFileResult> FResults;
    std::size_t FFinished = 0;
};

// Reads Files on Workers workers, the calling thread among them; Progress gets the number of
// files done, on the calling thread, after each piece of work and at the end.
std::vector<TFileResult> SearchFiles(const std::vector<fs::path>& Files,
                                     const std::vector<TSkinPackages>& Entries, int Workers,
                                     const std::atomic<bool>& Terminated,
                                     const std::function<void(std::size_t)>& Progress) {
    const std::size_t workers = WorkerCount(Files.size(), static_cast<std::size_t>(Workers));
    TSearchWork work(Files, Entries, Terminated, workers);
    const auto report = [&] { Progress(work.FilesFinished()); };
    THelperLease helpers;
    helpers.ParallelFor(
        Files.size(), workers,
        [&work](std::size_t File, TParallelWork& Piece) { work.SearchFile(File, Piece); },
        {report, &Terminated});
    report();
    return work.TakeResults();
}

// The finds of every file, in file order, become the entries' candidates.
void AddCandidates(std::vector<TFileResult>& Results, const std::vector<fs::path>& Files,
                   std::vector<TSkinPackages>& Entries, std::vector<TUnreadableFile>& Unreadable) {
    for (std::size_t file = 0; file < Files.size(); ++file) {
        if (!Results[file].Failure.empty())
            Unreadable.push_back({Files[file], std::move(Results[file].Failure)});
        for (TFoundTexture& find : Results[file].Finds) {
            TSkinPackages& entry = Entries[find.Entry];
            entry.PackageFiles.push_back(Files[file].string());
            entry.Thumbnails.push_back(std::move(find.Thumbnail));
        }
    }
}

} // namespace

std::string TSkinPackages::SelectedFile() const {
    if (Selected < 0 || Selected >= Count())
        return {};
    return PackageFiles[static_cast<std::size_t>(Selected)];
}

std::vector<TSkinPackages> MakeSkinPackages(const TMesh& Mesh) {
    std::vector<TSkinPackages> entries(Mesh.Skins.size());
    for (std::size_t i = 0; i < Mesh.Skins.size(); ++i)
        entries[i].TextureName = Mesh.Skins[i].Name;
    return entries;
}

std::vector<fs::path> CollectSearchFiles(const fs::path& UnrealDirectory,
                                         const std::vector<std::string>& PackagePaths) {
    const fs::path system = ResolveGamePath(UnrealDirectory, "System");
    std::vector<fs::path> files;
    // Overlapping patterns ("..\Textures\*.utx" and "..\Textures\C*.utx") must not make
    // one file two candidates; a file reached through a link is the file itself.
    std::set<fs::path> seen;
    for (const std::string& pattern : PackagePaths) {
        if (!EndsWithText(pattern, "*.utx") && !EndsWithText(pattern, "*.u"))
            continue;
        const std::size_t separator = pattern.find_last_of("\\/");
        const std::string folder =
            separator == std::string::npos ? "" : pattern.substr(0, separator);
        const std::string mask = pattern.substr(separator == std::string::npos ? 0 : separator + 1);
        TFileNames found;
        FindFiles(ResolveGamePath(system, folder).lexically_normal(), mask, found);
        for (fs::path& file : found) {
            std::error_code error;
            fs::path key = fs::canonical(file, error);
            if (seen.insert(error ? file : std::move(key)).second)
                files.push_back(std::move(file));
        }
    }
    return files;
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
    std::vector<TFileResult> results;
    try {
        results = SearchFiles(FFiles, FSkinPackages, FWorkers, FTerminated,
                              [this](std::size_t Finished) { ReportFilesDone(Finished); });
    } catch (...) {
        Terminate(); // an incomplete search fills nothing
        throw;
    }
    // A search stopped before its last file fills nothing; a stop request after it is late.
    if (Complete())
        AddCandidates(results, FFiles, FSkinPackages, FUnreadable);
}

void TTextureSearch::ReportFilesDone(std::size_t Finished) {
    while (static_cast<std::size_t>(FilesDone()) < Finished && !Terminated()) {
        FFilesDone.fetch_add(1);
        if (OnProgress)
            OnProgress(*this);
    }
}

namespace {

// The candidate that is File, under its own spelling or another; -1 for none.
int CandidateIndex(const TSkinPackages& Entry, const std::string& File) {
    for (int index = 0; index < Entry.Count(); ++index)
        if (SameFile(Entry.PackageFiles[static_cast<std::size_t>(index)], File))
            return index;
    return -1;
}

} // namespace

TPackageSelection SelectPackage(TSkinPackages& Entry, const std::string& PackageFile) {
    if (const int index = CandidateIndex(Entry, PackageFile); index >= 0) {
        Entry.Selected = index;
        return {};
    }
    try {
        TUTPackage package(PathFromUtf8(PackageFile));
        const int32_t index = FindTexture(package, Entry.TextureName);
        if (index < 0)
            return {srTextureMissing, {}};
        // A chosen file that holds the texture is taken even when its picture cannot be made.
        std::shared_ptr<const TBitmap> thumbnail = MakeThumbnail(package, index);
        Entry.PackageFiles.push_back(PackageFile);
        Entry.Thumbnails.push_back(std::move(thumbnail));
        Entry.Selected = Entry.Count() - 1;
        return {};
    } catch (const std::exception& error) {
        const std::string reason = error.what();
        return {srUnreadable, reason.empty() ? "unknown error" : reason};
    }
}

TLocalText TextureStatusText(const TSkinPackages& Entry) {
    if (Entry.Count() == 0)
        return KTextStatusTextureMissing;
    return Entry.Count() == 1 ? KTextStatusTextureFound : KTextStatusTextureMultiple;
}

TTexturesStatus GetTexturesStatus(const std::vector<TSkinPackages>& Entries) {
    if (Entries.size() > 8)
        return {false, &KTextStatusTexturesNumber};
    for (const TSkinPackages& entry : Entries)
        if (entry.Count() == 0)
            return {false, &KTextStatusTexturesUnresolved};
    return {true, nullptr};
}

} // namespace polyforge
