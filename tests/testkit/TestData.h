#pragma once
// Where tests find the game's real files and the source tree.

#include <filesystem>
#include <string_view>

namespace polyforge::testkit {

// The folder of real files written by the game and its editor, or an empty path when this
// checkout has none beside it (tests that need it skip). The environment variable
// POLYFORGE_TESTDATA, when set, names the folder instead.
std::filesystem::path SharedTestData();

// The project's source folder (for committed fixtures and examples).
std::filesystem::path SourceDir();

// A fresh, empty folder below the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

} // namespace polyforge::testkit

// Skips the current test when the shared test data is missing. Only tests of suites named
// Real... may: the build labels them by that name so the test script can count them.
#define POLYFORGE_REQUIRE_SHARED_TESTDATA()                                                        \
    do {                                                                                           \
        const std::string_view testSuiteName =                                                     \
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();            \
        if (testSuiteName.substr(0, 4) != "Real")                                                  \
            ADD_FAILURE() << "a test of the shared test data belongs in a suite named Real...";    \
        if (::polyforge::testkit::SharedTestData().empty())                                        \
            GTEST_SKIP() << "no shared test data beside this checkout";                            \
    } while (0)
