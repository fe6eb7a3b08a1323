// What every command shares: options in GNU style, names that keep to their line, output
// errors, Ctrl+C and progress on a terminal. Run as the executable.

#include "cli/RunCli.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

class Conventions : public ::testing::Test {
protected:
    TCliRun Run(const std::string& Command, const std::vector<std::string>& Args) {
        return RunCli(Command, Args, Dir.Path());
    }
    static std::string Sample() {
        return (SourceDir() / "examples" / "sample" / "Crate.t3d").string();
    }
    TempDir Dir;
};

// Each option of a command's list appears in its usage lines; --help and --version on each.
TEST_F(Conventions, EveryCommandShowsItsOptionsAndVersion) {
    const std::string version = "polyforge-cli " + std::string(POLYFORGE_VERSION) + "\n";
    for (const char* command : {"convert", "textures", "package", "mesh", "preview"}) {
        SCOPED_TRACE(command);
        const TCliRun help = Run(command, {"--help"});
        ASSERT_EQ(help.Status, 0);
        const std::string usage = help.Out.substr(0, help.Out.find("\n\n"));
        std::size_t at = 0;
        int listed = 0;
        while ((at = help.Out.find("\n  -", at)) != std::string::npos) {
            at += 3;
            // "--game DIR" or "-o, --output FILE": the usage may show either name.
            const std::string entry = help.Out.substr(at, help.Out.find('\n', at) - at);
            const std::string first = entry.substr(0, entry.find_first_of(" ,="));
            std::string second;
            if (entry.compare(first.size(), 2, ", ") == 0)
                second =
                    entry.substr(first.size() + 2,
                                 entry.find_first_of(" =", first.size() + 2) - first.size() - 2);
            EXPECT_TRUE(usage.find(first) != std::string::npos ||
                        (!second.empty() && usage.find(second) != std::string::npos))
                << entry << " missing in\n"
                << usage;
            ++listed;
        }
        EXPECT_GT(listed, 2);
        for (const char* asked : {"-V", "--version"}) {
            const TCliRun r = Run(command, {asked});
            EXPECT_EQ(r.Status, 0);
            EXPECT_EQ(r.Out, version);
        }
    }
    EXPECT_EQ(Run("-V", {}).Out, version);
    const std::string convertHelp = Run("convert", {"--help"}).Out;
    EXPECT_NE(convertHelp.find("the collision cylinder's size stays"), std::string::npos);
}

// A usage error is the message and one line that points to the command's help, on standard
// error, with status 2 and nothing on standard output: the whole help would bury the message.
TEST_F(Conventions, UsageErrorsPointToTheHelp) {
    const struct {
        std::vector<std::string> Args;
        std::string Message;
        std::string Help; // the command the hint names
    } cases[] = {
        {{"convert", Sample(), "--colour"},
         "polyforge-cli convert: unknown option '--colour'",
         "convert"},
        {{"convert", Sample(), "--out"},
         "polyforge-cli convert: option '--out' needs a value",
         "convert"},
        {{"textures", "--bogus"}, "polyforge-cli textures: unknown option '--bogus'", "textures"},
        {{"package", "info"}, "polyforge-cli package: no package file given", "package"},
        {{"package", "textures", "x.utx", "--mip"},
         "polyforge-cli package textures: option '--mip' needs a value",
         "package textures"},
        {{"mesh", "-x"}, "polyforge-cli mesh: unknown option '-x'", "mesh"},
        {{"preview", "--mesh", "Crate_d.3d", "-o", "x.png", "--size", "9000x10"},
         "polyforge-cli preview: --size 9000x10 is too large: at most 8192 pixels a side",
         "preview"},
        {{"nosuch"}, "polyforge-cli: unknown command 'nosuch'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const TCliRun r =
            Run(c.Args[0], std::vector<std::string>(c.Args.begin() + 1, c.Args.end()));
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        const std::string hint = "Try 'polyforge-cli " + (c.Help.empty() ? "" : c.Help + " ") +
                                 "--help' for more information.\n";
        EXPECT_EQ(r.Err, c.Message + "\n" + hint);
    }
}

TEST_F(Conventions, DoubleDashEndsTheOptions) {
    const fs::path dashed = Dir.Path() / "-Crate.t3d";
    fs::copy_file(Sample(), dashed);
    const fs::path before = fs::current_path();
    fs::current_path(Dir.Path());
    const TCliRun r = Run("convert", {"--out", (Dir.Path() / "Out").string(), "--", "-Crate.t3d"});
    fs::current_path(before);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Dir.Path() / "Out" / "Classes" / "Crate.uc"));
}

TEST_F(Conventions, ImagesAreWrittenOnlyUnderAPngName) {
    for (const char* name : {"a.bmp", "a", "a.png.tmp"}) {
        SCOPED_TRACE(name);
        const TCliRun r = Run("package", {"texture", "x.utx", "Tex", "-o", name});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')),
                  "polyforge-cli package: -o takes a file name ending in .png, not '" +
                      std::string(name) + "'");
    }
}

