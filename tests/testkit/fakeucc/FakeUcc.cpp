// A stand-in for the game's script compiler in its make mode. It prints what the real
// compiler prints (CR LF line ends, fatal errors with CR CR LF) and writes a real package
// file. Comments in the class sources steer it, one per line:
//   // fakeucc: error LINE TEXT            error line with the full path of the class
//   // fakeucc: error-name LINE TEXT       ... with the file name alone
//   // fakeucc: error-relative LINE TEXT   ... with the path relative to System
//   // fakeucc: fatal TEXT                 a fatal error without an error marker
//   // fakeucc: failload FILE              "Failed loading package" and go on
//   // fakeucc: execwarning LINE TEXT      an import warning and go on
//   // fakeucc: hang                       write its pid to fakeucc.pid (in its working
//                                          folder), then wait until stopped
//   // fakeucc: child-at-work              leave a child at work that writes its pid to
//                                          fakeucc-child.pid, and on SIGTERM writes over the
//                                          package after a while before it ends; then hang
//   // fakeucc: crash                      die of a signal after a protection fault
//   // fakeucc: killed                     die of SIGKILL without a word
//   // fakeucc: nopackage                  report success without writing the package
//   // fakeucc: garbage                    report success, but write text as the package
// All error lines of one class are printed, then the run ends, as the real one does.

#include "support/PathText.h"
#include "support/TextCase.h"
#include "testkit/PackageWriter.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using polyforge::LowerCase;
using polyforge::SameText;
using polyforge::StartsWithText;

void Print(const std::string& text, const char* end = "\r\n") {
    std::fputs(text.c_str(), stdout);
    std::fputs(end, stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fatal(const std::string& text) {
    Print(text, "\r\r\n");
    Print("", "\r\r\n");
    Print("History: UMakeCommandlet::Main");
    Print("");
    Print("Exiting due to error");
    std::exit(1);
}

fs::path FindNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(folder / polyforge::PathFromUtf8(name), ec))
        return folder / polyforge::PathFromUtf8(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), name))
            return it->path();
    return folder / polyforge::PathFromUtf8(name);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct TMarker {
    std::string Command;
    std::string Arguments;
};

std::vector<TMarker> ReadMarkers(const fs::path& file) {
    std::vector<TMarker> markers;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find("fakeucc:");
        if (at == std::string::npos)
            continue;
        const std::string rest = Trim(line.substr(at + 8));
        const auto blank = rest.find(' ');
        markers.push_back({rest.substr(0, blank),
                           blank == std::string::npos ? std::string() : Trim(rest.substr(blank))});
    }
    return markers;
}

// "LINE TEXT" into its two parts.
std::pair<std::string, std::string> LineAndText(const std::string& arguments) {
    const auto blank = arguments.find(' ');
    if (blank == std::string::npos)
        return {arguments, std::string()};
    return {arguments.substr(0, blank), Trim(arguments.substr(blank))};
}

std::vector<std::string> ReadEditPackages(const std::string& ini, bool& found) {
    std::ifstream in(ini, std::ios::binary);
    found = static_cast<bool>(in);
    std::vector<std::string> packages;
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line.front() == '[')
            section = LowerCase(line);
        else if (section == "[editor.editorengine]" && StartsWithText(line, "editpackages="))
            packages.push_back(line.substr(13));
    }
    return packages;
}

void WritePackage(const fs::path& file, const std::vector<std::string>& classes) {
    polyforge::testkit::PackageWriter writer;
    for (const auto& name : classes) {
        const int32_t cls =
            writer.AddExport("", name, 0, {polyforge::testkit::EmptyPropertyList(writer), {}});
        writer.AddExport("TextBuffer", "ScriptText", cls,
                         {polyforge::testkit::EmptyPropertyList(writer), {}});
    }
    writer.Write(file);
}

void WritePid(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << getpid();
}

[[noreturn]] void Hang() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

volatile std::sig_atomic_t GTerminated = 0;

extern "C" void OnTerminate(int) {
    GTerminated = 1;
}

