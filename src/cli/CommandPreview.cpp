// polyforge-cli preview: the mesh the game will get, drawn with its textures into a PNG file.

#include "app/GameFolder.h"
#include "app/MeshPreview.h"
#include "app/PngFile.h"
#include "app/PreviewLabels.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameMesh.h"
#include "cli/GameTextures.h"
#include "mesh/MeshFiles.h"
#include "mesh/MeshReader.h"
#include "mesh/PreviewRenderer.h"
#include "support/PathText.h"
#include "support/TextCase.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
    "Usage: polyforge-cli preview PREFAB --game DIR [--texture NAME=PACKAGEFILE ...] -o VIEW.png\n"
    "                             [--size WxH] [--view VIEW] [--wireframe] [--bilinear]\n"
    "                             [--collision] [--format unreal|deusex]\n"
    "       polyforge-cli preview --mesh MODEL_d.3d -o VIEW.png [--size WxH] [--view VIEW]\n"
    "                             [--wireframe] [--bilinear] [--format unreal|deusex]\n"
    "       polyforge-cli preview -h|--help | -V|--version\n"
    "\n"
    "Draws the vertex mesh as its files store it (with a prefab: converted as 'convert --game'\n"
    "does, in memory, with the textures of the chosen packages; with --mesh: existing mesh files\n"
    "in a flat colour per texture slot) and writes the picture as a PNG file.\n"
    "\n"
    "  --game DIR                the game folder whose packages hold the prefab's textures\n"
    "  --texture NAME=FILE       take texture NAME from the package file FILE (repeatable)\n"
    "  --mesh MODEL_d.3d         draw existing mesh files (MODEL_a.3d beside it) instead\n"
    "  -o, --output VIEW.png     the PNG file to write (its name ends in .png)\n"
    "  --size WxH                picture size, 1 to 8192 a side (default 512x512); the whole\n"
    "                            sheet with --view sheet\n"
    "  --view VIEW               front, side, top, three-quarter (default), or sheet: the four\n"
    "                            views in one picture, each with its name\n"
    "  --wireframe               the edges of the triangles over the textures\n"
    "  --bilinear                bilinear texture filtering instead of the nearest texel\n"
    "  --collision               with a prefab: the outline of the collision cylinder\n"
    "  --format unreal|deusex    vertex format (prefab: default deusex in a Deus Ex folder, else\n"
    "                            unreal; --mesh: where the file sizes fit both)\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n";

struct TPreviewCommand {
    std::string Prefab;
    fs::path Game;
    TTextureChoices Textures;
    fs::path Mesh;
    fs::path Output;
    std::int32_t Width = 512, Height = 512;
    bool Sheet = false;
    TPreviewView View = pvThreeQuarter;
    TPreviewOptions Options;
    std::optional<TMeshFormat> Format;
};

// Why Text is no picture size (empty when it is one): WxH, each side 1 to the renderer's
// largest. Larger pictures are refused outright: their time grows with the pixels.
std::string ParseSize(const std::string& Text, std::int32_t& Width, std::int32_t& Height) {
    const std::string largest = std::to_string(TPreviewRenderer::KMaxSide);
    const auto x = Text.find('x');
    const auto side = [](const std::string& Part, std::int32_t& Value) {
        return ParseNumber(Part, 0, std::numeric_limits<int>::max(), Value);
    };
    if (x == std::string::npos || !side(Text.substr(0, x), Width) ||
        !side(Text.substr(x + 1), Height))
        return "--size takes WxH (for example 512x512), not '" + Text + "'";
    if (Width > TPreviewRenderer::KMaxSide || Height > TPreviewRenderer::KMaxSide)
        return "--size " + Text + " is too large: at most " + largest + " pixels a side";
    if (Width < 1 || Height < 1)
        return "--size " + Text + " has an empty side: at least 1 pixel a side";
    return {};
}

bool ParseView(const std::string& Text, TPreviewCommand& Command) {
    static const struct {
        const char* Name;
        TPreviewView View;
    } views[] = {
        {"front", pvFront}, {"side", pvSide}, {"top", pvTop}, {"three-quarter", pvThreeQuarter}};
    Command.Sheet = Text == "sheet";
    for (const auto& v : views)
        if (Text == v.Name)
            Command.View = v.View;
    return Command.Sheet || Text == views[Command.View].Name;
}

