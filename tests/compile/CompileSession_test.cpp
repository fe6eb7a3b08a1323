#include "compile/CompileSession.h"
#include "support/SysTools.h"
#include "TestEvents.h"
#include "testkit/TestData.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testing::WaitUntil;

const std::vector<std::string> KDefaultPaths{"..\\System\\*.u", "..\\Maps\\*.unr",
                                             "..\\Textures\\*.utx", "..\\Sounds\\*.uax",
                                             "..\\Music\\*.umx"};
const std::string KGeneric = "\r\n\r\nCheck " + LogFile().string() + " for details.";
// What a compiler's end by a signal adds to the message; Windows ends programs without a
// signal to name.
#ifdef _WIN32
constexpr bool KSignalsNamed = false;
constexpr const char* KSignalEnd = "";
#else
constexpr bool KSignalsNamed = true;
constexpr const char* KSignalEnd = " (ended by signal SIGKILL)";
#endif
constexpr const char* KSkip = "\r\n\r\nDo you want to skip this class and recompile the package?";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Empty Value removes the variable.
void SetEnvironment(const char* Name, const std::string& Value) {
#ifdef _WIN32
    _putenv_s(Name, Value.c_str());
#else
    if (Value.empty())
        unsetenv(Name);
    else
        setenv(Name, Value.c_str(), 1);
#endif
}

bool IsPackageFile(const fs::path& file) {
    const std::string bytes = ReadAll(file);
    return bytes.size() > 4 && bytes.compare(0, 4, "\xC1\x83\x2A\x9E") == 0;
}

// A game folder whose System folder holds the stand-in compiler; the folder name has a blank
// and parentheses, as users' folders do.
class CompileSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game = Temp.Path() / "UT (Old)";
        System = Game / "System";
        Classes = Game / "MyDecos" / "Classes";
        fs::create_directories(System);
        fs::create_directories(Classes);
#ifdef _WIN32
        // The game's own name; a copy, as links need rights on Windows.
        const fs::path compiler = System / "ucc.exe";
        fs::copy_file(POLYFORGE_FAKEUCC, compiler);
#else
        const fs::path compiler = System / "ucc-bin";
        fs::create_symlink(POLYFORGE_FAKEUCC, compiler);
#endif
        Session.UnrealDirectory = Game;
        Session.PackagePaths = KDefaultPaths;
        Session.PackageName = "MyDecos";
        Session.EditPackages = {"Core", "Engine"};
        Session.Compiler = FindCompiler(Game, compiler.string(), {});
        Session.OnError = [this](const std::string& text) { Errors.push_back(text); };
        Session.OnAskSkipClass = [this](const std::string& text) {
            Questions.push_back(text);
            if (Answers.empty())
                return false;
            const bool answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        Session.OnProgress = [this](int position, int maximum) {
            Positions.push_back(position);
            Maximum = maximum;
        };
        Session.OnFinished = [this](int) { ++Finished; };
    }

    void WriteClass(const std::string& name, const std::string& body) {
        WriteAll(Classes / (name + ".uc"), "class " + name + " extends Decoration;\r\n" + body);
    }

    testkit::TempDir Temp;
    fs::path Game, System, Classes;
    TCompileSession Session;
    std::vector<std::string> Errors, Questions;
    std::deque<bool> Answers;
    std::vector<int> Positions;
    int Maximum = -1;
    int Finished = 0;
};

struct TScenario {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Classes;
    std::vector<bool> Answers;
    int Result;
    bool Package; // a package file is there afterwards
    std::vector<std::string> Questions;
    std::vector<std::string> Errors; // an error must contain its text
};

void PrintTo(const TScenario& scenario, std::ostream* out) {
    *out << scenario.Name;
}

class CompileScenario : public CompileSessionTest,
                        public ::testing::WithParamInterface<TScenario> {};

