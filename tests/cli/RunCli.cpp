#include "cli/RunCli.h"

#include "testkit/PrefabText.h"

#include <cstdlib>
#include <sys/wait.h>

namespace polyforge {
namespace {

std::string Quoted(const std::string& Arg) {
    std::string out = "'";
    for (char c : Arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TCliRun RunCli(const std::string& Command, const std::vector<std::string>& Args,
               const std::filesystem::path& Scratch) {
    std::string line = Quoted(POLYFORGE_CLI) + " " + Command;
    for (const auto& a : Args)
        line += " " + Quoted(a);
    const auto out = Scratch / "stdout", err = Scratch / "stderr";
    // No terminal on standard input: questions take their command-line answers.
    line += " </dev/null >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testkit::ReadWholeFile(out),
            testkit::ReadWholeFile(err)};
}

} // namespace polyforge
