#include "platform/LogLocation.h"
#include "testkit/TestData.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

// A portable install logs beside the program; one whose folder cannot be written logs in the
// user's state folder, under the same name.
TEST(LogLocation, BesideTheProgramWhenItsFolderIsWritable) {
    testkit::TempDir dir;
    EXPECT_EQ(ChooseLogFile(dir.Path() / "polyforge-cli"), dir.Path() / "polyforge-cli.log");

#ifdef _WIN32
    // The user's local application data folder.
    const fs::path chosen = ChooseLogFile(dir.Path() / "no-such-folder" / "polyforge-cli");
    const fs::path folder = UserStateFolder();
#else
    const char* previous = std::getenv("XDG_STATE_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_STATE_HOME", (dir.Path() / "state").c_str(), 1);
    const fs::path chosen = ChooseLogFile(dir.Path() / "no-such-folder" / "polyforge-cli");
    const fs::path folder = UserStateFolder();
    if (previous)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
#endif
    EXPECT_EQ(chosen, folder / "polyforge-cli.log");
    EXPECT_EQ(folder.filename(), "Polyforge");
#if defined(__linux__)
    EXPECT_EQ(folder, dir.Path() / "state" / "Polyforge");
#endif
}

} // namespace
} // namespace polyforge
