#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/SysTools.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& File, const std::string& Text = "") {
    std::ofstream(File, std::ios::binary) << Text;
}

std::string Read(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::string text, line;
    while (std::getline(in, line))
        text += line + "\n";
    return text;
}

TEST(RelativePath, WindowsStylePaths) {
    const struct {
        const char* Path;
        const char* Base;
        const char* Result;
    } cases[] = {
        {"C:\\UT\\Maps\\Box.t3d", "C:\\UT\\", "Maps\\Box.t3d"},
        {"C:\\UT\\Box.t3d", "C:\\UT\\System\\", "..\\Box.t3d"},
        {"C:\\Other\\Box.t3d", "C:\\UT\\", "\\Other\\Box.t3d"},
        {"D:\\Box.t3d", "C:\\UT\\", "D:\\Box.t3d"},
        {"C:\\UT\\Maps\\Box.t3d", "C:\\UT", "\\UT\\Maps\\Box.t3d"},
        {"c:\\ut\\maps\\box.t3d", "C:\\UT\\", "maps\\box.t3d"},
        {"C:\\UT\\Textures\\A.utx", "C:\\UT\\Pkg\\Sub\\", "..\\..\\Textures\\A.utx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " from " + c.Base);
        EXPECT_EQ(RelativePath(c.Path, c.Base), c.Result);
    }
}

TEST(RelativePath, ThisPlatformsPaths) {
#ifdef _WIN32
    // Qt writes "/" on Windows as well: both separate, and the result has "\\".
    EXPECT_EQ(RelativePath("C:/UT/Maps/Box.t3d", "C:\\UT\\"), "Maps\\Box.t3d");
    EXPECT_EQ(RelativePath("C:/UT/Box.t3d", "C:/UT/System/"), "..\\Box.t3d");
    EXPECT_EQ(RelativePath("C:\\UT/Textures\\A.utx", "c:/ut/Pkg/"), "..\\Textures\\A.utx");
    const auto cwd = fs::current_path().string();
    EXPECT_EQ(RelativePath("Maps/Box.t3d", cwd + "\\"), "Maps\\Box.t3d");
#else
    const struct {
        const char* Path;
        const char* Base;
        const char* Result;
    } cases[] = {
        {"/ut/Maps/Box.t3d", "/ut/", "Maps/Box.t3d"},
        {"/ut/Box.t3d", "/ut/System/", "../Box.t3d"},
        {"/other/Box.t3d", "/ut/", "/other/Box.t3d"}, // only the root is shared
        {"/ut/Maps/Box.t3d", "/ut", "/ut/Maps/Box.t3d"},
        {"/UT/Maps/Box.t3d", "/ut/", "/UT/Maps/Box.t3d"}, // names differing in case differ here
        {"/ut/Textures/A.utx", "/ut/Pkg/./Sub/../Sub/", "../../Textures/A.utx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " from " + c.Base);
        EXPECT_EQ(RelativePath(c.Path, c.Base), c.Result);
    }
    // Relative arguments are taken from the current folder.
    const auto cwd = fs::current_path().string();
    EXPECT_EQ(RelativePath("Maps/Box.t3d", cwd + "/"), "Maps/Box.t3d");
#endif
}

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"b.utx", "A.UTX", "c.u", "a2.utx", "_x.utx", "Notes.txt", "z.utx.bak"})
            Touch(Dir.Path() / name);
        fs::create_directory(Dir.Path() / "folder.utx");
    }
    std::vector<std::string> Names(const TFileNames& Files) {
        std::vector<std::string> out;
        for (const auto& f : Files) {
            EXPECT_EQ(f.parent_path(), Dir.Path());
            out.push_back(f.filename().string());
        }
        return out;
    }
    testkit::TempDir Dir;
};

TEST_F(FindFilesTest, MaskWithoutCaseInNameOrder) {
    TFileNames files;
    FindFiles(Dir.Path(), "*.utx", files);
    // As Windows lists them: by the upper-case names, so "." before "2" and "_" after letters.
    EXPECT_EQ(Names(files), (std::vector<std::string>{"A.UTX", "a2.utx", "b.utx", "_x.utx"}));
}

