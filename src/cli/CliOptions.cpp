#include "cli/CliOptions.h"

#include "cli/CliMessages.h"
#include "support/PathText.h"
#include "support/TextCase.h"
#include "Version.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace polyforge::cli {

bool ParseNumber(const std::string& Text, int Low, int High, int& Value) {
    int number = 0;
    const auto [End, Failure] = std::from_chars(Text.data(), Text.data() + Text.size(), number);
    if (Failure != std::errc() || End != Text.data() + Text.size() || number < Low || number > High)
        return false;
    Value = number;
    return true;
}

bool IsPngName(const std::string& Name) {
    const std::string extension = PathFromUtf8(Name).extension().string();
    return extension.size() == 4 && SameText(extension, ".png");
}

bool TOptionParser::Parse(const TArguments& Args, std::string& Error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        std::string arg = Args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            FPositional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] != '-') {
            const auto alias = FShort.find(arg[1]);
            if (arg.size() != 2 || alias == FShort.end()) {
                Error = "unknown option '" + arg + "'";
                return false;
            }
            arg = "--" + alias->second;
        }
        const auto equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (FFlags.count(name)) {
            if (equals != std::string::npos) {
                Error = "option '--" + name + "' takes no value";
                return false;
            }
            FSeen.insert(name);
        } else if (FValueNames.count(name)) {
            if (equals != std::string::npos) {
                FValues[name] = arg.substr(equals + 1);
            } else if (i + 1 < Args.size()) {
                FValues[name] = Args[++i];
            } else {
                Error = "option '--" + name + "' needs a value";
                return false;
            }
            FSeen.insert(name);
        } else {
            Error = "unknown option '--" + name + "'";
            return false;
        }
    }
    return true;
}

std::optional<std::string> TOptionParser::Value(const std::string& Name) const {
    const auto it = FValues.find(Name);
    if (it == FValues.end())
        return std::nullopt;
    return it->second;
}

bool ParseMeshFormat(const std::string& Text, TMeshFormat& Format) {
    if (Text != "unreal" && Text != "deusex")
        return false;
    Format = Text == "deusex" ? mfDeusEx : mfUnreal;
    return true;
}

std::string TryHelpLine(const std::string& Command) {
    return "Try 'polyforge-cli " + (Command.empty() ? std::string() : Command + " ") +
           "--help' for more information.";
}

int UsageError(const std::string& Command, const std::string& Message) {
    PrintMessage(Command, Message);
    std::fprintf(stderr, "%s\n", TryHelpLine(Command).c_str());
    return 2;
}

int HelpOrVersion(const TOptionParser& Parser, const char* Usage) {
    if (Parser.Has("help")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (Parser.Has("version")) {
        PrintVersion();
        return 0;
    }
    return -1;
}

void PrintVersion() {
    std::printf("polyforge-cli %s\n", POLYFORGE_VERSION);
}

} // namespace polyforge::cli
