#pragma once
// Writing a file so that its final name only ever holds a complete file: the bytes go to a
// temporary name beside it, which is renamed into place on Commit and removed otherwise.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace polyforge {

class TAtomicFile {
public:
    // Creates the temporary file beside FileName; EInOutError when it cannot.
    explicit TAtomicFile(std::filesystem::path FileName);
    // Without a Commit the temporary file is removed and an older file stays untouched.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(const void* Data, std::size_t Size);
    void Write(std::string_view Data) { Write(Data.data(), Data.size()); }
    // Closes the temporary file and renames it to the final name (replacing an older file).
    void Commit();

    const std::filesystem::path& FileName() const { return FFileName; }
    const std::filesystem::path& TempName() const { return FTempName; }

private:
    void Discard() noexcept;

    std::filesystem::path FFileName;
    std::filesystem::path FTempName;
    std::FILE* FFile = nullptr;
    bool FCommitted = false;
};

// Writes Data as the whole content of FileName through a TAtomicFile.
void WriteFileAtomic(const std::filesystem::path& FileName, std::string_view Data);

} // namespace polyforge