TEST_F(FindFilesTest, AppendsToWhatIsThere) {
    TFileNames files;
    FindFiles(Dir.Path(), "?.U", files);
    FindFiles(Dir.Path(), "*.TXT", files);
    FindFiles(Dir.Path() / "missing", "*", files);
    EXPECT_EQ(Names(files), (std::vector<std::string>{"c.u", "Notes.txt"}));
}

TEST_F(FindFilesTest, RelativeFolderIsMadeAbsolute) {
    const auto old = fs::current_path();
    fs::current_path(Dir.Path());
    TFileNames files;
    FindFiles(".", "*.u", files);
    fs::current_path(old);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].is_absolute());
}

TEST(FindEntryIgnoringCase, ExactSpellingFirstThenAnyCaseThatIsAccepted) {
    testkit::TempDir dir;
    Touch(dir.Path() / "Engine.u");
#ifdef _WIN32
    // One name whatever the case: the answer is spelled as on disk.
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "engine.u"), dir.Path() / "Engine.u");
#else
    Touch(dir.Path() / "engine.u");
#endif
    fs::create_directory(dir.Path() / "CORE.U");
    Touch(dir.Path() / "core.u2");
    const auto isFile = [](const fs::path& Entry) {
        std::error_code ec;
        return fs::is_regular_file(Entry, ec);
    };
#ifndef _WIN32
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "engine.u"), dir.Path() / "engine.u");
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "Engine.u"), dir.Path() / "Engine.u");
#endif
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "core.u"), dir.Path() / "CORE.U");
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "core.u", isFile), std::nullopt);
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path(), "CORE.U2", isFile), dir.Path() / "core.u2");
    EXPECT_EQ(FindEntryIgnoringCase(dir.Path() / "missing", "x"), std::nullopt);
}

TEST(ResolveGamePath, ComponentsWithoutRegardToCase) {
    testkit::TempDir game;
    fs::create_directories(game.Path() / "Textures");
    Touch(game.Path() / "Textures" / "Ancient.utx", "x");
    fs::create_directories(game.Path() / "system");
    EXPECT_EQ(ResolveGamePath(game.Path(), "textures\\ANCIENT.UTX"),
              game.Path() / "Textures" / "Ancient.utx");
    EXPECT_EQ(ResolveGamePath(game.Path() / "system", "../TEXTURES/"),
              game.Path() / "system" / ".." / "Textures");
    // A component that does not exist keeps its spelling.
    EXPECT_EQ(ResolveGamePath(game.Path(), "Music\\Song.umx"), game.Path() / "Music" / "Song.umx");
    EXPECT_EQ(ResolveGamePath(game.Path(), "/tmp"), fs::path("/tmp"));
}

TEST(ResolveGamePath, PackageClassesFolderSpelledAsOnDisk) {
    testkit::TempDir game;
    fs::create_directories(game.Path() / "MyDecos" / "classes");
    EXPECT_EQ(PackageClassesFolder(game.Path(), "mydecos"), game.Path() / "MyDecos" / "classes");
    // Not there yet: as the compiler will look for it.
    EXPECT_EQ(PackageClassesFolder(game.Path(), "Other"), game.Path() / "Other" / "Classes");
}

TEST(MatchesMask, Wildcards) {
    const struct {
        const char* Name;
        const char* Mask;
        bool Match;
    } cases[] = {
        {"Box.t3d", "*", true},        {"Box.t3d", "*.T3D", true},
        {"Box.t3d", "B?x.*", true},    {"Box.t3d", "*.t3", false},
        {"Box", "Box*", true},         {"Box", "?Box", false},
        {"a.b.c", "*.c", true},        {"", "*", true},
        {"aaaa", "*a*a*a*a*a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " ~ " + c.Mask);
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Match);
    }
}

