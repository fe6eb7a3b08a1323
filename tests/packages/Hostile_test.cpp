// Damaged and hostile package files: each defect gives its clear error (type and message),
// never a crash, hang or huge allocation, and the package stays usable afterwards.

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "testkit/DamagedPackages.h"
#include "testkit/PackageBombs.h"
#include "testkit/PackageFiles.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace polyforge {
namespace {

using namespace testkit;

enum class TOutcome {
    OpenFails, // the constructor throws the wrapped table error
    ReadFails, // ReadObject of the fixture's export throws
    PathFails, // the export's full name throws
    Reads,     // everything reads; Check looks at the result
};

enum class TKind { Package, ReadError, InvalidData, Property, IndexError };

bool IsKind(const std::exception& e, TKind kind) {
    switch (kind) {
    case TKind::Package:
        return dynamic_cast<const EUTPackage*>(&e) != nullptr;
    case TKind::ReadError:
        return dynamic_cast<const EUTReadError*>(&e) != nullptr;
    case TKind::InvalidData:
        return dynamic_cast<const EUTInvalidData*>(&e) != nullptr;
    case TKind::Property:
        return dynamic_cast<const EUTProperty*>(&e) != nullptr;
    case TKind::IndexError:
        return dynamic_cast<const EUTIndexError*>(&e) != nullptr;
    }
    return false;
}

struct THostileCase {
    std::string Fixture;
    TOutcome Outcome;
    TKind Kind = TKind::Package;
    // Texts the message must contain, in order. For OpenFails the message also begins with
    // the wrapping text and the file name.
    std::vector<std::string> Message = {};
    // For EUTProperty: texts of the error underneath.
    std::vector<std::string> Detail = {};
};

void ExpectContainsInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const auto& part : parts) {
        const auto found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "\"" << part << "\" missing from \"" << text << "\"";
        at = found + part.size();
    }
}

