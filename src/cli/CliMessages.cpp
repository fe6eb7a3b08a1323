#include "cli/CliMessages.h"

namespace polyforge::cli {

void TMeshMessages::Attach(TMesh& Mesh) {
    Mesh.OnWarning = [this](TMesh&, int Code, const std::string& Text) {
        for (auto& w : FWarnings)
            if (w.Code == Code && w.Text == Text) {
                ++w.Count;
                return;
            }
        FWarnings.push_back({Code, Text, 1});
    };
    Mesh.OnError = [this](TMesh&, int Code, const std::string& Text) {
        FErrorCode = Code;
        FErrorText = Text;
    };
}

void TMeshMessages::PrintWarnings(std::FILE* Out) const {
    for (const auto& w : FWarnings) {
        if (w.Count > 1)
            std::fprintf(Out, "warning %d: %s (%d times)\n", w.Code, w.Text.c_str(), w.Count);
        else
            std::fprintf(Out, "warning %d: %s\n", w.Code, w.Text.c_str());
    }
}

int TMeshMessages::Finish(const std::string& Failure) const {
    PrintWarnings(stderr);
    if (!Failure.empty())
        std::fprintf(stderr, "%s\n", Failure.c_str());
    return Failure.empty() ? 0 : 1;
}

} // namespace polyforge::cli
