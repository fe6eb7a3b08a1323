#include "support/Errors.h"
#include "support/FolderLock.h"
#include "testkit/TestData.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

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
                                    ": another program (another conversion?) held its lock file "
                                    ".polyforge.lock for 50 ms");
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