const std::vector<THostileCase>& HostileCases() {
    using O = TOutcome;
    using K = TKind;
    static const std::vector<THostileCase> cases = {
        {"empty_file", O::OpenFails, K::Package, {"ERROR! This isn't an Unreal package"}},
        {"not_a_package", O::OpenFails, K::Package, {"ERROR! This isn't an Unreal package"}},
        {"truncated_header", O::OpenFails, K::Package, {"Stream read error"}},
        {"name_count_too_large", O::OpenFails, K::Package, {"Name count 2147483647", "cannot fit"}},
        {"name_count_negative", O::OpenFails, K::Package, {"Name count -1 is negative"}},
        {"export_count_too_large",
         O::OpenFails,
         K::Package,
         {"Export count 268435456", "cannot fit"}},
        {"export_count_negative", O::OpenFails, K::Package, {"Export count -2 is negative"}},
        {"import_count_too_large",
         O::OpenFails,
         K::Package,
         {"Import count 268435456", "cannot fit"}},
        {"name_table_offset_past_end", O::OpenFails, K::Package, {"Name table offset"}},
        {"export_table_offset_negative", O::OpenFails, K::Package, {"Export table offset -8"}},
        {"import_table_past_end", O::OpenFails, K::Package, {"Import count", "cannot fit"}},
        {"truncated_name_table", O::OpenFails, K::Package, {"Stream read error", "name"}},
        {"truncated_export_table", O::OpenFails, K::Package, {"Stream read error"}},
        {"generation_count_too_large", O::OpenFails, K::Package, {"generations"}},
        {"heritage_count_too_large", O::OpenFails, K::Package, {"Heritage count 2147483647"}},
        {"heritage_table_past_end", O::OpenFails, K::Package, {"Heritage"}},

        {"export_offset_past_end", O::ReadFails, K::ReadError, {"Stream read error", "Rock"}},
        {"export_data_runs_past_end", O::ReadFails, K::ReadError, {"Stream read error", "Rock"}},
        {"serial_size_too_large", O::ReadFails, K::ReadError, {"Stream read error", "Rock"}},
        {"state_frame_past_object", O::ReadFails, K::ReadError, {"Stream read error"}},

        {"property_size_past_object",
         O::ReadFails,
         K::Property,
         {"Exception reading property Big"},
         {"Stream read error"}},
        {"string_size_past_object",
         O::ReadFails,
         K::Property,
         {"Exception reading property Title"},
         {"Stream read error"}},
        {"str_length_past_object",
         O::ReadFails,
         K::Property,
         {"Exception reading property Title"},
         {"Stream read error"}},
        {"property_name_index_out_of_range",
         O::ReadFails,
         K::Property,
         {"Exception reading property 5000"},
         {"List index out of bounds (5000)"}},
        {"struct_name_index_out_of_range",
         O::ReadFails,
         K::Property,
         {"Exception reading property Where"},
         {"List index out of bounds (5000)"}},
        {"compact_index_too_long",
         O::ReadFails,
         K::Property,
         {"Exception reading property -1"},
         {"List index out of bounds (-1)"}},
        {"compact_index_past_object",
         O::ReadFails,
         K::Property,
         {"Exception reading property"},
         {"Stream read error"}},
        {"array_index_past_object",
         O::ReadFails,
         K::Property,
         {"Exception reading property AmbientBrightness"},
         {"Stream read error", "array index"}},
        {"truncated_property_list",
         O::ReadFails,
         K::Property,
         {"Exception reading property Gravity"},
         {"Stream read error"}},

        {"mip_larger_than_data",
         O::ReadFails,
         K::InvalidData,
         {"Data size 100000 of mip 0 of Rock runs past its object"}},
        {"mip_side_too_large", O::ReadFails, K::InvalidData, {"Size 9000 x 9000 of mip 0 of Rock"}},
        {"blank_mip_side_too_large",
         O::ReadFails,
         K::InvalidData,
         {"Size 9000 x 4 of mip 0 of Rock"}},
        {"mip_dimensions_exceed_data",
         O::ReadFails,
         K::InvalidData,
         {"Data of 16 bytes of mip 0 of Rock cannot hold 4096 x 4096 pixels"}},
        {"mips_without_data_too_large",
         O::ReadFails,
         K::InvalidData,
         {"The mips without data of Rock add up to more than 67108864 pixels"}},
        {"mip_negative_side", O::ReadFails, K::InvalidData, {"Size -16 x 16 of mip 0 of Rock"}},
        {"dxt1_data_too_short",
         O::ReadFails,
         K::InvalidData,
         {"Data of 8 bytes of mip 0 of Ice cannot hold 16 x 16 pixels"}},
        {"mip_position_outside_object",
         O::ReadFails,
         K::InvalidData,
         {"End position of mip 0 of Rock lies outside its object"}},
        {"mip_position_before_object",
         O::ReadFails,
         K::InvalidData,
         {"End position of mip 0 of Rock lies outside its object"}},
        {"mip_count_past_object", O::ReadFails, K::ReadError, {"Stream read error"}},
        {"palette_count_too_large",
         O::ReadFails,
         K::ReadError,
         {"Stream read error", "palette colour"}},
        {"palette_count_negative",
         O::ReadFails,
         K::InvalidData,
         {"palette colour count -1 is negative"}},
        {"font_character_count_too_large",
         O::ReadFails,
         K::ReadError,
         {"Stream read error", "font character"}},
        {"font_pages_past_object", O::ReadFails, K::ReadError, {"Stream read error"}},
        {"spark_count_too_large", O::ReadFails, K::ReadError, {"Stream read error", "spark"}},

        {"palette_self_reference", O::Reads},
        {"palette_loop", O::Reads},
        {"palette_reference_out_of_range", O::Reads},
        {"class_reference_out_of_range", O::Reads},
        {"import_outer_loop", O::Reads},

        {"outer_self_reference", O::PathFails, K::InvalidData, {"object reference 3", "loops"}},
        {"outer_chain_loop", O::PathFails, K::InvalidData, {"object reference 3", "loops"}},
    };
    return cases;
}

