#include "support/ReadOnlyFile.h"

#include "support/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define POLYFORGE_POSIX_FILES 1
#endif

namespace polyforge {

namespace {

[[noreturn]] void FailOpen(const std::filesystem::path& FileName, int Error) {
    throw EInOutError("Cannot open file \"" + FileName.string() +
                      "\": " + std::generic_category().message(Error));
}

[[noreturn]] void FailNotRegular(const std::filesystem::path& FileName) {
    throw EInOutError("Cannot open file \"" + FileName.string() + "\": it is not a regular file");
}

// Kept for messages. A path copy allocates each component, and most opens are of the file
// opened last, so the name is copied only when it changes.
void KeepName(std::filesystem::path& Kept, const std::filesystem::path& FileName) {
    if (Kept.native() != FileName.native())
        Kept = FileName;
}

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

void TReadOnlyFile::FailRead(uint64_t Offset, std::size_t Count) const {
    throw EInOutError("Cannot read " + std::to_string(Count) + " bytes at offset " +
                      std::to_string(Offset) + " of \"" + FFileName.string() + "\"");
}

#ifdef POLYFORGE_POSIX_FILES

bool TReadOnlyFile::IsOpen() const {
    return FHandle >= 0;
}

void TReadOnlyFile::Open(const std::filesystem::path& FileName) {
    Close();
    int handle;
    // Without blocking, so that opening a FIFO returns at once and is refused below.
    do
        handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        FailOpen(FileName, errno);
    // A folder, a device or a FIFO opens for reading here; the size query tells them (no
    // separate look-up first, which the file could change under).
    struct stat info {};
    const bool known = ::fstat(handle, &info) == 0;
    if (!known || !S_ISREG(info.st_mode) || info.st_size < 0) {
        const int error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(handle);
        if (error == 0)
            FailNotRegular(FileName);
        FailOpen(FileName, error);
    }
    // O_NONBLOCK stays: it has no effect on reads of a regular file.
    KeepName(FFileName, FileName);
    FHandle = handle;
    FSize = static_cast<uint64_t>(info.st_size);
}

void TReadOnlyFile::Close() noexcept {
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FSize = 0;
}

void TReadOnlyFile::ReadAt(uint64_t Offset, void* Dest, std::size_t Count) {
    auto* out = static_cast<char*>(Dest);
    std::size_t done = 0;
    while (done < Count) {
        const uint64_t at = Offset + done;
        if (at > static_cast<uint64_t>(INT64_MAX))
            FailRead(Offset, Count);
        const ssize_t got = ::pread(FHandle, out + done, Count - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            FailRead(Offset, Count);
        done += static_cast<std::size_t>(got);
    }
}

#else

bool TReadOnlyFile::IsOpen() const {
    return FHandle != nullptr;
}

void TReadOnlyFile::Open(const std::filesystem::path& FileName) {
    Close();
    // Devices and pipes would block or never end; only a file (or a link to one) is read.
    std::error_code ignoredStatus;
    const auto status = std::filesystem::status(FileName, ignoredStatus);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status))
        FailNotRegular(FileName);
#ifdef _WIN32
    std::FILE* handle = ::_wfopen(FileName.c_str(), L"rb");
#else
    std::FILE* handle = std::fopen(FileName.string().c_str(), "rb");
#endif
    if (!handle) {
        const int error = errno;
        std::error_code ignored;
        FailOpen(FileName, std::filesystem::is_directory(FileName, ignored) ? EISDIR : error);
    }
#ifdef _WIN32
    const bool sized = ::_fseeki64(handle, 0, SEEK_END) == 0;
    const long long end = sized ? ::_ftelli64(handle) : -1;
#else
    const bool sized = std::fseek(handle, 0, SEEK_END) == 0;
    const long long end = sized ? std::ftell(handle) : -1;
#endif
    if (end < 0) {
        std::fclose(handle);
        throw EInOutError("Cannot read file \"" + FileName.string() + "\"");
    }
    KeepName(FFileName, FileName);
    FHandle = handle;
    FSize = static_cast<uint64_t>(end);
}

void TReadOnlyFile::Close() noexcept {
    if (FHandle)
        std::fclose(FHandle);
    FHandle = nullptr;
    FSize = 0;
}

void TReadOnlyFile::ReadAt(uint64_t Offset, void* Dest, std::size_t Count) {
    if (Count == 0)
        return;
    if (Offset > static_cast<uint64_t>(INT64_MAX))
        FailRead(Offset, Count);
#ifdef _WIN32
    const bool placed = ::_fseeki64(FHandle, static_cast<long long>(Offset), SEEK_SET) == 0;
#else
    const bool placed = Offset <= static_cast<uint64_t>(LONG_MAX) &&
                        std::fseek(FHandle, static_cast<long>(Offset), SEEK_SET) == 0;
#endif
    if (!placed || std::fread(Dest, 1, Count, FHandle) != Count) {
        std::clearerr(FHandle);
        FailRead(Offset, Count);
    }
}

#endif

} // namespace polyforge
