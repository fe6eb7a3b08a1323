#pragma once
// Built packages on disk for reader tests: written into a test's temporary folder, opened
// with the reader, objects read and released in pairs.

#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace polyforge::testkit {

inline std::filesystem::path WritePackageFile(const TempDir& dir, std::string_view name,
                                              std::span<const uint8_t> bytes) {
    const auto path = dir.Path() / (std::string(name) + ".utx");
    WriteBytes(path, bytes);
    return path;
}

inline std::unique_ptr<TUTPackage> OpenPackage(const TempDir& dir, std::string_view name,
                                               const PackageWriter& writer) {
    return std::make_unique<TUTPackage>(WritePackageFile(dir, name, writer.Build()));
}

// One ReadObject of an export (by reference), released again when the guard ends.
class TObjectRead {
public:
    TObjectRead(TUTPackage& package, int32_t reference, bool interpret = true)
        : FRead(package.GetExport(reference - 1)->UTObject(), interpret) {}

    TUTObject& Object() const { return FRead.Object(); }
    template <class T> T& As() const { return dynamic_cast<T&>(FRead.Object()); }

private:
    TUTObjectRead FRead;
};

} // namespace polyforge::testkit