// A child such as a wrapper's real compiler: asked to end, it still saves over the package.
void LeaveChildAtWork(const fs::path& packageFile) {
#ifdef _WIN32
    // The tests that leave a child at work stop the build by a signal, which Windows lacks.
    (void)packageFile;
    (void)OnTerminate;
#else
    std::signal(SIGTERM, OnTerminate);
    if (fork() != 0)
        return;
    WritePid(fs::current_path() / "fakeucc-child.pid");
    while (!GTerminated)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(packageFile, std::ios::binary) << "written by the child after the end";
    _exit(0);
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The game's compiler writes its line ends itself; no second carriage return.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Print("=======================================");
    Print("ucc.exe: UnrealOS execution environment");
    Print("Copyright 1999 Epic Games Inc");
    Print("=======================================");
    Print("");
    const std::string commandlet = argc > 1 ? argv[1] : "";
    if (!SameText(commandlet, "make")) {
        Print("Commandlet " + commandlet + " not found");
        return 0;
    }
    std::string ini;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (StartsWithText(argument, "ini="))
            ini = argument.substr(4);
    }
    // The real compiler cuts the value at the first blank.
    ini = ini.substr(0, ini.find(' '));
    if (ini.size() >= 2 && ini.front() == '"')
        ini = ini.substr(1, ini.size() - (ini.back() == '"' ? 2 : 1));

    bool found = false;
    std::vector<std::string> packages = ReadEditPackages(ini, found);
    if (!found || packages.empty())
        packages = {"Core",  "Engine", "Editor",   "UWindow",    "Fire",
                    "IpDrv", "UWeb",   "UBrowser", "UnrealShare"};

    const fs::path system = fs::current_path();
    const std::string building = packages.back();
    for (const auto& package : packages)
        Print("--------------------" + package + "--------------------");

    const fs::path packageFile = system / polyforge::PathFromUtf8(building + ".u");
    std::error_code ec;
    if (fs::exists(packageFile, ec)) {
        // A package that is already built is skipped.
        Print("Success - 0 error(s), 0 warnings");
        return 0;
    }
    Print("Analyzing...");
    const fs::path classesFolder =
        FindNoCase(FindNoCase(system.parent_path(), building), "Classes");
    std::vector<fs::path> sources;
    for (fs::directory_iterator it(classesFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 3 && LowerCase(name.substr(name.size() - 3)) == ".uc")
            sources.push_back(it->path());
    }
    if (sources.empty())
        Fatal("Can't find files matching ..\\" + building + "\\Classes\\*.uc");
    std::sort(sources.begin(), sources.end(), [](const fs::path& a, const fs::path& b) {
        return LowerCase(a.filename().string()) < LowerCase(b.filename().string());
    });

    int warnings = 0;
    bool writePackage = true;
    bool garbage = false;
    std::vector<std::string> classes;
    for (const auto& source : sources) {
        const std::string className = source.stem().string();
        classes.push_back(className);
        Print("Parsing " + className);
        bool failed = false;
        for (const auto& marker : ReadMarkers(source)) {
            const auto [line, text] = LineAndText(marker.Arguments);
            if (marker.Command == "error") {
                Print(fs::absolute(source).string() + "(" + line + ") : Error, " + text);
                failed = true;
            } else if (marker.Command == "error-name") {
                Print(source.filename().string() + "(" + line + ") : Error, " + text);
                failed = true;
            } else if (marker.Command == "error-relative") {
                Print("..\\" + building + "\\Classes\\" + source.filename().string() + "(" + line +
                      ") : Error, " + text);
                failed = true;
            } else if (marker.Command == "fatal") {
                Fatal(marker.Arguments);
            } else if (marker.Command == "failload") {
                Print("Failed loading package: Can't find file '" + marker.Arguments + "'");
            } else if (marker.Command == "execwarning") {
                Print(fs::absolute(source).string() + "(" + line + ") : ExecWarning, " + text);
                ++warnings;
            } else if (marker.Command == "hang") {
                WritePid(system / "fakeucc.pid");
                Hang();
            } else if (marker.Command == "child-at-work") {
                LeaveChildAtWork(packageFile);
                std::signal(SIGTERM, SIG_DFL);
                WritePid(system / "fakeucc.pid");
                Hang();
            } else if (marker.Command == "killed") {
#ifdef _WIN32
                // As the task manager ends a program.
                TerminateProcess(GetCurrentProcess(), 1);
#else
                std::raise(SIGKILL);
#endif
            } else if (marker.Command == "garbage") {
                garbage = true;
            } else if (marker.Command == "crash") {
                Print("General protection fault!");
                Print("");
                Print("History: UMakeCommandlet::Main");
#ifdef _WIN32
                // What Windows reports for a protection fault.
                TerminateProcess(GetCurrentProcess(), 0xC0000005u);
#else
                std::raise(SIGKILL);
#endif
            } else if (marker.Command == "nopackage") {
                writePackage = false;
            }
        }
        if (failed)
            Fatal("Critical error while compiling");
    }
    for (const auto& className : classes)
        Print("Compiling " + className);
    Print("Success - 0 error(s), " + std::to_string(warnings) + " warnings");
    if (garbage)
        std::ofstream(packageFile, std::ios::binary) << "Success, but no package";
    else if (writePackage)
        WritePackage(packageFile, classes);
    return 0;
}
