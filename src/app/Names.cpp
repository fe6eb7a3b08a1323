#include "app/Names.h"

#include "support/TextCase.h"

#include <string_view>

namespace polyforge {
namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsIdentifierChar(char C) {
    return IsAsciiLetter(C) || IsDigit(C) || C == '_';
}

// The language's keywords and the names its compiler gives a meaning of its own.
constexpr std::string_view KReservedWords[] = {
    "abstract",   "always",       "array",       "arraycount", "assert",       "auto",
    "bool",       "break",        "button",      "byte",       "case",         "class",
    "coerce",     "config",       "const",       "continue",   "default",      "defaultproperties",
    "do",         "else",         "enum",        "enumcount",  "event",        "exec",
    "expands",    "export",       "extends",     "false",      "final",        "float",
    "for",        "foreach",      "function",    "global",     "globalconfig", "goto",
    "guid",       "if",           "ignores",     "import",     "init",         "input",
    "insert",     "int",          "intrinsic",   "iterator",   "latent",       "length",
    "local",      "localized",    "long",        "name",       "native",       "nativereplication",
    "new",        "noexport",     "none",        "operator",   "optional",     "out",
    "pointer",    "postoperator", "preoperator", "private",    "protected",    "reliable",
    "remove",     "replication",  "return",      "rng",        "rot",          "self",
    "simulated",  "singular",     "skip",        "state",      "static",       "stop",
    "string",     "struct",       "super",       "switch",     "transient",    "true",
    "unreliable", "until",        "var",         "vect",       "while",        "within",
    "cpptext",
};

} // namespace

bool IsReservedWord(const std::string& Text) {
    for (const std::string_view word : KReservedWords)
        if (SameText(word, Text))
            return true;
    return false;
}

namespace {

TNameFault NameFault(const std::string& Text) {
    if (Text.empty())
        return nfEmpty;
    if (!IsIdentifierName(Text))
        return nfNotIdentifier;
    if (IsReservedWord(Text))
        return nfReservedWord;
    if (Text.size() > KMaxNameLength)
        return nfTooLong;
    return nfNone;
}

} // namespace

TNameCheck CheckName(const std::string& Text, const std::string& What) {
    TNameCheck check{NameFault(Text), {}};
    switch (check.Fault) {
    case nfNone:
        break;
    case nfEmpty:
        check.Message = "no " + What + " given";
        break;
    case nfNotIdentifier:
        check.Message = "'" + Text + "' is not a valid " + What +
                        " (letters, digits and _, not starting with a digit)";
        break;
    case nfReservedWord:
        check.Message = "'" + Text + "' is a reserved word of UnrealScript; choose another " + What;
        break;
    case nfTooLong:
        check.Message = "'" + Text + "' is longer than " + std::to_string(KMaxNameLength) +
                        " characters, the engine's limit for a name";
        break;
    }
    return check;
}

std::string NameProblem(const std::string& Text, const std::string& What) {
    return CheckName(Text, What).Message;
}

std::string ParentClassProblem(const std::string& ParentClass, const std::string& ClassName) {
    std::size_t start = 0;
    std::string last;
    for (;;) {
        const auto dot = ParentClass.find('.', start);
        last =
            ParentClass.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (std::string problem = NameProblem(last, "parent class name"); !problem.empty())
            return last == ParentClass ? problem : "in '" + ParentClass + "': " + problem;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (SameText(last, ClassName))
        return "class " + ClassName + " cannot extend " + ParentClass +
               ", itself; choose another class name or parent class";
    return {};
}

bool IsIdentifierName(const std::string& Text) {
    if (Text.empty() || !(IsAsciiLetter(Text[0]) || Text[0] == '_'))
        return false;
    for (char c : Text)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

std::string MakeIdentifier(const std::string& Text, const std::string& Prefix) {
    std::string result;
    for (char c : Text)
        if (IsIdentifierChar(c))
            result += c;
    if (result.empty() || IsDigit(result[0]))
        result.insert(0, Prefix);
    return result;
}

} // namespace polyforge
