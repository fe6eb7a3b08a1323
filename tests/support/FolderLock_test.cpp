#include "support/Errors.h"
#include "support/FolderLock.h"
#include "testkit/TestData.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A second holder waits for the first; one that waits in vain is told who holds the folder.
TEST(FolderLock, HoldersTakeTurnsAndAWaitEnds) {
    testkit::TempDir dir;
    std::atomic<bool> secondHeld{false};
    {
        const TFolderLock first(dir.Path());
        try {
            const TFolderLock second(dir.Path(), 50ms);
            ADD_FAILURE() << "taken twice";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), "Cannot write into " + dir.Path().string() +
                                    ": another program (another conversion?) has held " +
                                    (dir.Path() / ".polyforge.lock").string() + " for 50 ms");
        }
        std::thread waiter([&] {
            const TFolderLock second(dir.Path(), 10s);
            secondHeld = true;
        });
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(secondHeld);
        // Letting go here lets the waiter in.
        waiter.detach();
    }
    for (int i = 0; i < 500 && !secondHeld; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(secondHeld);
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / TFolderLock::KLockFileName));
}

// A lock file another user made, which this one may only read, still takes part in the turns.
TEST(FolderLock, AnotherUsersLockFileStillLocks) {
#ifdef _WIN32
    GTEST_SKIP() << "acts as another user through fork and setuid, which Windows lacks";
#else
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    testkit::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const TFolderLock held(dir.Path());
    fs::permissions(dir.Path() / TFolderLock::KLockFileName, fs::perms(0644));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 3;
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            try {
                const TFolderLock second(dir.Path(), 50ms);
                status = 1;
            } catch (const EInOutError& e) {
                status = std::string(e.what()).find("another program") != std::string::npos ? 0 : 2;
            }
        }
        _exit(status);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << "1: locked twice, 2: could not lock, 3: no plain user";
#endif
}

TEST(FolderLock, AFolderThatIsNotThereIsAnInputOutputError) {
    testkit::TempDir dir;
    const auto missing = dir.Path() / "missing";
    try {
        const TFolderLock lock(missing, 10ms);
        ADD_FAILURE() << "locked";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Cannot lock " + (missing / ".polyforge.lock").string() +
                                ": No such file or directory");
    }
}

} // namespace
} // namespace polyforge
