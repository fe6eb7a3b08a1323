#pragma once
// Writing a file so that its final name only ever holds a complete file: the bytes go to a
// temporary name beside it, which is renamed into place on Commit and removed otherwise.
// A symbolic link is written through (the link stays, its target gets the new file); a name
// that holds anything but a regular file is refused, so a device or a pipe is never replaced,
// and so is a file that is read-only or that the user may not write. A file replaced keeps
// its permissions.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace polyforge {

class TAtomicFile {
public:
    // Creates the temporary file beside FileName (beside the target of a link); EInOutError
    // when it cannot, or when FileName exists and is not a regular file or may not be written.
    explicit TAtomicFile(std::filesystem::path FileName);
    // Without a Commit the temporary file is removed and an older file stays untouched.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(const void* Data, std::size_t Size);
    void Write(std::string_view Data) { Write(Data.data(), Data.size()); }
    // Completes the temporary file without renaming it yet.
    void Close();
    // Closes the temporary file and renames it to the final name (replacing an older file).
    void Commit();

    // The name asked for; the file replaced is its link's target when it is a link.
    const std::filesystem::path& FileName() const { return FFileName; }
    const std::filesystem::path& TempName() const { return FTempName; }

private:
    void Discard() noexcept;
    // The permissions of the file to be replaced; nothing when there is none.
    std::optional<std::filesystem::perms> CheckTarget() const;

    std::filesystem::path FFileName;
    std::filesystem::path FTargetName;
    std::filesystem::path FTempName;
    std::FILE* FFile = nullptr;
    bool FClosed = false;
    bool FCommitted = false;
};

// Writes Data as the whole content of FileName through a TAtomicFile.
void WriteFileAtomic(const std::filesystem::path& FileName, std::string_view Data);

// Writes several files as one: every temporary file is complete before the first is renamed
// into place; when any cannot be made, every temporary file goes and all older files stay.
// Stop signals wait while the files are renamed.
void WriteFilesAtomic(const std::vector<std::pair<std::filesystem::path, std::string_view>>& Files);

// Removes the temporary files of every TAtomicFile not yet committed or discarded. Safe in a
// signal handler (it only unlinks), for a program that ends on a signal.
void RemoveTemporaryFiles() noexcept;

} // namespace polyforge
