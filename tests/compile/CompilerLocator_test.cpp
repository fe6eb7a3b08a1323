#include "compile/CompilerLocator.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// The native compiler this machine would run, as the game folder ships it.
fs::path NativeCompiler(const fs::path& game) {
#if defined(__x86_64__)
    return game / "System64" / "ucc-bin";
#elif defined(__aarch64__)
    return game / "SystemARM64" / "ucc-bin";
#else
    return game / "System" / "ucc-bin";
#endif
}

TEST(CompilerLocator, NativeCompilerRunsInItsOwnFolder) {
    testkit::TempDir game;
    Touch(game.Path() / "System" / "ucc.exe");
    Touch(NativeCompiler(game.Path()));
    const auto command = FindCompiler(game.Path(), "", "/usr/bin/wine");
    EXPECT_EQ(command.Compiler, NativeCompiler(game.Path()));
    EXPECT_FALSE(command.ThroughWine());
    EXPECT_EQ(command.Program(), NativeCompiler(game.Path()).string());
    EXPECT_EQ(command.WorkingDirectory, NativeCompiler(game.Path()).parent_path());
    EXPECT_EQ(command.MakeArguments("/tmp/PFx1.tmp"),
              (std::vector<std::string>{"make", "ini=/tmp/PFx1.tmp"}));
}

TEST(CompilerLocator, WindowsCompilerThroughWineInAnyCase) {
    testkit::TempDir game;
    Touch(game.Path() / "system" / "UCC.EXE");
    const auto command = FindCompiler(game.Path(), "", "/usr/bin/wine");
    EXPECT_TRUE(command.ThroughWine());
    EXPECT_EQ(command.Program(), "/usr/bin/wine");
    EXPECT_EQ(command.WorkingDirectory, game.Path() / "system");
    const auto arguments = command.MakeArguments(command.CompilerPath("/tmp/PFx1.tmp"));
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], WinePath(game.Path() / "system" / "UCC.EXE"));
    EXPECT_EQ(arguments[1], "make");
    EXPECT_EQ(arguments[2], "ini=Z:\\tmp\\PFx1.tmp");
}

TEST(CompilerLocator, NothingFoundNamesThePlacesSearched) {
    testkit::TempDir game;
    Touch(game.Path() / "System" / "ucc.exe");
    try {
        FindCompiler(game.Path(), "", "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Unable to find the game's compiler; searched "), std::string::npos);
        EXPECT_NE(message.find(NativeCompiler(game.Path()).string()), std::string::npos);
        EXPECT_NE(message.find("ucc.exe (through wine, which is not installed)"),
                  std::string::npos);
    }
}

TEST(CompilerLocator, Override) {
    testkit::TempDir dir;
    Touch(dir.Path() / "bin" / "my-ucc");
    Touch(dir.Path() / "bin" / "ucc.exe");
    EXPECT_EQ(FindCompiler(dir.Path(), (dir.Path() / "bin" / "my-ucc").string(), "").Compiler,
              dir.Path() / "bin" / "my-ucc");
    EXPECT_TRUE(
        FindCompiler(dir.Path(), (dir.Path() / "bin" / "ucc.exe").string(), "/w").ThroughWine());
    const std::string missing = (dir.Path() / "nope").string();
    try {
        FindCompiler(dir.Path(), missing, "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        EXPECT_EQ(std::string(e.what()), "Compiler not found: '" + missing + "'");
    }
}

TEST(CompilerLocator, WinePaths) {
    EXPECT_EQ(WinePath("/home/user/Unreal Tournament/System/ucc.exe"),
              "Z:\\home\\user\\Unreal Tournament\\System\\ucc.exe");
    EXPECT_EQ(WinePath("/a/./b/../c"), "Z:\\a\\c");
}

} // namespace
} // namespace polyforge
