#include "support/AtomicFile.h"

#include "support/Errors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace polyforge {
namespace {

std::string Reason(int Error) {
    return Error ? std::strerror(Error) : "unknown error";
}

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return "." + std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

} // namespace

TAtomicFile::TAtomicFile(std::filesystem::path FileName) : FFileName(std::move(FileName)) {
    for (int attempt = 0; attempt < 16 && !FFile; ++attempt) {
        FTempName = FFileName;
        FTempName += UniqueSuffix();
        errno = 0;
        FFile = std::fopen(FTempName.string().c_str(), "wbx");
        if (!FFile && errno != EEXIST)
            break;
    }
    if (!FFile)
        throw EInOutError("Cannot create file " + FFileName.string() + ": " + Reason(errno));
}

TAtomicFile::~TAtomicFile() {
    if (!FCommitted)
        Discard();
}

void TAtomicFile::Discard() noexcept {
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove(FTempName, ec);
}

void TAtomicFile::Write(const void* Data, std::size_t Size) {
    if (!FFile)
        throw EInOutError("Cannot write file " + FFileName.string() + ": it is closed");
    if (Size && std::fwrite(Data, 1, Size, FFile) != Size) {
        const int error = errno;
        Discard();
        throw EInOutError("Cannot write file " + FFileName.string() + ": " + Reason(error));
    }
}

void TAtomicFile::Commit() {
    if (!FFile)
        throw EInOutError("Cannot write file " + FFileName.string() + ": it is closed");
    errno = 0;
    const bool flushed = std::fflush(FFile) == 0;
    int error = errno;
    const bool closed = std::fclose(FFile) == 0;
    FFile = nullptr;
    if (!flushed || !closed) {
        if (flushed)
            error = errno;
        Discard();
        throw EInOutError("Cannot write file " + FFileName.string() + ": " + Reason(error));
    }
    std::error_code ec;
    std::filesystem::rename(FTempName, FFileName, ec);
    if (ec) {
        Discard();
        throw EInOutError("Cannot rename " + FTempName.string() + " to " + FFileName.string() +
                          ": " + ec.message());
    }
    FCommitted = true;
}

void WriteFileAtomic(const std::filesystem::path& FileName, std::string_view Data) {
    TAtomicFile file(FileName);
    file.Write(Data);
    file.Commit();
}

} // namespace polyforge
