#pragma once
// An advisory lock on a folder, held through a lock file in it, so that programs writing a
// set of files into the same folder take turns and the set there is always one writer's.

#include <chrono>
#include <filesystem>

namespace polyforge {

class TFolderLock {
public:
    static constexpr const char* KLockFileName = ".polyforge.lock";
    static constexpr std::chrono::milliseconds KDefaultWait{30000};

    // Waits up to Wait for the lock on the existing Folder; EInOutError when the lock file
    // cannot be made or another holds the lock all that time.
    explicit TFolderLock(const std::filesystem::path& Folder,
                         std::chrono::milliseconds Wait = KDefaultWait);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
#ifdef _WIN32
    void* FHandle = nullptr;
#else
    int FDescriptor = -1;
#endif
};

} // namespace polyforge
