#pragma once
// Messages of the command line: every line on standard error starts with
// "polyforge-cli COMMAND: ". The mesh's reports show their code, its meaning and the values:
// "warning CODE: MEANING", each distinct warning once with its count, and "error CODE: ...".

#include "mesh/Mesh.h"
#include "support/StringFields.h" // OneLine, for the messages

#include <cstdint>
#include <string>
#include <vector>

namespace polyforge::cli {

// Text to standard error, each of its lines behind "polyforge-cli Command: "; blank lines
// are left out.
void PrintMessage(const std::string& Command, const std::string& Text);

class TMeshMessages {
public:
    // Routes the mesh's events here. Prefab is the file as the user named it, for the place
    // of an error in it.
    void Attach(TMesh& Mesh, const std::string& Prefab);
    // True once the mesh reported an error: the exception it raised with it is then told by
    // ErrorMessage, with its code and place.
    bool HasError() const { return FErrorCode != 0; }
    // Each distinct warning once, in order of first appearance; without the texture
    // warnings when WithTextures is false (before textures are looked up they say nothing).
    void PrintWarnings(const std::string& Command, bool WithTextures = true) const;

    // The warnings, then Failure when there is one, on standard error behind the command's
    // prefix; the exit status.
    int Finish(const std::string& Command, const std::string& Failure) const;

    // "error CODE: MEANING", with the file and line where the prefab reader was.
    std::string ErrorMessage() const;

private:
    std::vector<TMeshWarning> FWarnings;
    std::string FPrefab;
    int FErrorCode = 0;
    std::string FErrorText;
    std::int32_t FErrorLine = 0;
};

} // namespace polyforge::cli
