// The read guard leaves an object unread when it ends, whether the read succeeded or threw.

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "testkit/DamagedPackages.h"
#include "testkit/PackageFiles.h"
#include "testkit/TestData.h"

#include <gtest/gtest.h>
#include <string>

namespace polyforge {
namespace {

using namespace testkit;

TEST(ObjectRead, ReleasesAfterAReadAndAfterAFailedOne) {
    struct TCase {
        std::string Fixture; // empty: the intact sample
        int32_t Export;
        bool Interpret;
        bool Fails;
    };
    const TCase cases[] = {
        {"", Sample::Rock, true, false},
        {"", Sample::Info, false, false},
        {"serial_size_too_large", Sample::Rock, true, true},
        {"serial_size_too_large", Sample::Rock, false, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture + " " + std::to_string(c.Export) +
                     (c.Interpret ? " read" : " buffer"));
        const auto bytes =
            c.Fixture.empty() ? SampleWriter().Build() : DamagedPackage(c.Fixture).Bytes;
        TUTPackage package(WritePackageFile(dir, "guarded", bytes));
        TUTObject& object = package.GetExport(c.Export - 1)->UTObject();
        if (c.Fails) {
            EXPECT_THROW(TUTObjectRead read(object, c.Interpret), EUTReadError);
        } else {
            TUTObjectRead read(object, c.Interpret);
            EXPECT_EQ(&read.Object(), &object);
            EXPECT_EQ(object.ReadCount(), 1);
            EXPECT_TRUE(object.Buffered());
            EXPECT_EQ(object.Interpreted(), c.Interpret);
        }
        EXPECT_EQ(object.ReadCount(), 0);
        EXPECT_FALSE(object.Buffered());
        EXPECT_EQ(package.OpenCount(), 0);
    }
}

// A texture reads its palette on its own; a palette that fails to read is left unread too.
TEST(ObjectRead, FailedPaletteOfATextureIsLeftUnread) {
    RegisterKnownClasses();
    TempDir dir;
    TUTPackage package(
        WritePackageFile(dir, "palette", DamagedPackage("palette_count_too_large").Bytes));
    TUTObject& texture = package.GetExport(Sample::Rock - 1)->UTObject();
    TUTObject& palette = package.GetExport(Sample::Pal - 1)->UTObject();
    try {
        TUTObjectRead read(texture);
        for (const auto& mip : dynamic_cast<TUTObjectClassTexture&>(texture).Mips)
            (void)mip->Palette();
    } catch (const EUTPackage&) {
    }
    EXPECT_EQ(palette.ReadCount(), 0);
    EXPECT_FALSE(palette.Buffered());
    EXPECT_EQ(texture.ReadCount(), 0);
    EXPECT_EQ(package.OpenCount(), 0);
}

} // namespace
} // namespace polyforge
