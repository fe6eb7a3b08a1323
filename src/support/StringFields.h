#pragma once
// Splitting dotted names such as package.group.name, and messages kept to one line.

#include <string>
#include <string_view>

namespace polyforge {

// Non-overlapping occurrences of SubStr in S; 0 when either is empty.
int CountSubstring(const std::string& SubStr, const std::string& S);

// The Index-th field (from 1) of S split at Delimiter; empty when S has fewer fields or
// Index < 1.
std::string ExtractField(const std::string& S, const std::string& Delimiter, int Index);

// Text with each line break (CR LF, LF or CR) made one space, for messages printed one a
// line: the table reader's wrapped errors hold line breaks.
std::string OneLine(std::string_view Text);

} // namespace polyforge
