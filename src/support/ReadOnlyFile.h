#pragma once
// A file opened for reading at given offsets: POSIX open/pread where available (one system
// call per read, no stream buffer in between), std::FILE elsewhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace polyforge {

class TReadOnlyFile {
public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // Opens FileName and takes its size. EInOutError ("Cannot open file "NAME": REASON")
    // when it cannot be opened or is not a regular file (a folder, a device, a FIFO; a link
    // to a file is followed); the object stays closed then. Never blocks on a FIFO.
    void Open(const std::filesystem::path& FileName);
    void Close() noexcept;
    bool IsOpen() const;
    // Size when it was opened.
    uint64_t Size() const { return FSize; }

    // Fills Dest with Count bytes at Offset; EInOutError ("Cannot read N bytes at offset O
    // of "NAME"") when the read fails or the file ends before them.
    void ReadAt(uint64_t Offset, void* Dest, std::size_t Count);

private:
    [[noreturn]] void FailRead(uint64_t Offset, std::size_t Count) const;

    std::filesystem::path FFileName;
    uint64_t FSize = 0;
#if defined(__unix__) || defined(__APPLE__)
    int FHandle = -1;
#else
    std::FILE* FHandle = nullptr;
#endif
};

} // namespace polyforge