// A pipe or a device under the image's name is never replaced; a link is written through.
TEST_F(Conventions, ImagesNeverReplaceWhatIsNotAFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs named pipes and symbolic links, which Windows does not give every user";
#else
    PackageWriter writer;
    TTextureRecipe recipe;
    recipe.Width = recipe.Height = 16;
    recipe.Palette = AddPalette(writer, "TilePal", ProceduralPalette(1));
    AddTexture(writer, "Tile", recipe);
    const fs::path file = Dir.Path() / "Tiles.utx";
    writer.Write(file);
    const fs::path fifo = Dir.Path() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TCliRun r = Run("package", {"texture", file.string(), "Tile", "-o", fifo.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "polyforge-cli package: Cannot write file " + fifo.string() +
                         ": it exists and is not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(fifo));

    const fs::path real = Dir.Path() / "real.png", link = Dir.Path() / "link.png";
    fs::create_symlink(real, link);
    r = Run("package", {"texture", file.string(), "Tile", "-o", link.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real).substr(1, 3), "PNG");
#endif
}

// Names with control bytes are escaped, so that every row stays one line.
TEST_F(Conventions, NamesWithControlBytesStayOnTheirLine) {
    PackageWriter writer;
    writer.AddExport("", "Odd\nName\tA\\B\x01\r", 0, TObjectData{EmptyPropertyList(writer), {}});
    const fs::path file = Dir.Path() / "Odd.u";
    writer.Write(file);
    const std::string escaped = "Odd\\nName\\tA\\\\B\\x01\\r";
    TCliRun r = Run("package", {"exports", file.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
    EXPECT_NE(r.Out.find("\t" + escaped + "\t"), std::string::npos) << r.Out;
    r = Run("package", {"names", file.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TCliRun info = Run("package", {"info", file.string()});
    const auto at = info.Out.find("names\t") + 6;
    EXPECT_EQ(std::to_string(std::count(r.Out.begin(), r.Out.end(), '\n')),
              info.Out.substr(at, info.Out.find('\n', at) - at));
    EXPECT_NE(r.Out.find("\t" + escaped + "\t"), std::string::npos) << r.Out;
}

TEST_F(Conventions, AFailedWriteToStandardOutputIsAnError) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const TCliRun r = RunCli("package", {"--help"}, Dir.Path(), "/dev/full");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "polyforge-cli package: cannot write to standard output: No space left on "
                     "device\n");
    const TCliRun c = RunCli("convert", {Sample(), "--out", (Dir.Path() / "Out").string()},
                             Dir.Path(), "/dev/full");
    EXPECT_EQ(c.Status, 1);
    EXPECT_NE(c.Err.find("polyforge-cli convert: cannot write to standard output"),
              std::string::npos)
        << c.Err;
}

#ifndef _WIN32
// Whether process Pid holds File open.
bool HoldsOpen(pid_t Pid, const fs::path& File) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", error))
        if (fs::read_symlink(entry.path(), error) == File)
            return true;
    return false;
}
#endif

// Ctrl+C while the prefab is being read (here: 16 GiB of blank lines, sparse on disk) exits 130.
TEST_F(Conventions, InterruptExitsWith130) {
#ifdef _WIN32
    GTEST_SKIP() << "sends SIGINT to another process, which Windows cannot";
#else
    if (!fs::exists("/proc/self/fd"))
        GTEST_SKIP() << "no /proc";
    const fs::path blank = Dir.Path() / "Blank.t3d";
    {
        const int out = open(blank.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        constexpr off_t KStep = 256 * 1024;
        for (off_t at = KStep; at <= (off_t{16} << 30); at += KStep)
            ASSERT_EQ(pwrite(out, "\n", 1, at - 1), 1);
        close(out);
    }
    TCliChild child({"convert", blank.string(), "--out", (Dir.Path() / "Out").string()});
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return HoldsOpen(child.Pid(), blank); }));
    kill(child.Pid(), SIGINT);
    EXPECT_EQ(child.Wait(), 130);
    EXPECT_FALSE(fs::exists(Dir.Path() / "Out"));
#endif
}

// What is not a regular file is refused before it is read: a FIFO without a writer and an
// endless device, as prefab, mesh file and package alike.
TEST_F(Conventions, OnlyRegularFilesAreRead) {
#ifdef _WIN32
    GTEST_SKIP() << "needs named pipes and symbolic links, which Windows does not give every user";
#else
    const fs::path fifo = Dir.Path() / "Endless_d.3d";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((Dir.Path() / "Endless_a.3d").c_str(), 0600), 0);
    const fs::path link = Dir.Path() / "Zero.t3d";
    fs::create_symlink("/dev/zero", link);
    const struct {
        std::string Command;
        std::vector<std::string> Args;
        std::string File;
    } cases[] = {
        {"convert", {fifo.string(), "--out", (Dir.Path() / "Out").string()}, fifo.string()},
        {"convert", {link.string(), "--out", (Dir.Path() / "Out").string()}, link.string()},
        {"mesh", {"info", fifo.string()}, fifo.string()},
        {"package", {"exports", fifo.string()}, fifo.string()},
        {"package", {"names", link.string()}, link.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command + " " + c.File);
        const TCliRun r = Run(c.Command, c.Args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("Cannot open file \"" + c.File + "\": it is not a regular file"),
                  std::string::npos)
            << r.Err;
    }
    EXPECT_FALSE(fs::exists(Dir.Path() / "Out"));
#endif
}

// Progress goes to standard error only when it is a terminal.
TEST_F(Conventions, TexturesShowProgressOnATerminal) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a pseudo-terminal, which Windows lacks";
#else
    const fs::path game = Dir.Path() / "Game";
    PackageWriter core;
    core.AddExport("", "Object", 0, TObjectData{});
    fs::create_directories(game / "System");
    core.Write(game / "System" / "Core.u");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::string seen;
    {
        TCliChild child({"textures", Sample(), "--game", game.string()}, slave);
        close(slave);
        char chunk[256];
        for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;)
            seen.append(chunk, static_cast<std::size_t>(n));
        EXPECT_EQ(child.Wait(), 1);
    }
    close(master);
    EXPECT_NE(seen.find("Searching packages: 1/1"), std::string::npos) << seen;
    const TCliRun piped = Run("textures", {Sample(), "--game", game.string()});
    EXPECT_EQ(piped.Err.find("Searching"), std::string::npos) << piped.Err;
#endif
}

} // namespace
} // namespace polyforge
