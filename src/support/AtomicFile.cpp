#include "support/AtomicFile.h"

#include "support/Errors.h"
#include "support/PathText.h"
#include "support/StopSignals.h"
#include "support/SysTools.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define POLYFORGE_UNLINK _wunlink
#else
#include <unistd.h>
#define POLYFORGE_UNLINK unlink
#endif

namespace polyforge {
namespace {

namespace fs = std::filesystem;

std::string Reason(int Error) {
    return Error ? std::strerror(Error) : "unknown error";
}

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return "." + std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

// The file a name finally stands for: links followed (a dangling one to the file it would
// make), relative link targets taken from the link's folder. Loops end after the system's
// usual limit of links.
fs::path FollowLinks(const fs::path& FileName) {
    fs::path name = FileName;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(name, ec)))
            return name;
        const fs::path target = fs::read_symlink(name, ec);
        if (ec)
            throw EInOutError("Cannot write file " + FileName.string() + ": " + ec.message());
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    throw EInOutError("Cannot write file " + FileName.string() + ": too many symbolic links");
}

// The temporary files being written, for RemoveTemporaryFiles in a signal handler: plain
// lock-free slots, since a handler may take no lock. A file without a free slot is not
// listed, which only costs the clean-up after a signal.
constexpr std::size_t KListedTemporaries = 32;
using TNativeName = const fs::path::value_type*;
std::atomic<TNativeName> GTemporaries[KListedTemporaries];
static_assert(std::atomic<TNativeName>::is_always_lock_free);

void ListTemporary(TNativeName Name) noexcept {
    for (auto& slot : GTemporaries) {
        TNativeName empty = nullptr;
        if (slot.compare_exchange_strong(empty, Name))
            return;
    }
}

void UnlistTemporary(TNativeName Name) noexcept {
    for (auto& slot : GTemporaries) {
        TNativeName listed = Name;
        if (slot.compare_exchange_strong(listed, nullptr))
            return;
    }
}

} // namespace

void RemoveTemporaryFiles() noexcept {
    for (auto& slot : GTemporaries)
        if (TNativeName name = slot.load())
            POLYFORGE_UNLINK(name);
}

TAtomicFile::TAtomicFile(fs::path FileName)
    : FFileName(std::move(FileName)), FTargetName(FollowLinks(FFileName)) {
    CheckTarget();
    // A stop signal between making the file and listing it would leave it behind.
    const TStopSignalsHeld held;
    for (int attempt = 0; attempt < 16 && !FFile; ++attempt) {
        FTempName = FTargetName;
        FTempName += PathFromUtf8(UniqueSuffix());
        errno = 0;
        FFile = CreateNewFile(FTempName);
        if (!FFile && errno != EEXIST)
            break;
    }
    if (!FFile)
        throw EInOutError("Cannot create file " + FFileName.string() + ": " + Reason(errno));
    ListTemporary(FTempName.c_str());
}

TAtomicFile::~TAtomicFile() {
    if (!FCommitted)
        Discard();
}

std::optional<fs::perms> TAtomicFile::CheckTarget() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(FTargetName, ec);
    if (!fs::exists(status))
        return std::nullopt;
    if (!fs::is_regular_file(status))
        throw EInOutError("Cannot write file " + FFileName.string() +
                          ": it exists and is not a regular file");
    // A file without any write bit is read-only by its owner's choice, even for a user the
    // system would let write it; on Windows these are the read-only attribute.
    constexpr fs::perms KWriteBits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & KWriteBits) == fs::perms::none)
        throw EInOutError("Cannot replace file " + FFileName.string() + ": it is read-only");
#ifndef _WIN32
    // Renaming over it needs only the folder's permission; the file's own is what counts.
    if (access(FTargetName.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM))
        throw EInOutError("Cannot replace file " + FFileName.string() + ": you may not write it (" +
                          Reason(errno) + ")");
#endif
    return status.permissions() & fs::perms::mask;
}

void TAtomicFile::Discard() noexcept {
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
    if (!FTempName.empty()) {
        // Unlisted only once gone, so that a signal in between still removes it.
        std::error_code ec;
        fs::remove(FTempName, ec);
        UnlistTemporary(FTempName.c_str());
    }
}

void TAtomicFile::Write(const void* Data, std::size_t Size) {
    if (!FFile)
        throw EInOutError("Cannot write file " + FFileName.string() + ": it is closed");
    if (Size && std::fwrite(Data, 1, Size, FFile) != Size) {
        const int error = errno;
        Discard();
        throw EInOutError("Cannot write file " + FFileName.string() + ": " + Reason(error));
    }
}

void TAtomicFile::Close() {
    if (FClosed)
        return;
    if (!FFile)
        throw EInOutError("Cannot write file " + FFileName.string() + ": it is closed");
    errno = 0;
    const bool flushed = std::fflush(FFile) == 0;
    int error = errno;
    const bool closed = std::fclose(FFile) == 0;
    FFile = nullptr;
    if (!flushed || !closed) {
        if (flushed)
            error = errno;
        Discard();
        throw EInOutError("Cannot write file " + FFileName.string() + ": " + Reason(error));
    }
    FClosed = true;
}

void TAtomicFile::Commit() {
    Close();
    // Something else may have taken the name while the file was written.
    std::optional<fs::perms> replaced;
    try {
        replaced = CheckTarget();
    } catch (const EInOutError&) {
        Discard();
        throw;
    }
    std::error_code ec;
    // The file replaced keeps its permissions.
    if (replaced)
        fs::permissions(FTempName, *replaced, fs::perm_options::replace, ec);
    fs::rename(FTempName, FTargetName, ec);
    if (ec) {
        Discard();
        throw EInOutError("Cannot rename " + FTempName.string() + " to " + FTargetName.string() +
                          ": " + ec.message());
    }
    UnlistTemporary(FTempName.c_str());
    FCommitted = true;
}

void WriteFileAtomic(const fs::path& FileName, std::string_view Data) {
    TAtomicFile file(FileName);
    file.Write(Data);
    file.Commit();
}

void WriteFilesAtomic(const std::vector<std::pair<fs::path, std::string_view>>& Files) {
    std::vector<std::unique_ptr<TAtomicFile>> files;
    files.reserve(Files.size());
    for (const auto& [name, data] : Files) {
        files.push_back(std::make_unique<TAtomicFile>(name));
        files.back()->Write(data);
        files.back()->Close();
    }
    // A stop signal now would leave a set of old and new files; it waits for the last rename.
    const TStopSignalsHeld held;
    for (auto& file : files)
        file->Commit();
}

} // namespace polyforge
