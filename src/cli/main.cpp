// polyforge-cli: converts UnrealEd prefabs into vertex meshes and inspects game packages.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleSetup.h"
#include "support/AtomicFile.h"
#include "support/CommandLine.h"
#include "support/StopSignals.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage: polyforge-cli <command> [options]\n"
        "       polyforge-cli -h|--help | -V|--version\n"
        "\n"
        "Commands:\n"
        "  convert   turn a prefab (.t3d) into a vertex mesh and its class source\n"
        "  textures  find the game packages that hold a prefab's textures\n"
        "  package   inspect an Unreal package file (.u, .utx, .unr)\n"
        "  mesh      inspect a vertex mesh's files (_d.3d, _a.3d)\n"
        "  preview   draw a prefab's mesh with its textures, or existing mesh files, as PNG\n"
        "\n"
        "Run 'polyforge-cli <command> --help' for the options of a command.\n",
        out);
}

// A stop signal outside a compilation: no half-written file stays, and the status says why
// it ended. During the renames of a set of files it waits for the last one.
extern "C" void OnStopExit(int Signal) {
#ifdef _WIN32
    // The handler is reset before it runs; a held signal must find it again.
    std::signal(Signal, OnStopExit);
#endif
    if (polyforge::HoldStopSignal(Signal))
        return;
    polyforge::RemoveTemporaryFiles();
    _exit(polyforge::cli::StoppedStatus(Signal));
}

// The commands, by name.
struct TCommand {
    const char* Name;
    int (*Run)(const polyforge::cli::TArguments& Args);
};
constexpr TCommand KCommands[] = {{"convert", polyforge::cli::RunConvert},
                                  {"textures", polyforge::cli::RunTextures},
                                  {"package", polyforge::cli::RunPackage},
                                  {"mesh", polyforge::cli::RunMesh},
                                  {"preview", polyforge::cli::RunPreview}};

const TCommand* FindCommand(const std::string& Name) {
    for (const TCommand& command : KCommands)
        if (Name == command.Name)
            return &command;
    return nullptr;
}

// A result that did not reach standard output is a failure, not a success with nothing said.
int CheckStandardOutput(const std::string& Command, int Status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return Status;
    const int error = errno;
    polyforge::cli::PrintMessage(Command, std::string("cannot write to standard output: ") +
                                              (error ? std::strerror(error) : "write error"));
    return Status == 0 ? 1 : Status;
}

} // namespace

int main(int argc, char** argv) {
    for (const int signal : polyforge::StopSignals())
        std::signal(signal, OnStopExit);
    polyforge::cli::PrepareConsole();
    polyforge::TUtf8Arguments utf8(argc, argv);
    argc = utf8.Count();
    argv = utf8.Values();
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return CheckStandardOutput("help", 0);
    }
    if (command == "--version" || command == "-V") {
        polyforge::cli::PrintVersion();
        return CheckStandardOutput("version", 0);
    }
    const TCommand* found = FindCommand(command);
    if (!found) {
        std::fprintf(stderr, "polyforge-cli: unknown command '%s'\n%s\n", command.c_str(),
                     polyforge::cli::TryHelpLine("").c_str());
        return 2;
    }
    const int status = found->Run(polyforge::cli::TArguments(argv + 2, argv + argc));
    return CheckStandardOutput(command, status);
}
