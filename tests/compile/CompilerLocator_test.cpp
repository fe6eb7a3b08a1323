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
#if defined(_WIN32)
    return game / "System" / "ucc.exe";
#elif defined(__x86_64__)
    return game / "System64" / "ucc-bin";
#elif defined(__aarch64__)
    return game / "SystemARM64" / "ucc-bin";
#else
    return game / "System" / "ucc-bin";
#endif
}

TEST(CompilerLocator, NativeCompilerRunsInItsOwnFolder) {
    testkit::TempDir game;
#ifndef _WIN32
    Touch(game.Path() / "System" / "ucc.exe");
#endif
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
#ifdef _WIN32
    // At home the game's compiler starts directly, and paths stay as they are.
    EXPECT_FALSE(command.ThroughWine());
    EXPECT_EQ(command.Program(), (game.Path() / "system" / "UCC.EXE").string());
    EXPECT_EQ(command.WorkingDirectory, game.Path() / "system");
    EXPECT_EQ(command.MakeArguments(command.CompilerPath("C:\\Temp\\PFx1.tmp")),
              (std::vector<std::string>{"make", "ini=C:\\Temp\\PFx1.tmp"}));
#else
    EXPECT_TRUE(command.ThroughWine());
    EXPECT_EQ(command.Program(), "/usr/bin/wine");
    EXPECT_EQ(command.WorkingDirectory, game.Path() / "system");
    const auto arguments = command.MakeArguments(command.CompilerPath("/tmp/PFx1.tmp"));
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], WinePath(game.Path() / "system" / "UCC.EXE"));
    EXPECT_EQ(arguments[1], "make");
    EXPECT_EQ(arguments[2], "ini=Z:\\tmp\\PFx1.tmp");
#endif
}

TEST(CompilerLocator, NothingFoundNamesThePlacesSearched) {
    testkit::TempDir game;
#ifndef _WIN32
    Touch(game.Path() / "System" / "ucc.exe");
#endif
    try {
        FindCompiler(game.Path(), "", "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Unable to find the game's compiler; searched "), std::string::npos);
        EXPECT_NE(message.find(NativeCompiler(game.Path()).string()), std::string::npos);
#ifndef _WIN32
        EXPECT_NE(message.find("ucc.exe (through wine, which is not installed)"),
                  std::string::npos);
#endif
    }
}

TEST(CompilerLocator, Override) {
    testkit::TempDir dir;
    Touch(dir.Path() / "bin" / "my-ucc");
    Touch(dir.Path() / "bin" / "ucc.exe");
    EXPECT_EQ(FindCompiler(dir.Path(), (dir.Path() / "bin" / "my-ucc").string(), "").Compiler,
              dir.Path() / "bin" / "my-ucc");
#ifdef _WIN32
    EXPECT_FALSE(
        FindCompiler(dir.Path(), (dir.Path() / "bin" / "ucc.exe").string(), "/w").ThroughWine());
#else
    EXPECT_TRUE(
        FindCompiler(dir.Path(), (dir.Path() / "bin" / "ucc.exe").string(), "/w").ThroughWine());
#endif
    const std::string missing = (dir.Path() / "nope").string();
    try {
        FindCompiler(dir.Path(), missing, "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        EXPECT_EQ(std::string(e.what()), "Compiler not found: '" + missing + "'");
    }
}

TEST(CompilerLocator, WinePaths) {
#ifdef _WIN32
    GTEST_SKIP() << "wine's drive letters are for the build on Linux";
#endif
    EXPECT_EQ(WinePath("/home/user/Unreal Tournament/System/ucc.exe"),
              "Z:\\home\\user\\Unreal Tournament\\System\\ucc.exe");
    EXPECT_EQ(WinePath("/a/./b/../c"), "Z:\\a\\c");
}

} // namespace
} // namespace polyforge
