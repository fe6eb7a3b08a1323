// polyforge-cli: converts UnrealEd prefabs into vertex meshes and inspects game packages.

#include <cstdio>
#include <cstring>
#include <string>

#include "Version.h"
#include "cli/Commands.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs("Usage: polyforge-cli <command> [options]\n"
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("polyforge-cli %s\n", POLYFORGE_VERSION);
        return 0;
    }
    polyforge::cli::TArguments args(argv + 2, argv + argc);
    if (command == "convert")
        return polyforge::cli::RunConvert(args);
    if (command == "textures")
        return polyforge::cli::RunTextures(args);
    if (command == "package")
        return polyforge::cli::RunPackage(args);
    if (command == "mesh")
        return polyforge::cli::RunMesh(args);
    if (command == "preview")
        return polyforge::cli::RunPreview(args);
    std::fprintf(stderr, "polyforge-cli: unknown command '%s'\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
