#pragma once
// Name helpers for class and package names proposed from a prefab's file name.

// ExtractBaseName, from which the names are proposed, is one of the string helpers.
#include "support/StringFields.h"

#include <cstddef>
#include <string>

namespace polyforge {

// True for a non-empty text of ASCII letters, digits and "_" that does not begin with a digit.
bool IsIdentifierName(const std::string& Text);

// The engine keeps names of at most this many characters.
constexpr std::size_t kMaxNameLength = 63;

// True for a reserved word of UnrealScript ("class", "default", "self", ...), without regard
// to case: the compiler takes none of them as a class or package name.
bool IsReservedWord(const std::string& Text);

// Why the game's compiler would not take Text as the name of a class or package ("'class' is
// a reserved word of UnrealScript"); empty when it would. What names the name in the text.
std::string NameProblem(const std::string& Text, const std::string& What);

// Keeps only 0-9, A-Z, a-z and "_" of Text; puts Prefix in front when the result is empty
// or begins with a digit ("3 Tall-Lamp", "Deco" gives "Deco3TallLamp").
std::string MakeIdentifier(const std::string& Text, const std::string& Prefix);

} // namespace polyforge
