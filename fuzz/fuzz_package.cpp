// Fuzz target of the package reader: opens the input as a package, reads and interprets
// every export, shows every property (enum names and structs through the type definitions)
// and every definition's values, and decodes every texture. Format errors of the
// reader's own families are expected; anything else (another exception, a crash, a leak,
// a hang) is a finding.

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace polyforge;

// The reader opens files only, so each input goes to one file of this process: Core.u in a
// folder of its own, where Engine.u is the same file. Type lookups that follow imports of
// Core or Engine open the input again as their dependency, walks through it included.
const std::filesystem::path& InputPath() {
    static const std::filesystem::path path = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("polyforge-fuzz-package-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const auto input = folder / "Core.u";
        std::filesystem::remove(folder / "Engine.u", ec);
        std::filesystem::create_symlink("Core.u", folder / "Engine.u", ec);
        return input;
    }();
    return path;
}

bool WriteInput(const uint8_t* Data, std::size_t Size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = (Size == 0 || std::fwrite(Data, 1, Size, f) == Size);
    return std::fclose(f) == 0 && ok;
}

void Touch(const std::string& Text) {
    // Keeps the texts from being optimised away.
    volatile std::size_t sink = Text.size();
    (void)sink;
}

void ShowRows(const TUTPackage& Package) {
    for (int32_t i = 0; i < Package.ExportCount(); ++i) {
        const auto* row = Package.GetExport(i);
        try {
            Touch(row->GetClassName());
            Touch(row->GetObjectName());
            Touch(row->GetGroupPath());
        } catch (const EUTPackage&) {
        }
    }
    for (int32_t i = 0; i < Package.ImportCount(); ++i) {
        const auto* row = Package.GetImport(i);
        try {
            Touch(row->GetClassName());
            Touch(row->GetGroupPath());
        } catch (const EUTPackage&) {
        }
    }
    try {
        Touch(std::to_string(
            Package.FindObject(utExport, umObjectName | umClassName, "", "Texture", "Texture")));
        // Every row of a few names, going on from each find as the texture lookup does.
        const auto& names = Package.Names();
        for (std::size_t n = 0; n < names.size() && n < 16; ++n)
            for (int32_t at = Package.FindObject(utExport, umObjectName, "", names[n].Name, "");
                 at >= 0;
                 at = Package.FindObject(utExport, umObjectName, "", names[n].Name, "", at + 1))
                Touch(std::to_string(at));
    } catch (const EUTPackage&) {
    }
}

void ShowObject(TUTObject& Object) {
    for (const auto& property : Object.Properties()) {
        try {
            const auto value = property->GetValue(-1);
            Touch(value.Text);
            Touch(VarToString(value.Variant));
            for (int32_t member = 0; member < 9; ++member)
                Touch(property->GetValue(member).Text);
        } catch (const EUTPackage&) {
        }
    }
    Touch(std::to_string(int64_t{Object.EnumReference()} + Object.ValueCount() + Object.Children() +
                         Object.NextField() + Object.SuperField()));
    for (int32_t i = 0; i < 3; ++i)
        Touch(Object.GetValueName(i));
    Touch(Object.GetTypeName());
    if (auto* texture = dynamic_cast<TUTObjectClassTexture*>(&Object)) {
        for (int32_t i = 0; i < texture->MipCount(); ++i) {
            const TBitmap* mip = texture->GetMip(i);
            if (mip && !mip->Empty())
                Touch(std::to_string(mip->Pixel(mip->Width() - 1, mip->Height() - 1).R));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    if (!WriteInput(Data, Size))
        return 0;
    try {
        TUTPackage package(InputPath());
        ShowRows(package);
        for (int32_t i = 0; i < package.ExportCount(); ++i) {
            TUTObject& object = package.GetExport(i)->UTObject();
            try {
                object.ReadObject(true);
                ShowObject(object);
            } catch (const EUTPackage&) {
            }
            object.ReleaseObject();
        }
        // Reading again from the released state must hold up too.
        if (package.ExportCount() > 0) {
            try {
                TUTObject& first = package.GetExport(0)->UTObject();
                first.ReadObject(false);
                first.ReleaseObject();
            } catch (const EUTPackage&) {
            }
        }
        package.ReleaseObjects();
    } catch (const EUTPackage&) {
    } catch (const EInOutError&) {
    }
    return 0;
}
