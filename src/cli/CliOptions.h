#pragma once
// GNU-style option parsing shared by the commands: "--name VALUE", "--name=VALUE", flags,
// "--" ending the options, "-h" for "--help", everything else positional.

#include "cli/Commands.h"
#include "mesh/Mesh.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace polyforge::cli {

class TOptionParser {
public:
    void AddFlag(const std::string& Name) { FFlags.insert(Name); }
    void AddValue(const std::string& Name) { FValueNames.insert(Name); }

    // False, with the reason in Error, for an unknown option or one without its value.
    bool Parse(const TArguments& Args, std::string& Error);

    bool Has(const std::string& Name) const { return FSeen.count(Name) > 0; }
    // The last value given for the option, or nothing when it was not given.
    std::optional<std::string> Value(const std::string& Name) const;
    const std::vector<std::string>& Positional() const { return FPositional; }

private:
    std::set<std::string> FFlags;
    std::set<std::string> FValueNames;
    std::set<std::string> FSeen;
    std::map<std::string, std::string> FValues;
    std::vector<std::string> FPositional;
};

// "unreal" or "deusex" into Format; false for another text.
bool ParseMeshFormat(const std::string& Text, TMeshFormat& Format);

// Prints "polyforge-cli COMMAND: MESSAGE" and the usage text to standard error; returns 2.
int UsageError(const std::string& Command, const std::string& Message, const char* Usage);

} // namespace polyforge::cli
