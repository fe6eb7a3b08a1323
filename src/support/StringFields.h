#pragma once
// Small string helpers: trimming, splitting dotted names such as package.group.name, the
// file name of a path written with either separator, and messages kept to one line.

#include <string>
#include <string_view>

namespace polyforge {

// Text without the blanks and control characters (bytes up to 32) at both ends, as the
// game's own readers take lines; this also drops the carriage return of CR LF lines.
std::string_view Trim(std::string_view Text);

// What follows the last "\", "/" or ":" of Path (all of it when there is none): the file
// name, whichever system's separators the path was written with.
std::string ExtractFileName(std::string_view Path);

// ExtractFileName without its last extension: "Maps\Box.tar.t3d" gives "Box.tar"; a dot in a
// folder name is no extension.
std::string ExtractBaseName(std::string_view Path);

// Non-overlapping occurrences of SubStr in S; 0 when either is empty.
int CountSubstring(const std::string& SubStr, const std::string& S);

// The Index-th field (from 1) of S split at Delimiter; empty when S has fewer fields or
// Index < 1.
std::string ExtractField(const std::string& S, const std::string& Delimiter, int Index);

// Text with each line break (CR LF, LF or CR) made one space, for messages printed one a
// line: the table reader's wrapped errors hold line breaks.
std::string OneLine(std::string_view Text);

} // namespace polyforge
