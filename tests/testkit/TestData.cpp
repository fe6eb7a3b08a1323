#include "testkit/TestData.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace polyforge::testkit {

std::filesystem::path SharedTestData() {
    // The environment may name another folder, or a missing one to try the skips.
    const char* chosen = std::getenv("POLYFORGE_TESTDATA");
    std::filesystem::path p(chosen ? chosen : POLYFORGE_SHARED_TESTDATA);
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec))
        return {};
    return std::filesystem::canonical(p, ec);
}

std::filesystem::path SourceDir() {
    return std::filesystem::path(POLYFORGE_SOURCE_DIR);
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("polyforge-test-" + std::to_string(rd()) + "-" +
                                 std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            FPath = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

} // namespace polyforge::testkit