// -1 when the options are good, else the exit status.
int ParseOptions(const TArguments& Args, TPreviewCommand& Command) {
    TArguments args = Args;
    std::string error;
    if (!TakeTextureOptions(args, Command.Textures, error))
        return UsageError("preview", error);
    TOptionParser parser;
    for (const char* name : {"game", "mesh", "output", "size", "view", "format"})
        parser.AddValue(name);
    for (const char* name : {"wireframe", "bilinear", "collision"})
        parser.AddFlag(name);
    parser.AddShort('o', "output");
    if (!parser.Parse(args, error))
        return UsageError("preview", error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    Command.Mesh = PathFromUtf8(parser.Value("mesh").value_or(""));
    Command.Game = PathFromUtf8(parser.Value("game").value_or(""));
    const auto& positional = parser.Positional();
    if (Command.Mesh.empty()) {
        if (positional.size() != 1)
            return UsageError("preview", positional.empty() ? "no prefab given"
                                                            : "more than one prefab given");
        if (Command.Game.empty())
            return UsageError("preview", "a prefab needs --game DIR");
        Command.Prefab = positional[0];
    } else {
        if (!positional.empty() || !Command.Game.empty() || !Command.Textures.empty() ||
            parser.Has("collision"))
            return UsageError("preview",
                              "--mesh takes no prefab, --game, --texture or --collision");
        if (AnimationFileFor(Command.Mesh).empty())
            return UsageError("preview",
                              "'" + Command.Mesh.string() + "' is not a data file (NAME_d.3d)");
    }
    Command.Output = PathFromUtf8(parser.Value("output").value_or(""));
    if (Command.Output.empty())
        return UsageError("preview", "-o VIEW.png is required");
    if (!IsPngName(Command.Output.string()))
        return UsageError("preview", "-o takes a file name ending in .png, not '" +
                                         Command.Output.string() + "'");
    if (const auto size = parser.Value("size")) {
        if (const std::string problem = ParseSize(*size, Command.Width, Command.Height);
            !problem.empty())
            return UsageError("preview", problem);
    }
    if (const auto view = parser.Value("view"); view && !ParseView(*view, Command))
        return UsageError("preview", "--view takes front, side, top, three-quarter or sheet");
    if (Command.Sheet && (Command.Width < 2 || Command.Height < 2))
        return UsageError("preview", "a sheet needs at least 2x2 pixels");
    if (const auto format = parser.Value("format")) {
        TMeshFormat f{};
        if (!ParseMeshFormat(*format, f))
            return UsageError("preview", "--format takes unreal or deusex");
        Command.Format = f;
    }
    Command.Options.Wireframe = parser.Has("wireframe");
    Command.Options.Bilinear = parser.Has("bilinear");
    Command.Options.CollisionCylinder = parser.Has("collision");
    return -1;
}

TPreviewImage RenderSheet(TPreviewRenderer& Renderer, const TPreviewCommand& Command) {
    TPreviewImage sheet;
    sheet.Width = Command.Width;
    sheet.Height = Command.Height;
    sheet.Rgba.assign(
        static_cast<std::size_t>(sheet.Width) * static_cast<std::size_t>(sheet.Height) * 4, 0);
    const auto stride = static_cast<std::size_t>(sheet.Width) * 4;
    RenderPreviewSheet(Renderer, Command.Options, 1.0, sheet.Width, sheet.Height, sheet.Rgba.data(),
                       stride);
    LabelPreviewSheet(sheet.Rgba.data(), stride, sheet.Width, sheet.Height);
    return sheet;
}

// The prefab through the wizard's road, its mesh files made in memory and read back.
void LoadPrefabMesh(TPreviewRenderer& Renderer, TPreviewCommand& Command, TMeshMessages& Messages,
                    std::vector<TUnreadableFile>& Unreadable) {
    TMesh mesh;
    mesh.Format = Command.Format.value_or(IsDeusExDirectory(Command.Game) ? mfDeusEx : mfUnreal);
    LoadWithGameTextures(mesh, Command.Prefab, Command.Game, Command.Textures, Messages,
                         Unreadable);
    if (mesh.TriangleCount() == 0)
        throw EMapping(Command.Prefab + " yields no triangle; nothing to draw");
    TMeshLayout layout;
    const TMeshFile files = BuildMeshFiles(mesh, moCenter, layout);
    // World units are the prefab's, as the class's mesh scale gives them back.
    Renderer.SetMesh(files, 0, TVector{layout.ScaleX, layout.ScaleY, layout.ScaleZ});
    for (const std::string& name : SetPreviewSkins(Renderer, mesh, layout))
        PrintMessage("preview", "no texture to show for " + name + "; drawn in a flat colour");
    Command.Options.CollisionRadius = std::max(layout.Extent.X, layout.Extent.Y);
    Command.Options.CollisionHeight = layout.Extent.Z;
}

} // namespace

int RunPreview(const TArguments& Args) {
    TPreviewCommand command;
    if (const int status = ParseOptions(Args, command); status >= 0)
        return status;
    TMeshMessages messages;
    std::vector<TUnreadableFile> unreadable;
    std::string failure;
    try {
        TPreviewRenderer renderer;
        if (command.Mesh.empty()) {
            LoadPrefabMesh(renderer, command, messages, unreadable);
        } else {
            TMeshReadOptions options;
            options.Format = command.Format;
            options.DecodedFrames = 1; // the frame drawn
            renderer.SetMesh(ReadMeshFiles(command.Mesh, AnimationFileFor(command.Mesh), options));
        }
        TPreviewImage image;
        if (command.Sheet)
            image = RenderSheet(renderer, command);
        else
            renderer.Render(PreviewViewCamera(command.View), command.Options, command.Width,
                            command.Height, image);
        SavePngFile(PreviewBitmap(image), command.Output);
        std::printf("%s\n", command.Output.string().c_str());
    } catch (const EMapping& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = messages.HasError() ? messages.ErrorMessage() : OneLine(e.what());
    }
    const int status = messages.Finish("preview", failure);
    ReportUnreadable("preview", command.Game, unreadable, false);
    return status;
}

} // namespace polyforge::cli
