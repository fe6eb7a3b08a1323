// polyforge-cli mesh info: what a pair of vertex mesh files holds.

#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "mesh/MeshErrors.h"
#include "mesh/MeshReader.h"
#include "support/Errors.h"
#include "support/PathText.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
    "Usage: polyforge-cli mesh info MODEL_d.3d [--format unreal|deusex]\n"
    "       polyforge-cli mesh -h|--help | -V|--version\n"
    "\n"
    "Reads a vertex mesh's data file and the MODEL_a.3d animation file beside it and prints,\n"
    "tab-separated: format, vertices, triangles, frames, one 'skin' line per texture number used\n"
    "and one 'type' line per triangle type byte used (with their triangle counts, ascending),\n"
    "and the bounds of frame 0 in the stored integer units (none without vertices).\n"
    "\n"
    "  --format unreal|deusex    the vertex format, where the file sizes fit both\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n";

std::string Info(const TMeshFile& Mesh) {
    std::map<int, int> skins, types;
    for (const auto& t : Mesh.Triangles) {
        ++skins[t.TextureNum];
        ++types[t.Type];
    }
    std::string out =
        std::string("format\t") + (Mesh.Format == mfDeusEx ? "deusex" : "unreal") + "\n";
    out += "vertices\t" + std::to_string(Mesh.VertexCount) + "\n";
    out += "triangles\t" + std::to_string(Mesh.Triangles.size()) + "\n";
    out += "frames\t" + std::to_string(Mesh.FrameCount) + "\n";
    for (const auto& [slot, count] : skins)
        out += "skin\t" + std::to_string(slot) + "\t" + std::to_string(count) + "\n";
    for (const auto& [type, count] : types)
        out += "type\t" + std::to_string(type) + "\t" + std::to_string(count) + "\n";
    const auto frame = Mesh.Frame(0);
    if (!frame.empty()) {
        TMeshFileVertex lo = frame[0], hi = frame[0];
        for (const auto& v : frame) {
            lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
            hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
        }
        out += "bounds";
        for (const int value : {lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z})
            out += "\t" + std::to_string(value);
        out += "\n";
    }
    return out;
}

} // namespace

int RunMesh(const TArguments& Args) {
    TOptionParser parser;
    parser.AddValue("format");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError("mesh", error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    const auto& positional = parser.Positional();
    if (positional.empty() || positional[0] != "info")
        return UsageError("mesh", positional.empty()
                                      ? "no subcommand given"
                                      : "unknown subcommand '" + positional[0] + "'");
    if (positional.size() != 2)
        return UsageError("mesh", positional.size() < 2 ? "no data file given"
                                                        : "more than one data file given");
    TMeshReadOptions options;
    options.DecodedFrames = 1; // the bounds are frame 0's; the other frames are only counted
    if (const auto format = parser.Value("format")) {
        TMeshFormat f{};
        if (!ParseMeshFormat(*format, f))
            return UsageError("mesh", "--format takes unreal or deusex");
        options.Format = f;
    }
    const fs::path data = PathFromUtf8(positional[1]);
    const fs::path animation = AnimationFileFor(data);
    if (animation.empty())
        return UsageError("mesh", "'" + data.string() + "' is not a data file (NAME_d.3d)");
    try {
        std::fputs(Info(ReadMeshFiles(data, animation, options)).c_str(), stdout);
        return 0;
    } catch (const std::exception& e) {
        PrintMessage("mesh", OneLine(e.what()));
        return 1;
    }
}

} // namespace polyforge::cli