TEST(TempFiles, UniqueEmptyFiles) {
    const auto dir = GetTempDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), fs::path::preferred_separator);
    const auto a = GetTempFile("Polyforge"), b = GetTempFile("Polyforge");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const auto& name : {a, b}) {
        const auto file = fs::path(name);
        EXPECT_EQ(file.parent_path() / "", fs::path(dir));
        EXPECT_EQ(file.filename().string().substr(0, 3), "Pol");
        EXPECT_EQ(file.extension(), ".tmp");
        EXPECT_EQ(fs::file_size(file), 0u);
        fs::remove(file);
    }
}

TEST(WriteLog, FirstLineOfARunStartsTheLogAnew) {
    auto log = ExecutablePath();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(fs::is_regular_file(log));
    log.replace_extension(".log");
    Touch(log, "[old] line of an earlier run\r\n");
    WriteLog("first");
    WriteLog("second");
    const auto text = Read(log);
    EXPECT_EQ(text.find("old"), std::string::npos);
    const auto first = text.find("] first\r\n"), second = text.find("] second\r\n");
    EXPECT_EQ(text.front(), '[');
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    fs::remove(log);
}

TEST(WriteLog, GoesWhereItIsSentAndSaysWhere) {
    EXPECT_EQ(LogFile(), fs::path(ExecutablePath()).replace_extension(".log"));
    testkit::TempDir dir;
    const auto chosen = dir.Path() / "state" / "Polyforge" / "tool.log";
    SetLogFile(chosen);
    EXPECT_EQ(LogFile(), chosen);
    WriteLog("here");
    SetLogFile({});
    EXPECT_NE(Read(chosen).find("] here\r\n"), std::string::npos);
    EXPECT_EQ(LogFile(), fs::path(ExecutablePath()).replace_extension(".log"));
}

