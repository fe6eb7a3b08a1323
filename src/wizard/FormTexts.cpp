#include "wizard/FormTexts.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace polyforge {

namespace {

constexpr TLocalText KFormMainTexts[] = {
    // Page mechanics and page two.
    {"ButtonCancel", "&Cancel"},
    {"ButtonClose", "&Close"},
    {"LabelDescriptionModel2", "UnrealScript source files in a subdirectory named '%s'"},
    {"LabelDescriptionDecoration1", "With this option, Polyforge will automatically create %s.u"},
    // The game folder.
    {"LabelBrowseDirectoryUnreal",
     "Unable to determine your Unreal Tournament directory.\\nPlease specify your Unreal "
     "Tournament base directory in the next dialog: the folder that holds the game's System "
     "folder."},
    {"LabelBrowseDirectoryUnreal(Title)", "Select your Unreal Tournament base directory"},
    {"MessageErrorDirectoryUnreal",
     "The selected directory doesn't appear to be your Unreal Tournament base "
     "directory:\\n%s\\n\\nPolyforge looks in it for a System folder with the game's core "
     "files (Core.u, Core.dll or Core.so)."},
    {"MessageErrorDirectoryUnreal(Cancel)",
     "Polyforge needs your Unreal Tournament base directory to work and will quit "
     "now.\\n\\nStart it again and select the directory, or name it on the command line: "
     "polyforge --game DIR"},
    // The texture table.
    {"HeaderControlTextures(Texture)", "Texture"},
    {"HeaderControlTextures(Package)", "Package"},
    {"HeaderControlTextures(Status)", "Status"},
    {"LabelStatusTexture(Found)", "found"},
    {"LabelStatusTexture(Missing)", "missing"},
    {"LabelStatusTexture(Multiple)", "multiple"},
    {"LabelStatusTextures(Number)", "Too many textures used. Only up to eight are supported."},
    {"LabelStatusTextures(Unresolved)", "Some texture/package mappings are still unresolved."},
    {"MessageErrorTextureLoad(Browse)", "The selected file doesn't contain this texture."},
    {"MessageErrorTextureSearch", "Unable to search the texture packages: %s"},
    // The prefab and the conversion.
    {"LabelStatusPrefab(Open)", "Unable to open file. Please specify an UnrealEd prefab file."},
    {"LabelStatusPrefab(Invalid)", "Invalid file format. Please specify an UnrealEd prefab file."},
    {"MessageErrorTextureLoad(Proceed)", "Unable to load skin %s from package file '%s.'"},
    {"MessageErrorPrefabLoad", "Unable to load prefab."},
    {"MessageErrorMeshSave", "Unable to save mesh files."},
    {"LabelDescriptionPackage1", "You only have to bundle %s.u with your map release; or check"},
    // What page two says about the names (%s: the field, then its text) and the conversion.
    {"LabelHintExport(Empty)", "%s: enter a name."},
    {"LabelHintExport(NotIdentifier)", "%s: only letters, digits and _, no digit first."},
    {"LabelHintExport(ReservedWord)", "%s: '%s' is a reserved word of UnrealScript."},
    {"LabelHintExport(TooLong)", "%s: at most 63 characters."},
    {"LabelHintExport(Parent)", "%s: Decoration is its parent class; choose another name."},
    {"MemoWarnings(1000)", "No package holds texture %s (polygons: %s)."},
    {"MemoWarnings(1002)", "Texture %s is squeezed to fit one tile (polygons: %s)."},
    {"MemoWarnings(1010)", "Only the first polygon list is converted; lists left out: %s."},
    {"MemoWarnings(1011)", "%s ends before End PolyList; it may be cut off."},
    {"MemoWarnings(1012)",
     "The prefab spans %s; a vertex beyond 32768 units from the origin is outside the editor's "
     "world."},
    {"MemoWarnings(1100)",
     "Texture %s is environment-mapped too; a mesh has one environment skin (triangles: %s)."},
    // The preview.
    {"MessageErrorPreview", "Unable to show the preview: %s"},
    // The credits of page three, when the build keeps the stock ones (%s: the version).
    {"Credit1", "Polyforge %s: UnrealEd prefabs made into meshes and decorations."},
    {"Credit2", "Made by the Polyforge developers. Free for your maps and mods."},
};

constexpr TLocalText KFormPreviewCaptions[] = {
    {"LabelView", "View:"},
    {"ButtonReset", "&Reset"},
    {"CheckBoxWireframe", "&Wireframe"},
    {"LabelHint", "Drag to turn the mesh, use the wheel to zoom."},
    {"ButtonClose", "&Close"},
};

constexpr TLocalText KFormPreviewTexts[] = {
    {"Caption", "Polyforge Preview"},
    {"ComboBoxView(Front)", "Front"},
    {"ComboBoxView(Side)", "Side"},
    {"ComboBoxView(Top)", "Top"},
    {"ComboBoxView(ThreeQuarter)", "Three-quarter"},
    {"ComboBoxView(Sheet)", "All four"},
    {"ComboBoxView(Custom)", "Custom"},
};

const char* Find(std::span<const TLocalText> Texts, const char* Key) {
    for (const TLocalText& text : Texts)
        if (std::strcmp(text.Key, Key) == 0)
            return text.Default;
    throw std::logic_error(std::string("no built-in text for ") + Key);
}

constexpr TLocalText KFormCompileCaptions[] = {
    {"LabelWait", "Please wait while Polyforge compiles your package."},
    {"ButtonCancel", "Cancel"},
};

constexpr TLocalText KFormCompileTexts[] = {
    {"MessageErrorCompilerChoose", "Choose the compiler with the Compiler... button on page two."},
};

} // namespace

std::span<const TLocalText> FormCompileCaptions() {
    return KFormCompileCaptions;
}

std::span<const TLocalText> FormCompileTexts() {
    return KFormCompileTexts;
}

const char* FormCompileDefault(const char* Key) {
    return Find(KFormCompileTexts, Key);
}

std::span<const TLocalText> FormMainTexts() {
    return KFormMainTexts;
}

const char* FormMainDefault(const char* Key) {
    return Find(KFormMainTexts, Key);
}

std::span<const TLocalText> FormPreviewCaptions() {
    return KFormPreviewCaptions;
}

std::span<const TLocalText> FormPreviewTexts() {
    return KFormPreviewTexts;
}

const char* FormPreviewCaption(const char* Name) {
    return Find(KFormPreviewCaptions, Name);
}

const char* FormPreviewDefault(const char* Key) {
    return Find(KFormPreviewTexts, Key);
}

} // namespace polyforge
