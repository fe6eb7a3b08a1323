#pragma once
// GNU-style option parsing shared by the commands: "--name VALUE", "--name=VALUE", flags,
// short aliases ("-o VALUE"), "--" ending the options, "-h"/"--help" and "-V"/"--version"
// on every command, everything else positional.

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
    // "-Letter" stands for "--Name".
    void AddShort(char Letter, const std::string& Name) { FShort[Letter] = Name; }

    // False, with the reason in Error, for an unknown option or one without its value.
    bool Parse(const TArguments& Args, std::string& Error);

    bool Has(const std::string& Name) const { return FSeen.count(Name) > 0; }
    // The last value given for the option, or nothing when it was not given.
    std::optional<std::string> Value(const std::string& Name) const;
    const std::vector<std::string>& Positional() const { return FPositional; }

private:
    std::set<std::string> FFlags{"help", "version"};
    std::set<std::string> FValueNames;
    std::map<char, std::string> FShort{{'h', "help"}, {'V', "version"}};
    std::set<std::string> FSeen;
    std::map<std::string, std::string> FValues;
    std::vector<std::string> FPositional;
};

// A whole decimal number from Low to High into Value; false for anything else.
bool ParseNumber(const std::string& Text, int Low, int High, int& Value);

// Whether an output file's name ends in ".png" (in any case): only PNG is written, and
// another extension would give the file a name that misdescribes it.
bool IsPngName(const std::string& Name);

// "unreal" or "deusex" into Format; false for another text.
bool ParseMeshFormat(const std::string& Text, TMeshFormat& Format);

// Prints "polyforge-cli COMMAND: MESSAGE" and one line pointing to "COMMAND --help" to
// standard error, as GNU tools do (the whole help would bury the message); returns 2.
int UsageError(const std::string& Command, const std::string& Message);

// The line that points to a command's help ("Try 'polyforge-cli convert --help' for more
// information."); an empty Command points to the program's own help.
std::string TryHelpLine(const std::string& Command);

// After a successful Parse: 0 when --help (the usage to standard output) or --version was
// asked for, which ends the command; -1 otherwise.
int HelpOrVersion(const TOptionParser& Parser, const char* Usage);

// Prints the program's name and version to standard output.
void PrintVersion();

} // namespace polyforge::cli