TEST(AtomicFile, ReplacesOnlyWhenComplete) {
    testkit::TempDir dir;
    const auto file = dir.Path() / "Box_d.3d";
    WriteFileAtomic(file, "old");
    {
        TAtomicFile unfinished(file);
        unfinished.Write("half of the new");
        EXPECT_TRUE(fs::exists(unfinished.TempName()));
        EXPECT_EQ(unfinished.TempName().parent_path(), dir.Path());
    } // no Commit: the older file stays, the temporary one goes
    EXPECT_EQ(Read(file), "old\n");
    WriteFileAtomic(file, "new");
    EXPECT_EQ(Read(file), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailuresAreInputOutputErrorsNamingTheFile) {
    testkit::TempDir dir;
    const auto missing = dir.Path() / "missing" / "Box.uc";
    try {
        WriteFileAtomic(missing, "x");
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    const auto folder = dir.Path() / "Box.uc";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(WriteFileAtomic(folder, "x"), EInOutError);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, WritesThroughLinksAndNeverReplacesWhatIsNotAFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symbolic links and named pipes, which Windows does not give every user";
#else
    testkit::TempDir dir;
    const auto real = dir.Path() / "real" / "Box.uc";
    fs::create_directories(real.parent_path());
    WriteFileAtomic(real, "old");
    const auto link = dir.Path() / "Box.uc";
    fs::create_symlink(fs::path("real") / "Box.uc", link);
    const auto dangling = dir.Path() / "New.uc";
    fs::create_symlink(dir.Path() / "real" / "New.uc", dangling);
    for (const auto& name : {link, dangling}) {
        SCOPED_TRACE(name.string());
        WriteFileAtomic(name, "new");
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(Read(name), "new\n");
    }
    EXPECT_EQ(Read(real), "new\n");

    const auto fifo = dir.Path() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto linkToFifo = dir.Path() / "link.png";
    fs::create_symlink(fifo, linkToFifo);
    const auto folder = dir.Path() / "folder.png";
    fs::create_directory(folder);
    for (const auto& name : {fifo, linkToFifo, folder}) {
        SCOPED_TRACE(name.string());
        try {
            WriteFileAtomic(name, "x");
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), "Cannot write file " + name.string() +
                                    ": it exists and is not a regular file");
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 6);
#endif
}

// What a signal handler calls: every unfinished temporary goes, a committed file stays.
TEST(AtomicFile, TemporariesCanBeRemovedOnASignal) {
    testkit::TempDir dir;
    WriteFileAtomic(dir.Path() / "done", "kept");
    TAtomicFile first(dir.Path() / "a"), second(dir.Path() / "b");
    first.Write("half");
    ASSERT_TRUE(fs::exists(first.TempName()));
    RemoveTemporaryFiles();
#ifdef _WIN32
    GTEST_SKIP() << "a file still open goes only when its handle closes, as at the program's "
                    "end; wine does not show the pending removal";
#else
    EXPECT_FALSE(fs::exists(first.TempName()));
    EXPECT_FALSE(fs::exists(second.TempName()));
#endif
    EXPECT_EQ(Read(dir.Path() / "done"), "kept\n");
}

// A file without write permission is left alone, with a message naming it, before any file of
// a set is replaced; a file that is replaced keeps its permissions. The superuser, whom the
// system lets write anything, is refused a read-only file all the same.
TEST(AtomicFile, ReadOnlyFilesAreRefusedAndPermissionsKept) {
#ifdef _WIN32
    GTEST_SKIP()
        << "needs symbolic links and POSIX permission bits, which Windows does not give every user";
#else
    testkit::TempDir dir;
    const auto locked = dir.Path() / "Crate.uc";
    const auto link = dir.Path() / "Link.uc";
    WriteFileAtomic(locked, "mine");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(locked, link);
    const auto fresh = dir.Path() / "Crate_d.3d";
    for (const auto& name : {locked, link}) {
        SCOPED_TRACE(name.string());
        try {
            WriteFilesAtomic({{fresh, "new"}, {name, "new"}});
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), "Cannot replace file " + name.string() + ": it is read-only");
        }
        EXPECT_EQ(Read(locked), "mine\n");
        EXPECT_FALSE(fs::exists(fresh));
    }
    EXPECT_EQ(fs::status(locked).permissions(), fs::perms(0444));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

    for (const fs::perms mode :
         {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0200)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto file = dir.Path() / "Kept.uc";
        WriteFileAtomic(file, "old");
        fs::permissions(file, mode);
        WriteFileAtomic(file, "new");
        EXPECT_EQ(fs::status(file).permissions(), mode);
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(Read(file), "new\n");
        fs::remove(file);
    }
#endif
}

// A file of another user that only its owner may write: the folder's permission would let the
// rename replace it, the file's own does not. Run as a plain user in a child of the superuser.
TEST(AtomicFile, AnotherUsersFileIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "acts as another user through fork and setuid, which Windows lacks";
#else
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make another user's file";
    testkit::TempDir dir;
    const auto folder = dir.Path() / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    const auto file = folder / "Crate.uc";
    WriteFileAtomic(file, "root's");
    fs::permissions(file, fs::perms(0644));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 3;
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            try {
                WriteFileAtomic(file, "nobody's");
                status = 1;
            } catch (const EInOutError& e) {
                status = e.what() == "Cannot replace file " + file.string() +
                                         ": you may not write it (Permission denied)"
                             ? 0
                             : 2;
            }
        }
        _exit(status);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << "1: replaced, 2: another message, 3: no plain user";
    EXPECT_EQ(Read(file), "root's\n");
#endif
}

TEST(AtomicFile, SeveralFilesAllOrNone) {
    testkit::TempDir dir;
    const auto a = dir.Path() / "a", b = dir.Path() / "b", c = dir.Path() / "c";
    WriteFilesAtomic({{a, "a1"}, {b, "b1"}, {c, "c1"}});
    EXPECT_EQ(Read(a) + Read(b) + Read(c), "a1\nb1\nc1\n");
    fs::remove(c);
    fs::create_directory(c);
    EXPECT_THROW(WriteFilesAtomic({{a, "a2"}, {b, "b2"}, {c, "c2"}}), EInOutError);
    EXPECT_EQ(Read(a) + Read(b), "a1\nb1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

} // namespace
} // namespace polyforge
