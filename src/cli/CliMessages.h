#pragma once
// The mesh's warnings and errors as the command line shows them: "warning CODE: TEXT", each
// distinct warning once with its count, and "error CODE: TEXT".

#include "mesh/Mesh.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace polyforge::cli {

class TMeshMessages {
public:
    // Routes the mesh's events here; errors then end the operation with EAbort.
    void Attach(TMesh& Mesh);
    // Each distinct warning once, in order of first appearance.
    void PrintWarnings(std::FILE* Out) const;

    // The warnings, then Failure when there is one, on standard error; the exit status.
    int Finish(const std::string& Failure) const;
    // "error CODE: TEXT" of the error that ended the operation.
    std::string ErrorLine() const { return "error " + std::to_string(FErrorCode) + ": " + FErrorText; }

    bool HasError() const { return FErrorCode != 0; }
    int ErrorCode() const { return FErrorCode; }
    const std::string& ErrorText() const { return FErrorText; }

private:
    struct TWarning {
        int Code;
        std::string Text;
        int Count;
    };
    std::vector<TWarning> FWarnings;
    int FErrorCode = 0;
    std::string FErrorText;
};

} // namespace polyforge::cli
