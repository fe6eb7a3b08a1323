#pragma once
// Name helpers for class and package names proposed from a prefab's file name.

#include <string>

namespace polyforge {

// True for a non-empty text of ASCII letters, digits and "_" that does not begin with a digit.
bool IsIdentifierName(const std::string& Text);

// The file name without folder (either separator) and without its last extension.
std::string ExtractBaseName(const std::string& FileName);

// Keeps only 0-9, A-Z, a-z and "_" of Text; puts Prefix in front when the result is empty
// or begins with a digit ("3 Tall-Lamp", "Deco" gives "Deco3TallLamp").
std::string MakeIdentifier(const std::string& Text, const std::string& Prefix);

} // namespace polyforge
