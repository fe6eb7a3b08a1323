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
#ifdef _WIN32
    // Here the Windows compiler is the native one: without it there is nothing else to try.
    try {
        FindCompiler(game.Path(), "", "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to find the game's compiler. Polyforge looked for:\r\n" +
                      NativeCompiler(game.Path()).string());
    }
#else
    Touch(game.Path() / "System" / "ucc.exe");
    try {
        FindCompiler(game.Path(), "", "");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        // Only the Windows compiler and no wine to run it: the way out is to install wine.
        EXPECT_EQ(std::string(e.what()),
                  "The compiler '" + (game.Path() / "System" / "ucc.exe").string() +
                      "' is a Windows program, and wine, which runs Windows programs on this "
                      "system, is not installed.\r\nInstall wine (on Debian or Ubuntu: sudo apt "
                      "install wine) and build again.");
    }
    fs::remove(game.Path() / "System" / "ucc.exe");
    try {
        FindCompiler(game.Path(), "", "/usr/bin/wine");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Unable to find the game's compiler. Polyforge looked for:\r\n", 0),
                  0u)
            << message;
        EXPECT_NE(message.find("\r\n" + NativeCompiler(game.Path()).string() + "\r\n"),
                  std::string::npos);
        const std::string last = "\r\n" + (game.Path() / "System" / "ucc.exe").string();
        EXPECT_EQ(message.substr(message.size() - last.size()), last) << "one path a line";
    }
#endif
}

// A compiler in the System folder of another game reads the package's classes from that
// game's folder: it is refused with the reason. One outside any game folder is taken.
TEST(CompilerLocator, ACompilerOfAnotherGameFolderIsRefused) {
    testkit::TempDir dir;
    const fs::path game = dir.Path() / "UT";
    const fs::path other = dir.Path() / "UT469";
    Touch(game / "System" / "Core.u");
    Touch(other / "System" / "Core.u");
    Touch(other / "System" / "UCC.exe");
    Touch(game / "System" / "UCC.exe");
    Touch(dir.Path() / "tools" / "ucc-wrapper");
    const std::string foreign = (other / "System" / "UCC.exe").string();
    try {
        FindCompiler(game, foreign, "/usr/bin/wine");
        FAIL() << "no exception";
    } catch (const ECompilerNotFound& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The compiler '" + foreign + "' belongs to the game folder '" + other.string() +
                      "' and builds only the packages of that folder, not those of '" +
                      game.string() + "'.\r\nChoose the compiler of this game folder.");
    }
    const auto own = FindCompiler(game / "", (game / "System" / "UCC.exe").string(), "/w");
    EXPECT_EQ(own.WorkingDirectory, game / "System");
    EXPECT_EQ(FindCompiler(game, (dir.Path() / "tools" / "ucc-wrapper").string(), "").Compiler,
              dir.Path() / "tools" / "ucc-wrapper");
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
        EXPECT_EQ(std::string(e.what()), "The compiler '" + missing + "' does not exist.");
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