class HostilePackage : public ::testing::TestWithParam<THostileCase> {
protected:
    TempDir Dir;
};

// Another object of the sample than the damaged one, which must still read.
int32_t OtherExport(int32_t damaged) {
    return damaged == Sample::KPal ? Sample::KInfo : Sample::KPal;
}

void ExpectReadsAfterwards(TUTPackage& package, int32_t damaged) {
    const int32_t other = OtherExport(damaged);
    TObjectRead read(package, other);
    EXPECT_TRUE(read.Object().Interpreted());
    EXPECT_GT(read.Object().Properties().Count(), 0);
    EXPECT_EQ(package.OpenCount(), 0);
}

TEST_P(HostilePackage, GivesItsErrorAndStaysUsable) {
    const auto& c = GetParam();
    const auto fixture = DamagedPackage(c.Fixture);
    const auto path = WritePackageFile(Dir, c.Fixture, fixture.Bytes);

    if (c.Outcome == TOutcome::OpenFails) {
        TUTPackage package;
        try {
            package.Load(path);
            FAIL() << "opening did not fail";
        } catch (const std::exception& e) {
            EXPECT_TRUE(IsKind(e, c.Kind)) << e.what();
            const std::string message = e.what();
            const std::string prefix = "Exception processing package " + path.string() + "\r\n";
            EXPECT_EQ(message.substr(0, prefix.size()), prefix);
            ExpectContainsInOrder(message.substr(std::min(prefix.size(), message.size())),
                                  c.Message);
        }
        EXPECT_EQ(package.OpenCount(), 0);
        // The same object reads an intact file afterwards.
        package.Load(WritePackageFile(Dir, "good", SampleWriter().Build()));
        EXPECT_EQ(package.ExportCount(), 8);
        ExpectReadsAfterwards(package, 0);
        return;
    }

    TUTPackage package(path);
    ASSERT_EQ(package.ExportCount(), 8);
    auto& object = package.GetExport(fixture.Export - 1)->UTObject();

    if (c.Outcome == TOutcome::PathFails) {
        try {
            (void)object.GetFullName();
            FAIL() << "the full name did not fail";
        } catch (const std::exception& e) {
            EXPECT_TRUE(IsKind(e, c.Kind)) << e.what();
            ExpectContainsInOrder(e.what(), c.Message);
        }
        // The texture's palette lies inside the loop: its read may fail, but only so.
        try {
            TObjectRead read(package, fixture.Export);
        } catch (const EUTInvalidData& e) {
            ExpectContainsInOrder(e.what(), {"loops"});
        }
        ExpectReadsAfterwards(package, Sample::KPal);
        return;
    }

    if (c.Outcome == TOutcome::ReadFails) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            try {
                TObjectRead read(package, fixture.Export);
                FAIL() << "reading did not fail";
            } catch (const std::exception& e) {
                EXPECT_TRUE(IsKind(e, c.Kind)) << e.what();
                ExpectContainsInOrder(e.what(), c.Message);
                if (const auto* p = dynamic_cast<const EUTProperty*>(&e))
                    ExpectContainsInOrder(p->Detail(), c.Detail);
            }
            EXPECT_EQ(object.ReadCount(), 0);
            EXPECT_EQ(package.OpenCount(), 0);
        }
        ExpectReadsAfterwards(package, fixture.Export);
        return;
    }

    TObjectRead read(package, fixture.Export);
    EXPECT_TRUE(read.Object().Interpreted());
    ExpectReadsAfterwards(package, fixture.Export);
}

std::string CaseName(const ::testing::TestParamInfo<THostileCase>& info) {
    return info.param.Fixture;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostilePackage, ::testing::ValuesIn(HostileCases()), CaseName);

