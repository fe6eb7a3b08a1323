// The meanings of the mesh unit's codes, shared by every front that shows them.

#include "mesh/MeshErrors.h"

#include "support/Localization.h"

namespace polyforge {
namespace {

// Every code with its meaning, in the order of the codes.
constexpr TMeshCodeMeaning KMeanings[] = {
    {mcUnresolvedTexture, "no package holds texture %s", "polygon"},
    {mcTextureCompressed, "texture %s is compressed to fit one tile", "polygon"},
    {mcPolyListsLeftOut, "only the first polygon list is converted; %s more left out", ""},
    {mcPrefabEndsEarly, "%s ends before End PolyList; it may be cut off", ""},
    {mcBeyondWorld,
     "the prefab spans %s; a vertex beyond 32768 units from the origin is outside the "
     "editor's world",
     ""},
    {mcSecondEnvironmentSkin,
     "texture %s is environment-mapped too; a mesh has one environment skin", "triangle"},
    {mcInvalidFile, "%s holds no visible polygon in its first polygon list", ""},
    {mcInvalidNumber, "'%s' is not a number", ""},
    {mcInvalidVector, "a vector of three numbers breaks off at '%s'", ""},
    {mcLineTooLong, "the line is longer than %s bytes", ""},
    {mcCoordinateTooLarge,
     "vertex %s lies too far out for a mesh (at most 1.7e38 units from the origin on each axis)",
     ""},
    {mcInvalidModel, "%s is not a model file", ""},
    {mcTooManySkins, "the prefab uses %s textures; a mesh holds at most 8", ""},
    {mcTooLarge, "the mesh is too large: %s", ""},
    {mcUnsafeText, "%s (it would change what the game's compiler reads)", ""},
    {mcInvalidSkinSize, "%s; a texture needs a positive width and height", ""},
};

} // namespace

const TMeshCodeMeaning* FindMeshCodeMeaning(int Code) {
    for (const TMeshCodeMeaning& meaning : KMeanings)
        if (meaning.Code == Code)
            return &meaning;
    return nullptr;
}

std::string MeshMessageText(int Code, const std::string& Text) {
    const TMeshCodeMeaning* meaning = FindMeshCodeMeaning(Code);
    if (meaning == nullptr)
        return Text;
    return FormatText(meaning->Meaning, {Text});
}

void AddMeshWarning(std::vector<TMeshWarning>& Warnings, int Code, const std::string& Text) {
    for (TMeshWarning& warning : Warnings)
        if (warning.Code == Code && warning.Text == Text) {
            ++warning.Count;
            return;
        }
    Warnings.push_back({Code, Text, 1});
}

std::string MeshWarningText(const TMeshWarning& Warning) {
    std::string text = "warning " + std::to_string(Warning.Code) + ": " +
                       MeshMessageText(Warning.Code, Warning.Text);
    const TMeshCodeMeaning* meaning = FindMeshCodeMeaning(Warning.Code);
    if (meaning != nullptr && *meaning->Unit)
        text += " (" + std::to_string(Warning.Count) + " " + meaning->Unit +
                (Warning.Count == 1 ? ")" : "s)");
    else if (Warning.Count > 1)
        text += " (" + std::to_string(Warning.Count) + " times)";
    return text;
}

} // namespace polyforge
