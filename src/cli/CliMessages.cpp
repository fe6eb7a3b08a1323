#include "cli/CliMessages.h"

#include <cstdio>

namespace polyforge::cli {

void PrintMessage(const std::string& Command, const std::string& Text) {
    std::size_t start = 0;
    for (;;) {
        const auto end = Text.find('\n', start);
        std::string line = Text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Every line printed has its text: the blank lines of a message box are left out.
        if (line.find_first_not_of(" \t") != std::string::npos)
            std::fprintf(stderr, "polyforge-cli %s: %s\n", Command.c_str(), line.c_str());
        if (end == std::string::npos || end + 1 == Text.size())
            return;
        start = end + 1;
    }
}

void TMeshMessages::Attach(TMesh& Mesh, const std::string& Prefab) {
    FPrefab = Prefab;
    Mesh.OnWarning = [this](TMesh&, int Code, const std::string& Text) {
        AddMeshWarning(FWarnings, Code, Text);
    };
    Mesh.OnError = [this](TMesh& Sender, int Code, const std::string& Text) {
        FErrorCode = Code;
        FErrorText = Text;
        FErrorLine = Sender.ReportLine;
    };
}

void TMeshMessages::PrintWarnings(const std::string& Command, bool WithTextures) const {
    for (const auto& w : FWarnings) {
        if (!WithTextures && (w.Code == mcUnresolvedTexture || w.Code == mcTextureCompressed))
            continue;
        PrintMessage(Command, MeshWarningText(w));
    }
}

std::string TMeshMessages::ErrorMessage() const {
    std::string place;
    if (FErrorLine > 0)
        place = FPrefab + " line " + std::to_string(FErrorLine) + ": ";
    return "error " + std::to_string(FErrorCode) + ": " + place +
           MeshMessageText(FErrorCode, FErrorText);
}

int TMeshMessages::Finish(const std::string& Command, const std::string& Failure) const {
    PrintWarnings(Command);
    if (!Failure.empty())
        PrintMessage(Command, Failure);
    return Failure.empty() ? 0 : 1;
}

} // namespace polyforge::cli
