#include "support/FolderLock.h"

#include "support/Errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace polyforge {
namespace {

constexpr std::chrono::milliseconds KPollInterval{10};

[[noreturn]] void LockFailed(const std::filesystem::path& File, const std::string& Reason) {
    throw EInOutError("Cannot lock " + File.string() + ": " + Reason);
}

std::string DurationText(std::chrono::milliseconds Wait) {
    if (Wait.count() % 1000 == 0)
        return std::to_string(Wait.count() / 1000) + " s";
    return std::to_string(Wait.count()) + " ms";
}

[[noreturn]] void StillTaken(const std::filesystem::path& Folder, std::chrono::milliseconds Wait) {
    throw EInOutError("Cannot write into " + Folder.string() + ": another program (another " +
                      "conversion?) has held " + (Folder / TFolderLock::KLockFileName).string() +
                      " for " + DurationText(Wait));
}

#ifdef _WIN32
// The reason in the words the other systems give, where they have some.
std::string WindowsReason(DWORD Error) {
    switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::generic_category().message(ENOENT);
    case ERROR_ACCESS_DENIED:
        return std::generic_category().message(EACCES);
    default:
        return "error " + std::to_string(Error);
    }
}
#endif

} // namespace

#ifdef _WIN32

TFolderLock::TFolderLock(const std::filesystem::path& Folder, std::chrono::milliseconds Wait) {
    const auto file = Folder / KLockFileName;
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    // Another user's lock file may be read-only for this one; reading is enough to lock.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        handle = CreateFileW(file.wstring().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        LockFailed(file, WindowsReason(GetLastError()));
    const auto deadline = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        OVERLAPPED start{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &start))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(handle);
            LockFailed(file, WindowsReason(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(handle);
            StillTaken(Folder, Wait);
        }
        std::this_thread::sleep_for(KPollInterval);
    }
    FHandle = handle;
}

TFolderLock::~TFolderLock() {
    OVERLAPPED start{};
    UnlockFileEx(static_cast<HANDLE>(FHandle), 0, 1, 0, &start);
    CloseHandle(static_cast<HANDLE>(FHandle));
}

#else

TFolderLock::TFolderLock(const std::filesystem::path& Folder, std::chrono::milliseconds Wait) {
    const auto file = Folder / KLockFileName;
    int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Another user's lock file may be read-only for this one; reading is enough to lock.
    if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        LockFailed(file, std::strerror(errno));
    const auto deadline = std::chrono::steady_clock::now() + Wait;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            close(descriptor);
            LockFailed(file, std::strerror(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(descriptor);
            StillTaken(Folder, Wait);
        }
        std::this_thread::sleep_for(KPollInterval);
    }
    FDescriptor = descriptor;
}

TFolderLock::~TFolderLock() {
    // Closing the file lets the lock go; the file stays for the next writer.
    close(FDescriptor);
}

#endif

} // namespace polyforge