TEST(HostilePackageFixtures, EveryDamagedFixtureHasAnExpectation) {
    std::set<std::string> expected;
    for (const auto& c : HostileCases())
        expected.insert(c.Fixture);
    for (const auto& d : DamagedPackages())
        EXPECT_TRUE(expected.count(d.Name)) << d.Name;
    EXPECT_EQ(expected.size(), DamagedPackages().size());
}

class HostileTextures : public ::testing::Test {
protected:
    TempDir Dir;
};

TEST_F(HostileTextures, PalettesThatAreNotPalettesLeaveTheDefaultGreyLevels) {
    for (const char* name :
         {"palette_self_reference", "palette_loop", "palette_reference_out_of_range"}) {
        SCOPED_TRACE(name);
        const auto fixture = DamagedPackage(name);
        TUTPackage package(WritePackageFile(Dir, name, fixture.Bytes));
        TObjectRead read(package, Sample::KRock);
        auto& texture = read.As<TUTObjectClassTexture>();
        ASSERT_EQ(texture.MipCount(), 5);
        for (const auto& mip : texture.Mips) {
            EXPECT_EQ(mip.BitsPerPixel(), 8);
            EXPECT_FALSE(mip.HasPalette());
        }
    }
}

TEST_F(HostileTextures, ANameWrittenManyTimesFindsTheRowsOfEveryCopy) {
    // A name table may repeat a name, in any case; rows named by any copy are found, in row
    // order, and a row whose name index lies outside the table is not.
    PackageWriter w;
    std::vector<int32_t> copies;
    for (int i = 0; i < 12; ++i)
        copies.push_back(w.AddName(i % 2 ? "Rock" : "ROCK"));
    const auto row = [&](int32_t name) {
        TExportRow r;
        r.Name = name;
        r.Data = {EmptyPropertyList(w), {}};
        return w.AddExport(std::move(r));
    };
    row(w.Name("Other"));
    const int32_t first = row(copies[7]);
    row(static_cast<int32_t>(w.NameCount()) + 5);
    const int32_t second = row(copies[2]);
    TUTPackage package(WritePackageFile(Dir, "repeated_names", w.Build()));
    const int32_t found = package.FindObject(utExport, umObjectName, "", "rock", "");
    EXPECT_EQ(found, first - 1);
    EXPECT_EQ(package.FindObject(utExport, umObjectName, "", "rock", "", found + 1), second - 1);
    EXPECT_EQ(package.FindObject(utExport, umObjectName, "", "rock", "", second), -1);
}

TEST_F(HostileTextures, AnUnknownClassReferenceGivesAPlainObject) {
    const auto fixture = DamagedPackage("class_reference_out_of_range");
    TUTPackage package(WritePackageFile(Dir, fixture.Name, fixture.Bytes));
    EXPECT_EQ(package.GetExport(Sample::KInfo - 1)->GetClassName(), "");
    TObjectRead read(package, Sample::KInfo);
    EXPECT_EQ(read.Object().Properties().Count(), 4);
}

