#pragma once
// Exception families of the mesh unit and the numeric codes its reporting uses.

#include <stdexcept>
#include <string>
#include <vector>

namespace polyforge {

// Codes passed to TMesh::Error and TMesh::Warning (1000s warnings, 2000s errors).
enum TMeshCode : int {
    mcUnresolvedTexture = 1000, // a polygon's texture is in no package of the mesh
    mcTextureCompressed = 1002, // a polygon's texture was squeezed into one tile
    mcPolyListsLeftOut = 1010,  // the prefab holds more polygon lists than the one converted
    mcPrefabEndsEarly = 1011,   // the file ends inside the polygon list
    mcBeyondWorld = 1012,       // a vertex lies outside the editor's world
    mcSecondEnvironmentSkin = 1100,
    mcInvalidFile = 2000,
    mcInvalidNumber = 2001,
    mcInvalidVector = 2002,
    mcLineTooLong = 2003,        // a prefab line longer than the reader holds
    mcCoordinateTooLarge = 2004, // a vertex farther out than a mesh's floats can describe
    mcInvalidModel = 2100,
    mcTooManySkins = 2200,
    mcTooLarge = 2201,        // more vertices or triangles than the 16-bit mesh files hold
    mcUnsafeText = 2202,      // text that would change what the game's compiler reads
    mcInvalidSkinSize = 2203, // a skin whose width or height is not positive
};

// What a code means to a user: Meaning holds "%s" where the report's text goes; Unit names
// what one report stands for when the same one repeats (empty: a plain count).
struct TMeshCodeMeaning {
    int Code;
    const char* Meaning;
    const char* Unit;
};

// The entry of Code; nullptr for a code without one.
const TMeshCodeMeaning* FindMeshCodeMeaning(int Code);
// The meaning of Code with Text in its place; Text itself for a code without a meaning.
std::string MeshMessageText(int Code, const std::string& Text);

// One distinct warning of a conversion and how often it came.
struct TMeshWarning {
    int Code;
    std::string Text;
    int Count;
};

// Adds one report to Warnings, in order of first appearance: a repeat only counts.
void AddMeshWarning(std::vector<TMeshWarning>& Warnings, int Code, const std::string& Text);
// "warning CODE: MEANING (N polygons)", as the command line prints it and the log keeps it.
std::string MeshWarningText(const TMeshWarning& Warning);

class EPrefab : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPrefabInvalidFile : public EPrefab {
public:
    using EPrefab::EPrefab;
};
class EPrefabInvalidNumber : public EPrefab {
public:
    using EPrefab::EPrefab;
};
class EPrefabInvalidVector : public EPrefab {
public:
    using EPrefab::EPrefab;
};

class EModel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EModelInvalidFile : public EModel {
public:
    using EModel::EModel;
};

class EMesh : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EMeshTooManySkins : public EMesh {
public:
    using EMesh::EMesh;
};
class EMeshTooLarge : public EMesh {
public:
    using EMesh::EMesh;
};
class EMeshUnsafeText : public EMesh {
public:
    using EMesh::EMesh;
};
class EMeshInvalidSkinSize : public EMesh {
public:
    using EMesh::EMesh;
};

} // namespace polyforge