TEST_P(CompileScenario, Outcome) {
    const auto& s = GetParam();
    if (!KSignalsNamed && std::string(s.Name) == "KilledWithoutAWord")
        GTEST_SKIP() << "Windows ends programs without a signal to name";
    for (const auto& [name, body] : s.Classes)
        WriteClass(name, body);
    Answers.assign(s.Answers.begin(), s.Answers.end());
    EXPECT_EQ(Session.Compile(), s.Result);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(Questions, s.Questions);
    ASSERT_EQ(Errors.size(), s.Errors.size()) << (Errors.empty() ? "" : Errors.front());
    for (std::size_t i = 0; i < Errors.size(); ++i)
        EXPECT_NE(Errors[i].find(s.Errors[i]), std::string::npos) << Errors[i];
    EXPECT_EQ(IsPackageFile(System / "MyDecos.u"), s.Package);
    if (s.Result == mrOk) {
        EXPECT_EQ(Session.BuiltPackageFile, System / "MyDecos.u");
    }
    EXPECT_FALSE(fs::exists(Session.MakeIniFile));
    EXPECT_FALSE(Session.IsActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileScenario,
    ::testing::Values(
        TScenario{"Success", {{"Crate", ""}}, {}, mrOk, true, {}, {}},
        TScenario{"ClassErrorAnsweredNo",
                  {{"Crate", "// fakeucc: error 12 Bad or missing expression in '='\r\n"}},
                  {false},
                  mrAbort,
                  false,
                  {std::string("Error compiling class Crate: Bad or missing expression in '=' in "
                               "line 12.") +
                   KSkip},
                  {"Compiler error in class Crate ("}},
        TScenario{"TwoErrorsOfferTheLast",
                  {{"Crate", "// fakeucc: error 3 First problem\r\n"
                             "// fakeucc: error 9 Second problem\r\n"}},
                  {false},
                  mrAbort,
                  false,
                  {std::string("Error compiling class Crate: Second problem in line 9.") + KSkip},
                  {".uc, line 9): Second problem"}},
        TScenario{"YesThenAnErrorInAnotherClass",
                  {{"Alpha", "// fakeucc: error 2 Broken alpha\r\n"},
                   {"Beta", "// fakeucc: error 5 Broken beta\r\n"}},
                  {true, false},
                  mrAbort,
                  false,
                  {std::string("Error compiling class Alpha: Broken alpha in line 2.") + KSkip,
                   std::string("Error compiling class Beta: Broken beta in line 5.") + KSkip},
                  {"Compiler error in class Beta ("}},
        TScenario{"YesThenSuccess",
                  {{"Alpha", "// fakeucc: error 2 Broken alpha\r\n"}, {"Beta", ""}},
                  {true},
                  mrOk,
                  true,
                  {std::string("Error compiling class Alpha: Broken alpha in line 2.") + KSkip},
                  {}},
        // The 469 compiler prints the file name alone; others a path relative to System.
        TScenario{"FileNameAloneIsFoundInClasses",
                  {{"Alpha", "// fakeucc: error-name 4 Bad\r\n"}, {"Beta", ""}},
                  {true},
                  mrOk,
                  true,
                  {std::string("Error compiling class Alpha: Bad in line 4.") + KSkip},
                  {}},
        TScenario{"PathRelativeToSystem",
                  {{"Alpha", "// fakeucc: error-relative 4 Bad\r\n"}, {"Beta", ""}},
                  {true},
                  mrOk,
                  true,
                  {std::string("Error compiling class Alpha: Bad in line 4.") + KSkip},
                  {}},
        TScenario{
            "FatalErrorWithoutMarker",
            {{"Crate", "// fakeucc: fatal Superclass NoSuchParent of class Crate not found\r\n"}},
            {},
            mrAbort,
            false,
            {},
            {std::string("Compiler error: Superclass NoSuchParent of class Crate not found") +
             KGeneric}},
        TScenario{
            "NoClassFiles",
            {},
            {},
            mrAbort,
            false,
            {},
            {std::string("Compiler error: Can't find files matching ..\\MyDecos\\Classes\\*.uc") +
             KGeneric}},
        TScenario{
            "Crash",
            {{"Crate", "// fakeucc: crash\r\n"}},
            {},
            mrAbort,
            false,
            {},
            {std::string("Compiler error: General protection fault!") + KSignalEnd + KGeneric}},
        // A compiler killed without a word says so by the signal's name.
        TScenario{"KilledWithoutAWord",
                  {{"Crate", "// fakeucc: killed\r\n"}},
                  {},
                  mrAbort,
                  false,
                  {},
                  {std::string("Compiler error: ended by signal SIGKILL") + KGeneric}},
        TScenario{"FailedLoadingPackage",
                  {{"Crate", "// fakeucc: failload ..\\Gone\\NoSuchTex.utx\r\n"}},
                  {},
                  mrAbort,
                  false,
                  {},
                  {"The compiler wasn't able to load the following packages:\r\n\r\n"
                   "\tNoSuchTex.utx\r\n\r\nClose all other applications"}},
        // Success is printed, but a mesh import failed: the new package does not stay.
        TScenario{"ExecWarning",
                  {{"Crate", "// fakeucc: execwarning 6 Bad MESH ORIGIN\r\n"}},
                  {},
                  mrAbort,
                  false,
                  {},
                  {"Crate.uc(6) : ExecWarning, Bad MESH ORIGIN"}},
        TScenario{
            "SuccessWithoutPackageFile",
            {{"Crate", "// fakeucc: nopackage\r\n"}},
            {},
            mrAbort,
            false,
            {},
            {"The compiler ended without an error but wrote no package file "
             "'System\\MyDecos.u'.\r\n\r\nIts last output: Success - 0 error(s), 0 warnings"}},
        // What says Success but is no package is no success either.
        TScenario{"SuccessWithSomethingElseThanAPackage",
                  {{"Crate", "// fakeucc: garbage\r\n"}},
                  {},
                  mrAbort,
                  false,
                  {},
                  {"The compiler ended without an error but what it wrote to '"}}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(CompileSessionTest, ProgressFigures) {
    Session.EditPackages = {"Core", "Engine", "UWindow"};
    WriteClass("Alpha", "");
    WriteClass("Beta", "");
    EXPECT_EQ(Session.Compile(), mrOk);
    EXPECT_EQ(Maximum, 9);
    // Three headers (not the one naming MyDecos), two Parsing and two Compiling lines: 7;
    // Success: 8.
    EXPECT_EQ(Positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CompileSessionTest, ConfigurationFileAndCommandLine) {
    WriteClass("Crate", "");
    std::string ini;
    Session.OnOutput = [&](const std::string&) {
        if (ini.empty())
            ini = ReadAll(Session.MakeIniFile);
    };
    EXPECT_EQ(Session.Compile(), mrOk);
    EXPECT_EQ(ini, "[Engine.Engine]\r\nEditorEngine=Editor.EditorEngine\r\n\r\n[Core.System]\r\n"
                   "Paths=../System/*.u\r\nPaths=../Maps/*.unr\r\nPaths=../Textures/*.utx\r\n"
                   "Paths=../Sounds/*.uax\r\nPaths=../Music/*.umx\r\n\r\n[Editor.EditorEngine]\r\n"
                   "EditPackages=Core\r\nEditPackages=Engine\r\nEditPackages=MyDecos\r\n");
    EXPECT_EQ(Session.MakeIniFile.filename().string().substr(0, 3), "PFx");
    EXPECT_NE(Session.Output.find("--------------------MyDecos--------------------\r\n"),
              std::string::npos);
}

// A build reported as failed always brings the old package back, also when the compiler
// wrote a new one that is not accepted; a successful one keeps the old as the backup.
TEST_F(CompileSessionTest, BackupAfterFailureAndAfterSuccess) {
    const struct {
        const char* Name;
        const char* Body;
        int Result;
    } cases[] = {{"class error", "// fakeucc: error 1 Bad\r\n", mrAbort},
                 {"import warning", "// fakeucc: execwarning 6 Bad MESH ORIGIN\r\n", mrAbort},
                 {"failed loading", "// fakeucc: failload ..\\Gone\\NoSuchTex.utx\r\n", mrAbort},
                 {"success", "", mrOk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(System / "MyDecos.u", "old package");
        WriteAll(System / "MyDecos.u.old", "older backup");
        WriteClass("Crate", c.Body);
        Errors.clear();
        // Every box, the question too, comes when the old package is back in its place.
        std::vector<std::string> seen;
        Session.OnError = [&](const std::string&) {
            seen.push_back(ReadAll(System / "MyDecos.u"));
        };
        Session.OnAskSkipClass = [&](const std::string&) {
            seen.push_back(ReadAll(System / "MyDecos.u"));
            return false;
        };
        EXPECT_EQ(Session.Compile(), c.Result);
        EXPECT_EQ(seen, std::vector<std::string>(seen.size(), "old package"));
        EXPECT_EQ(seen.empty(), c.Result == mrOk);
        if (c.Result != mrOk) {
            EXPECT_EQ(ReadAll(System / "MyDecos.u"), "old package");
            EXPECT_FALSE(fs::exists(System / "MyDecos.u.old"));
        } else {
            EXPECT_TRUE(IsPackageFile(System / "MyDecos.u"));
            EXPECT_EQ(ReadAll(System / "MyDecos.u.old"), "old package");
        }
    }
}

// A failed build names the class, the file and the line the compiler gave, and the log holds
// all the compiler printed in that run, after the command that started it.
TEST_F(CompileSessionTest, FailureNamesClassFileAndLineAndTheLogHasTheWholeOutput) {
    WriteClass("Crate", "// fakeucc: error 12 Bad or missing expression in '='\r\n");
    // A log of its own: tests running beside this one start theirs anew.
    const fs::path previous = LogFile();
    const fs::path own = Temp.Path() / "build.log";
    SetLogFile(own);
    EXPECT_EQ(Session.Compile(), mrAbort);
    SetLogFile(previous);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Compiler error in class Crate (" + (Classes / "Crate.uc").string() +
                             ", line 12): Bad or missing expression in '='\r\n\r\nCheck " +
                             own.string() + " for details.");
    const std::string log = ReadAll(own);
    EXPECT_NE(log.find("Compiler run: " + Session.Compiler.Program() + " make ini="),
              std::string::npos)
        << log;
    std::istringstream output(Session.Output);
    std::string line;
    int lines = 0;
    while (std::getline(output, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        ++lines;
        EXPECT_NE(log.find("Compiler: " + line), std::string::npos) << line;
    }
    EXPECT_GT(lines, 5);
    EXPECT_NE(log.find("Exiting due to error"), std::string::npos);
}

TEST_F(CompileSessionTest, YesRenamesTheClassOverAnOlderSkippedOne) {
    WriteClass("Alpha", "// fakeucc: error 2 Broken\r\n");
    WriteClass("Beta", "");
    WriteAll(Classes / "Alpha.uc.error", "older");
    Answers = {true};
    EXPECT_EQ(Session.Compile(), mrOk);
    EXPECT_FALSE(fs::exists(Classes / "Alpha.uc"));
    EXPECT_NE(ReadAll(Classes / "Alpha.uc.error").find("Broken"), std::string::npos);
}

TEST_F(CompileSessionTest, CancelWhileRunning) {
#ifdef _WIN32
    GTEST_SKIP()
        << "stopping a console compiler needs a stop path of the process layer for Windows; "
           "QProcess::terminate only asks windows to close there";
#endif
    WriteClass("Crate", "// fakeucc: hang\r\n");
    Session.OnOutput = [&](const std::string&) {
        if (Session.Output.find("Parsing Crate") != std::string::npos)
            Session.Cancel();
    };
    EXPECT_EQ(Session.Compile(), mrAbort);
    EXPECT_TRUE(Session.Cancelled);
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(fs::exists(Session.MakeIniFile));
}

TEST_F(CompileSessionTest, EventLoopOfTheCaller) {
    WriteClass("Crate", "");
    int result = 0;
    Session.OnFinished = [&](int r) { result = r; };
    Session.Start();
    EXPECT_TRUE(Session.IsActive());
    ASSERT_TRUE(WaitUntil([&] { return result != 0; }));
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(Session.IsActive());
}

// The compiler cuts its "ini=" value at a blank: the configuration goes where no blank is.
TEST_F(CompileSessionTest, BlankInTheTemporaryFolder) {
    const fs::path blank = Temp.Path() / "tmp dir";
    fs::create_directories(blank);
#ifdef _WIN32
    const char* kTempVariable = "TMP";
#else
    const char* kTempVariable = "TMPDIR";
#endif
    const char* previous = std::getenv(kTempVariable);
    const std::string saved = previous ? previous : "";
    SetEnvironment(kTempVariable, blank.string());
    WriteClass("Crate", "");
    fs::path iniFolder;
    Session.OnOutput = [&](const std::string&) { iniFolder = Session.MakeIniFile.parent_path(); };
    const int result = Session.Compile();
    SetEnvironment(kTempVariable, previous ? saved : "");
    EXPECT_EQ(result, mrOk) << (Errors.empty() ? "" : Errors.front());
#ifdef _WIN32
    // The folder's short name has no blank; without short names it is System, as elsewhere.
    EXPECT_EQ(iniFolder.string().find(' '), std::string::npos) << iniFolder;
#else
    EXPECT_EQ(iniFolder, System);
#endif
    EXPECT_FALSE(fs::exists(Session.MakeIniFile));
}

TEST_F(CompileSessionTest, CompilerThatCannotStart) {
    WriteAll(System / "MyDecos.u", "old package");
    WriteAll(System / "not-a-program", "text");
    fs::permissions(System / "not-a-program", fs::perms::owner_read | fs::perms::owner_write);
    Session.Compiler = FindCompiler(Game, (System / "not-a-program").string(), {});
    WriteClass("Crate", "");
    EXPECT_EQ(Session.Compile(), mrAbort);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Unable to start the compiler '" + (System / "not-a-program").string() +
                             "': Unable to create process");
    EXPECT_FALSE(fs::exists(Session.MakeIniFile));
    EXPECT_EQ(ReadAll(System / "MyDecos.u"), "old package");
}

// ProcessOutput alone, without a compiler.
class ProcessOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Session.PackageName = "MyDecos";
        Session.ProgressMaximum = 20;
    }
    TCompileSession Session;
};

TEST_F(ProcessOutputTest, ProgressRules) {
    const struct {
        const char* Line;
        int Position;
    } cases[] = {{"--------------------MyDecos--------------------", 0},
                 {"--------------------mydecos--------------------", 1},
                 {"--------------------Core--------------------", 1},
                 {"Parsing Crate", 1},
                 {"PARSING crate", 1},
                 {"compiling Crate", 1},
                 {"Analyzing...", 0},
                 {"Success - 0 error(s), 0 warnings", 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        Session.ProgressPosition = 0;
        Session.ProcessOutput(std::string(c.Line) + "\r\n");
        EXPECT_EQ(Session.ProgressPosition, c.Position);
    }
}

TEST_F(ProcessOutputTest, ErrorLines) {
    const struct {
        const char* Line;
        const char* File;
        const char* LineNumber;
        const char* Message;
    } cases[] = {
        {"C:\\Games\\UT\\MyDecos\\Classes\\Crate.uc(12) : Error, Bad expression",
         "C:\\Games\\UT\\MyDecos\\Classes\\Crate.uc", "12", "Bad expression"},
        {"C:\\Games\\UT (GOTY)\\MyDecos\\Classes\\Crate.uc(7) : Error, Missing ')' in (x",
         "C:\\Games\\UT (GOTY)\\MyDecos\\Classes\\Crate.uc", "7", "Missing ')' in (x"},
        {"Crate.uc(3)   : Error, Type mismatch in '='", "Crate.uc", "3", "Type mismatch in '='"},
        {"General protection fault!", "", "", "General protection fault!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TCompileSession session;
        session.PackageName = "MyDecos";
        session.ProcessOutput(std::string(c.Line) + "\r\n");
        EXPECT_EQ(session.ErrorFile, c.File);
        EXPECT_EQ(session.ErrorLine, c.LineNumber);
        EXPECT_EQ(session.ErrorMessage, c.Message);
    }
}

TEST_F(ProcessOutputTest, FailedPackagesAndHistory) {
    Session.ProcessOutput("Failed loading package: Can't find file '..\\Gone\\NoSuchTex.utx'\r\n"
                          "Failed loading package: Can't find file 'UWindow.u'\r\n"
                          "History: UMakeCommandlet::Main\r\n");
    EXPECT_EQ(Session.FailedPackages, "\tNoSuchTex.utx\r\n\tUWindow.u\r\n");
    EXPECT_EQ(Session.History, "UMakeCommandlet::Main");
}

// Pieces that split a line or its CR LF are handled as if the text came whole; so are the
// LF-only lines of the native compilers.
TEST_F(ProcessOutputTest, LinesSplitAcrossChunks) {
    const std::string text =
        "--------------------Core--------------------\r\n"
        "Parsing Crate\r\n"
        "C:\\UT\\MyDecos\\Classes\\Crate.uc(12) : Error, Bad expression\r\n"
        "Critical error while compiling\r\r\n\r\r\nHistory: UMakeCommandlet::Main\r\n\r\n"
        "Exiting due to error\r\n";
    std::string lfOnly;
    for (char c : text)
        if (c != '\r')
            lfOnly += c;
    for (const std::string& variant : {text, lfOnly}) {
        for (std::size_t size : {1u, 2u, 3u, 7u, 1000u}) {
            SCOPED_TRACE(size);
            TCompileSession session;
            session.PackageName = "MyDecos";
            session.ProgressMaximum = 20;
            for (std::size_t at = 0; at < variant.size(); at += size)
                session.ProcessOutput(variant.substr(at, size));
            EXPECT_EQ(session.ProgressPosition, 2);
            EXPECT_EQ(session.ErrorFile, "C:\\UT\\MyDecos\\Classes\\Crate.uc");
            EXPECT_EQ(session.ErrorLine, "12");
            EXPECT_EQ(session.ErrorMessage, "Bad expression");
            EXPECT_EQ(session.History, "UMakeCommandlet::Main");
            EXPECT_EQ(session.Output, variant);
            EXPECT_TRUE(session.LineBuffer.empty());
        }
    }
    TCompileSession session;
    session.ProcessOutput("Parsing Cra");
    EXPECT_EQ(session.LineBuffer, "Parsing Cra");
}

// A compiler that prints without end fills neither the memory nor the line buffer: the tail
// stays for messages, a line too long to be a message is passed over, the next is read.
TEST_F(ProcessOutputTest, EndlessOutputIsCapped) {
    const std::string line = "Parsing " + std::string(100, 'x') + "\r\n";
    std::size_t most = 0;
    for (int i = 0; i < 20000; ++i) {
        Session.ProcessOutput(line);
        most = std::max(most, Session.Output.size());
    }
    for (int i = 0; i < 200; ++i) {
        Session.ProcessOutput(std::string(10000, 'y'));
        most = std::max(most, Session.Output.size() + Session.LineBuffer.size());
    }
    Session.ProcessOutput("Success ends the long line\r\n");
    EXPECT_EQ(Session.ProgressPosition, 20);
    Session.ProcessOutput("Success - 0 error(s), 0 warnings\r\n");
    Session.ProcessOutput("C:\\UT\\Crate.uc(3) : Error, Bad expression\r\n");
    EXPECT_LE(most, 128u * 1024u);
    EXPECT_EQ(Session.ProgressPosition, 19); // Success: one short of the end
    EXPECT_EQ(Session.ErrorMessage, "Bad expression");
    EXPECT_EQ(Session.Output.substr(Session.Output.size() - 3), "n\r\n");
}

// The real compiler's console output, cut into pieces.
using RealProcessOutput = ProcessOutputTest;

TEST_F(RealProcessOutput, Transcripts) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const struct {
        const char* File;
        const char* Package;
        int Position; // with a maximum of 20
        const char* ErrorFile;
        const char* ErrorLine;
        const char* ErrorMessage;
        const char* FailedPackages;
    } cases[] = {
        {"ok.txt", "RcOk", 19, "", "", "", ""},
        {"code_error.txt", "RcCode_error", 4,
         "C:\\UnrealTournament\\RcCode_error\\Classes\\LiandriStep.uc", "12",
         "Bad or missing expression in '='", ""},
        {"two_classes.txt", "RcTwo_classes", 4,
         "C:\\UnrealTournament\\RcTwo_classes\\Classes\\OtherStep.uc", "3", "Missing variable name",
         ""},
        {"bad_parent.txt", "RcBad_parent", 2, "", "", "", ""},
        {"utxgone.txt", "RcUtxgone", 19, "", "", "", "\tNoSuchTex.utx\r\n"},
        {"tmp_blank.txt", "RcTmp_blank", 9, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string transcript =
            ReadAll(testkit::SharedTestData() / "ucc" / "real-469d" / c.File);
        const std::size_t start = transcript.find('\n', transcript.find("# command line:")) + 1;
        std::string console = transcript.substr(start, transcript.find("exit code:") - start);
        // The transcripts show each carriage return as "^M".
        for (std::size_t at; (at = console.find("^M")) != std::string::npos;)
            console.replace(at, 2, "\r");
        for (std::size_t size : {1u, 5u, 4096u}) {
            SCOPED_TRACE(size);
            TCompileSession session;
            session.PackageName = c.Package;
            session.ProgressMaximum = 20;
            for (std::size_t at = 0; at < console.size(); at += size)
                session.ProcessOutput(console.substr(at, size));
            EXPECT_EQ(session.ProgressPosition, c.Position);
            EXPECT_EQ(session.ErrorFile, c.ErrorFile);
            EXPECT_EQ(session.ErrorLine, c.ErrorLine);
            EXPECT_EQ(session.ErrorMessage, c.ErrorMessage);
            EXPECT_EQ(session.FailedPackages, c.FailedPackages);
        }
    }
}

} // namespace
} // namespace polyforge