TEST_F(HostileTextures, AnImportOuterChainThatLoopsFailsOnlyItsPath) {
    const auto fixture = DamagedPackage("import_outer_loop");
    TUTPackage package(WritePackageFile(Dir, fixture.Name, fixture.Bytes));
    const int32_t palette = package.FindObject(utImport, umObjectName, "", "Palette", "");
    ASSERT_GE(palette, 0);
    EXPECT_EQ(package.GetImport(palette)->GetClassName(), "Class");
    try {
        (void)package.GetImport(palette)->GetGroupPath();
        FAIL() << "no error";
    } catch (const EUTInvalidData& e) {
        EXPECT_NE(std::string(e.what()).find("loops back on itself"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(package.GetExport(Sample::KPal - 1)->GetClassName(), "Palette");
}

TEST_F(HostileTextures, ANameValueOutsideTheTableFailsOnlyWhenShown) {
    PackageWriter w = SampleWriter();
    PropertyListBuilder props(w);
    ByteWriter tag;
    tag.Compact(w.Name("Tag"));
    tag.Byte(0x06); // NameProperty, 1 byte
    tag.Compact(5000);
    props.Bytes(tag.Data());
    w.Export(Sample::KInfo).Data = TObjectData{props.Finish(), {}};
    w.Export(Sample::KInfo).Flags = KDefaultObjectFlags;
    TUTPackage package(WritePackageFile(Dir, "name_value", w.Build()));
    TObjectRead read(package, Sample::KInfo);
    const auto* tagProperty = read.Object().Properties().FindProperty("Tag");
    ASSERT_NE(tagProperty, nullptr);
    try {
        (void)tagProperty->GetValue(-1);
        FAIL() << "no error";
    } catch (const EUTIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5000)");
    }
}

} // namespace
} // namespace polyforge

namespace polyforge {
namespace {

using namespace testkit;

// A full name takes at most 64 outers, each path is made in time linear in its length, and an
// outer outside the tables ends the path after the names that could be made.
TEST_F(HostileTextures, FullNamesOfADeepOuterChainStopAt64) {
    TUTPackage package(WritePackageFile(Dir, "chain", OuterChainBomb(16000).Build()));
    std::string deepest = "G";
    for (int i = 1; i < 64; ++i)
        deepest += ".G";
    EXPECT_EQ(package.GetObjectPath(-1, 64), deepest);
    EXPECT_EQ(package.GetObjectPath(3, 16000), "G.G.G");
    for (const int32_t reference : {65, 16000}) {
        SCOPED_TRACE(reference);
        try {
            (void)package.GetObjectPath(-1, reference);
            FAIL() << "no error";
        } catch (const EUTInvalidData& e) {
            EXPECT_EQ(std::string(e.what()), "The outer chain of object reference " +
                                                 std::to_string(reference) +
                                                 " nests deeper than 64");
        }
    }

    PackageWriter w = SampleWriter();
    w.Export(Sample::KBase).Outer = 900;
    w.Export(Sample::KLava).Outer = -900;
    TUTPackage lost(WritePackageFile(Dir, "lost", w.Build()));
    EXPECT_EQ(lost.GetObjectPath(-1, Sample::KRock), "Base.Rock");
    EXPECT_EQ(lost.GetObjectPath(-1, Sample::KLava), "Lava");
    EXPECT_EQ(lost.GetExport(Sample::KRock - 1)->GetGroupPath(), "Base");
    EXPECT_EQ(lost.GetObjectPath(-1, 900), "");
}

// Structs that unfold into 2^16 members each, in 1000 values of one object: the members
// decoded are capped for the object as a whole, so its texts stay small.
TEST_F(HostileTextures, NestedStructDefinitionsAreCappedPerObject) {
    TUTPackage package(WritePackageFile(Dir, "structs", NestedStructBomb(16, 2, 1000).Build()));
    const int32_t object = package.FindObject(utExport, umObjectName, "", "Thing0", "") + 1;
    ASSERT_GT(object, 0);
    std::size_t members = 0, bytes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass); // read anew, the object has its whole allowance again
        TObjectRead read(package, object);
        ASSERT_EQ(read.Object().Properties().Count(), 1001); // and None
        members = bytes = 0;
        std::string first;
        for (const auto& property : read.Object().Properties()) {
            if (property->PropertyType != ptStruct)
                continue;
            const std::string text = property->GetValue().Text;
            if (first.empty())
                first = text;
            members += static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
            bytes += text.size();
        }
        EXPECT_EQ(first.rfind("(M0=(M0=(M0=", 0), 0u) << first.substr(0, 80);
        EXPECT_LE(members, 65536u);
        EXPECT_GE(members, 65000u);
        EXPECT_LT(bytes, 1u << 20);
    }
}

} // namespace
} // namespace polyforge
