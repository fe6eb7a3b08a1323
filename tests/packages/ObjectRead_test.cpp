// The read guard leaves an object unread when it ends, whether the read succeeded or threw.

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "testkit/DamagedPackages.h"
#include "testkit/PackageFiles.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
        {"", Sample::KRock, true, false},
        {"", Sample::KInfo, false, false},
        {"serial_size_too_large", Sample::KRock, true, true},
        {"serial_size_too_large", Sample::KRock, false, true},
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
    TempDir dir;
    TUTPackage package(
        WritePackageFile(dir, "palette", DamagedPackage("palette_count_too_large").Bytes));
    TUTObject& texture = package.GetExport(Sample::KRock - 1)->UTObject();
    TUTObject& palette = package.GetExport(Sample::KPal - 1)->UTObject();
    try {
        TUTObjectRead read(texture);
        for (const auto& mip : dynamic_cast<TUTObjectClassTexture&>(texture).Mips)
            (void)mip.Palette();
    } catch (const EUTPackage&) {
    }
    EXPECT_EQ(palette.ReadCount(), 0);
    EXPECT_FALSE(palette.Buffered());
    EXPECT_EQ(texture.ReadCount(), 0);
    EXPECT_EQ(package.OpenCount(), 0);
}

// Objects of many sizes, some larger than half the read ahead, the last ones ending the file.
class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        PackageWriter w;
        constexpr std::size_t KHalf = TUTPackage::KReadAheadSize / 2;
        const std::size_t sizes[] = {10,    3000,  70000, 1,     KHalf + 8000, 500,   2 * KHalf,
                                     40000, 90000, 7,     KHalf, KHalf + 1,    20000, 2};
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            std::vector<uint8_t> bytes(sizes[i]);
            for (std::size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<uint8_t>(b * 7 + i * 31);
            w.AddExport("Sound", "Object" + std::to_string(i), 0, TObjectData{bytes, {}});
        }
        Path = WritePackageFile(Dir, "ahead", w.Build());
    }

    // Each object's data as read alone, with no stream held.
    std::vector<std::vector<uint8_t>> Alone() {
        TUTPackage package(Path);
        std::vector<std::vector<uint8_t>> data;
        for (int32_t i = 0; i < package.ExportCount(); ++i) {
            TUTObjectRead read(package.GetExport(i)->UTObject(), false);
            const auto bytes = read.Object().Data();
            data.emplace_back(bytes.begin(), bytes.end());
        }
        return data;
    }

    TempDir Dir;
    std::filesystem::path Path;
};

TEST_F(ReadAheadTest, ObjectsReadOneAfterAnotherGiveTheirOwnBytes) {
    const auto expected = Alone();
    TUTPackage package(Path);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
        SCOPED_TRACE(i);
        TUTObjectRead read(package.GetExport(i)->UTObject(), false);
        const auto bytes = read.Object().Data();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                               expected[static_cast<std::size_t>(i)].begin(),
                               expected[static_cast<std::size_t>(i)].end()));
    }
    package.CloseStream();
}

TEST_F(ReadAheadTest, OnlyACallerHoldingTheStreamGetsIt) {
    // Object reads alone, even one inside another (a texture's palette), read just their
    // object; the caller's own hold turns the read ahead on.
    TUTPackage package(Path);
    const auto& row = *package.GetExport(1);
    const uint8_t* bytes = nullptr;
    const auto offset = static_cast<uint64_t>(row.SerialOffset);
    const auto size = static_cast<std::size_t>(row.SerialSize);
    package.BeginObjectRead();
    package.BeginObjectRead();
    EXPECT_EQ(package.ReadAhead(offset, size, bytes), nullptr);
    package.OpenStream();
    EXPECT_NE(package.ReadAhead(offset, size, bytes), nullptr);
    package.CloseStream();
    package.EndObjectRead();
    package.EndObjectRead();
    EXPECT_EQ(package.OpenCount(), 0);
}

TEST_F(ReadAheadTest, ObjectsKeptBufferedKeepTheirBytes) {
    // Backwards and never released: every object outside the read ahead that the others
    // still hold is read alone, and all keep their bytes until released.
    const auto expected = Alone();
    TUTPackage package(Path);
    package.OpenStream();
    for (int32_t i = package.ExportCount() - 1; i >= 0; --i)
        package.GetExport(i)->UTObject().ReadObject(false);
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
        SCOPED_TRACE(i);
        const auto bytes = package.GetExport(i)->UTObject().Data();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                               expected[static_cast<std::size_t>(i)].begin(),
                               expected[static_cast<std::size_t>(i)].end()));
    }
    package.CloseStream();
    package.ReleaseObjects();
    EXPECT_TRUE(package.GetExport(0)->UTObject().Data().empty());
}

} // namespace
} // namespace polyforge
