#pragma once
// Name helpers for class and package names proposed from a prefab's file name.

// ExtractBaseName, from which the names are proposed, is one of the string helpers.
#include "support/StringFields.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace polyforge {

// True for a non-empty text of ASCII letters, digits and "_" that does not begin with a digit.
bool IsIdentifierName(const std::string& Text);

// The engine keeps names of at most this many characters.
constexpr std::size_t KMaxNameLength = 63;

// True for a reserved word of UnrealScript ("class", "default", "self", ...), without regard
// to case: the compiler takes none of them as a class or package name.
bool IsReservedWord(const std::string& Text);

// What is wrong with a class or package name, for both fronts: the command line prints the
// message, the wizard shows a hint of its own for the fault.
enum TNameFault : std::uint8_t {
    nfNone,          // the game's compiler takes it
    nfEmpty,         // no name at all
    nfNotIdentifier, // not letters, digits and "_" starting with a letter or "_"
    nfReservedWord,  // a word of the language ("class", "default", ...)
    nfTooLong        // more than KMaxNameLength characters
};

struct TNameCheck {
    TNameFault Fault = nfNone;
    std::string Message; // empty for nfNone
    bool Ok() const { return Fault == nfNone; }
};

// Whether the game's compiler would take Text as the name of a class or package, and if not
// why ("'class' is a reserved word of UnrealScript; choose another class name"). What names
// the name in the message.
TNameCheck CheckName(const std::string& Text, const std::string& What);

// CheckName's message alone; empty when the name is good.
std::string NameProblem(const std::string& Text, const std::string& What);

// Why ParentClass (a class name, optionally behind its package: Engine.Decoration) cannot be
// the class ClassName extends: each part as NameProblem judges it, and never the class itself.
// Empty when it can.
std::string ParentClassProblem(const std::string& ParentClass, const std::string& ClassName);

// Keeps only 0-9, A-Z, a-z and "_" of Text; puts Prefix in front when the result is empty
// or begins with a digit ("3 Tall-Lamp", "Deco" gives "Deco3TallLamp").
std::string MakeIdentifier(const std::string& Text, const std::string& Prefix);

} // namespace polyforge
