#pragma once
// Small system services shared by several units: the program's log, wildcard file search,
// entries found without regard to case, relative paths and temporary files. None of them shows
// anything; all swallow their own errors (RelativePath cannot fail).

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge {

// Files found by FindFiles; its count is the vector's size.
using TFileNames = std::vector<std::filesystem::path>;

// The running program's file (absolute); empty when the system cannot tell.
std::filesystem::path ExecutablePath();

// Appends "[date time] Text" to the log: the file of SetLogFile, by default the executable's
// path with the extension ".log". The first call of a run deletes the previous run's log
// first and makes its folder when missing. Never fails.
void WriteLog(const std::string& Text);

// Where WriteLog writes from now on (a front chooses it before the first entry); empty
// brings back the default beside the executable.
void SetLogFile(const std::filesystem::path& File);

// The file WriteLog writes, for messages that send the user to it.
std::filesystem::path LogFile();

// Appends to Files every plain file in Directory (made absolute) whose name matches Mask
// ("*" and "?", without regard to case), in name order without regard to case. Folders are
// not returned; errors end the search silently with what was found.
void FindFiles(const std::filesystem::path& Directory, const std::string& Mask, TFileNames& Files);

// The entry of Directory named Name without regard to ASCII case, as spelled on disk; the
// exact spelling wins when it exists. Only entries Accept takes count (any, without one).
// Nothing when none matches; errors end the search silently.
std::optional<std::filesystem::path>
FindEntryIgnoringCase(const std::filesystem::path& Directory, const std::string& Name,
                      const std::function<bool(const std::filesystem::path&)>& Accept = {});

// True when A and B name one file: the same path, or one file reached under two spellings (a
// link, or letter case where the file system ignores it). Never a compare of names without
// regard to case, since two files may differ in nothing else.
bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B);
// Base joined with Text, a path whose components are separated by "\" or "/". Each
// component that names an existing entry is spelled as on disk, found without regard to
// case (the exact spelling wins); the rest stay as written. An absolute Text ("/x",
// "\x", "C:\x") is taken on its own.
std::filesystem::path ResolveGamePath(const std::filesystem::path& Base, std::string_view Text);

// The class sources' folder of a package in the game folder, <Game>/<PackageName>/Classes,
// each part spelled as on disk when it exists.
std::filesystem::path PackageClassesFolder(const std::filesystem::path& Game,
                                           const std::string& PackageName);

// True when Name matches the wildcard Mask ("*", "?") without regard to ASCII case.
bool MatchesMask(const std::string& Name, const std::string& Mask);

// Path relative to BaseDirectory (which is meant to end in a separator). Works on this
// platform's paths, where the root plays the drive's role, and on Windows-style paths
// ("C:\UT\Maps\Box.t3d"), whose separator style it takes from the input. Components compare
// without regard to case on Windows-style paths, exactly elsewhere. Without a shared root
// the absolute Path comes back; with only the root shared, a path from the root.
std::string RelativePath(const std::string& Path, const std::string& BaseDirectory);

// Opens FileName for writing in binary mode only when no file has that name yet; null when
// it cannot (errno says why).
std::FILE* CreateNewFile(const std::filesystem::path& FileName);

// The system's temporary folder with a trailing separator; empty on failure.
std::string GetTempDirectory();

// Creates a new empty file in GetTempDirectory() named from the first three characters of
// Prefix, a unique hexadecimal number and ".tmp"; returns its full name, empty on failure.
std::string GetTempFile(const std::string& Prefix);

} // namespace polyforge
