// Round trips: what the testkit's package writer builds, the reader reads back.

#include "packages/ByteReader.h"
#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "testkit/DamagedPackages.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace polyforge {
namespace {

using namespace testkit;

class PackageRoundTrip : public ::testing::Test {
protected:
    TempDir Dir;
};

// ---- encodings

TEST(PackageEncoding, CompactIndexMatchesTheWorkedExamplesAndRoundTrips) {
    const struct {
        int32_t Value;
        std::vector<uint8_t> Bytes;
    } examples[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {64, {0x40, 0x01}},
        {-8192, {0xC0, 0x80, 0x01}},
        {268435455, {0x7F, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.Value);
        EXPECT_EQ(EncodeCompactIndex(e.Value), e.Bytes);
    }
    for (int32_t v :
         {0, 1, -1, 63, -64, 8191, 8192, -1048576, 1 << 27, INT_MAX, INT_MIN + 1, INT_MIN}) {
        SCOPED_TRACE(v);
        const auto bytes = EncodeCompactIndex(v);
        ASSERT_LE(bytes.size(), 5u);
        TByteReader reader(bytes);
        EXPECT_EQ(reader.ReadCompactIndex(), v);
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST(PackageEncoding, ArrayIndexFormsMatchTheWorkedExamples) {
    EXPECT_EQ(EncodeArrayIndex(5, TIndexForm::Auto), (std::vector<uint8_t>{0x05}));
    EXPECT_EQ(EncodeArrayIndex(258, TIndexForm::Auto), (std::vector<uint8_t>{0x81, 0x02}));
    EXPECT_EQ(EncodeArrayIndex(256, TIndexForm::FourBytes),
              (std::vector<uint8_t>{0xC0, 0x00, 0x01, 0x00}));
    EXPECT_EQ(EncodeArrayIndex(100000, TIndexForm::Auto).size(), 4u);
}

// ---- tables

class TablesByVersion : public PackageRoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(TablesByVersion, SamplePackageTablesReadBackAsWritten) {
    const auto version = static_cast<uint16_t>(GetParam());
    auto writer = SampleWriter(version);
    writer.SetPackageFlags(0x81);
    const auto built = writer.BuildWithLayout();
    TUTPackage package(WritePackageFile(Dir, "Sample", built.Bytes));

    EXPECT_EQ(package.FileVersion(), version);
    EXPECT_EQ(package.PackageFlags(), 0x81u);
    ASSERT_EQ(package.Names().size(), writer.NameCount());
    for (std::size_t i = 0; i < writer.NameCount(); ++i) {
        EXPECT_EQ(package.Names()[i].Name, writer.NameTexts()[i]);
        EXPECT_EQ(package.Names()[i].Flags, KDefaultNameFlags);
    }

    const struct {
        const char* Class;
        const char* FullName;
        const char* Group;
    } exports[] = {{"Package", "Base", ""},          {"Palette", "Base.Pal", "Base"},
                   {"Texture", "Base.Rock", "Base"}, {"Texture", "Base.Ice", "Base"},
                   {"FireTexture", "Lava", ""},      {"Font", "Small", ""},
                   {"ZoneInfo", "Info", ""},         {"Texture", "Base.Comp", "Base"}};
    ASSERT_EQ(package.ExportCount(), 8);
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
        SCOPED_TRACE(exports[i].FullName);
        auto* row = package.GetExport(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->ExportIndex(), i);
        EXPECT_EQ(row->GetClassName(), exports[i].Class);
        EXPECT_EQ(row->GetGroupPath(), exports[i].Group);
        EXPECT_EQ(row->UTObject().GetFullName(), exports[i].FullName);
        EXPECT_EQ(row->SerialOffset, static_cast<int32_t>(built.Layout.ExportDataOffsets[i]));
        EXPECT_EQ(row->SerialSize, static_cast<int32_t>(writer.Export(i + 1).Data.Bytes.size()));
    }
    EXPECT_EQ(package.GetExport(Sample::KInfo - 1)->ObjectFlags & KStateFrameFlag, KStateFrameFlag);

    ASSERT_EQ(package.ImportCount(), static_cast<int32_t>(writer.ImportCount()));
    const int32_t fire =
        package.FindObject(utImport, umObjectName | umClassName, "", "firetexture", "CLASS");
    ASSERT_GE(fire, 0);
    EXPECT_EQ(package.GetImport(fire)->GetGroupPath(), "Fire");
    EXPECT_EQ(package.GetObjectPath(-1, -(fire + 1)), "Fire.FireTexture");
    const int32_t engine = package.FindObject(utImport, umObjectName, "", "Engine", "");
    ASSERT_GE(engine, 0);
    EXPECT_EQ(package.GetImport(engine)->GetClassName(), "Package");
    EXPECT_EQ(package.GetImport(engine)->GetGroupPath(), "");

    if (version >= 68) {
        ASSERT_EQ(package.Generations().size(), 1u);
        EXPECT_EQ(package.Generations()[0].ExportCount, 8);
        EXPECT_EQ(package.Generations()[0].NameCount, static_cast<int32_t>(writer.NameCount()));
        EXPECT_EQ(package.Heritage().size(), 1u);
    } else {
        EXPECT_TRUE(package.Generations().empty());
        EXPECT_EQ(package.Heritage().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions61To69, TablesByVersion, ::testing::Range(61, 70));

TEST_F(PackageRoundTrip, HeritageBelow68AndGuidWithGenerationsFrom68) {
    const std::array<uint8_t, 16> a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::array<uint8_t, 16> b{0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC};
    PackageWriter old(67);
    old.SetHeritage({a, b});
    old.AddGroup("G");
    TUTPackage oldPackage(WritePackageFile(Dir, "v67", old.Build()));
    EXPECT_EQ(oldPackage.Heritage(), (std::vector<TGuid>{a, b}));

    PackageWriter current(68);
    current.SetHeritage({b});
    current.SetGenerations({{3, 10}, {7, 20}});
    current.AddGroup("G");
    TUTPackage newPackage(WritePackageFile(Dir, "v68", current.Build()));
    EXPECT_EQ(newPackage.Heritage(), (std::vector<TGuid>{b}));
    ASSERT_EQ(newPackage.Generations().size(), 2u);
    EXPECT_EQ(newPackage.Generations()[1].ExportCount, 7);
    EXPECT_EQ(newPackage.Generations()[1].NameCount, 20);
}

TEST_F(PackageRoundTrip, BothNameFormsAndTheSizedLengthKeepsOnlyItsLowByte) {
    PackageWriter old(63);
    old.AddName("Zero terminated");
    TUTPackage oldPackage(WritePackageFile(Dir, "v63", old.Build()));
    ASSERT_EQ(oldPackage.Names().size(), 1u);
    EXPECT_EQ(oldPackage.Names()[0].Name, "Zero terminated");

    PackageWriter sized(64);
    sized.AddName("Sized");
    ByteWriter empty; // length 0: an empty name, no bytes
    empty.Compact(0);
    empty.UInt(5);
    sized.AddRawName(empty.Data());
    ByteWriter long300; // length 300 reads 300 mod 256 = 44 bytes and keeps 43
    long300.Compact(300);
    long300.Text(std::string(43, 'x'));
    long300.Byte(0);
    long300.UInt(6);
    sized.AddRawName(long300.Data());
    sized.AddName("After");
    TUTPackage sizedPackage(WritePackageFile(Dir, "v64", sized.Build()));
    ASSERT_EQ(sizedPackage.Names().size(), 4u);
    EXPECT_EQ(sizedPackage.Names()[0].Name, "Sized");
    EXPECT_EQ(sizedPackage.Names()[1].Name, "");
    EXPECT_EQ(sizedPackage.Names()[1].Flags, 5u);
    EXPECT_EQ(sizedPackage.Names()[2].Name, std::string(43, 'x'));
    EXPECT_EQ(sizedPackage.Names()[2].Flags, 6u);
    EXPECT_EQ(sizedPackage.Names()[3].Name, "After");
}

TEST_F(PackageRoundTrip, EmptyExportHasNoSerialOffset) {
    PackageWriter w;
    TExportRow row;
    row.Class = w.ClassReference("Texture");
    row.Name = w.Name("Nothing");
    w.AddExport(row);
    w.AddGroup("After");
    TUTPackage package(WritePackageFile(Dir, "Empty", w.Build()));
    ASSERT_EQ(package.ExportCount(), 2);
    EXPECT_EQ(package.GetExport(0)->SerialSize, 0);
    EXPECT_EQ(package.GetExport(0)->SerialOffset, 0);
    EXPECT_EQ(package.GetExport(1)->GetObjectName(), "After");
    TObjectRead read(package, 1);
    EXPECT_FALSE(read.Object().Interpreted());
    EXPECT_EQ(read.Object().Properties().Count(), 0);
}

// ---- properties

struct TPropertyCase {
    std::string Label;
    std::function<void(PropertyListBuilder&)> Write;
    std::string Name;
    int32_t ArrayIndex;
    int32_t Type;
    std::vector<uint8_t> Value;
    std::optional<std::string> Text; // none: the text is not checked
    std::string TypeName = {};
};

std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
    ByteWriter w;
    for (int32_t v : values)
        w.Int(v);
    return w.Data();
}

std::vector<uint8_t> FloatsLe(std::initializer_list<float> values) {
    ByteWriter w;
    for (float v : values)
        w.Float(v);
    return w.Data();
}

std::vector<uint8_t> Chars(const std::string& text) {
    std::vector<uint8_t> v(text.begin(), text.end());
    v.push_back(0);
    return v;
}

// Exports of the package every property case is written into.
constexpr int32_t KPropTex = 2, KPropObject = 3;

std::vector<TPropertyCase> PropertyCases() {
    using F = TSizeForm;
    using I = TIndexForm;
    std::vector<TPropertyCase> cases = {
        {"byte fixed code", [](auto& p) { p.Byte("B", 200); }, "B", -1, ptByte, {200}, "200"},
        {"byte size byte", [](auto& p) { p.Byte("B", 7, {}, F::Byte); }, "B", -1, ptByte, {7}, "7"},
        {"byte size word", [](auto& p) { p.Byte("B", 7, {}, F::Word); }, "B", -1, ptByte, {7}, "7"},
        {"byte size int", [](auto& p) { p.Byte("B", 7, {}, F::Int); }, "B", -1, ptByte, {7}, "7"},
        {"int fixed code", [](auto& p) { p.Int("I", -7); }, "I", -1, ptInt, Le32({-7}), "-7"},
        {"int size byte", [](auto& p) { p.Int("I", 9, {}, F::Byte); }, "I", -1, ptInt, Le32({9}),
         "9"},
        {"int size word", [](auto& p) { p.Int("I", 9, {}, F::Word); }, "I", -1, ptInt, Le32({9}),
         "9"},
        {"int size int", [](auto& p) { p.Int("I", 9, {}, F::Int); }, "I", -1, ptInt, Le32({9}),
         "9"},
        {"bool true", [](auto& p) { p.Bool("bOn", true); }, "bOn", -1, ptBool, Le32({1}), "True"},
        {"bool false", [](auto& p) { p.Bool("bOn", false); }, "bOn", -1, ptBool, Le32({0}),
         "False"},
        {"float", [](auto& p) { p.Float("F", 1.5f); }, "F", -1, ptFloat, FloatsLe({1.5f}), "1.50"},
        {"float size int", [](auto& p) { p.Float("F", -0.25f, {}, F::Int); }, "F", -1, ptFloat,
         FloatsLe({-0.25f}), "-0.25"},
        {"object export", [](auto& p) { p.Object("Skin", KPropTex); }, "Skin", -1, ptObject,
         Le32({KPropTex}), "Texture'Base.Tex'"},
        {"object none", [](auto& p) { p.Object("Skin", 0); }, "Skin", -1, ptObject, Le32({0}),
         "None"},
        {"object size word", [](auto& p) { p.Object("Skin", KPropTex, {}, F::Word); }, "Skin", -1,
         ptObject, Le32({KPropTex}), "Texture'Base.Tex'"},
        {"string code 0", [](auto& p) { p.String("S", ""); }, "S", -1, ptString, Chars(""), "\"\""},
        {"string code 1", [](auto& p) { p.String("S", "a"); }, "S", -1, ptString, Chars("a"),
         "\"a\""},
        {"string code 2", [](auto& p) { p.String("S", "abc"); }, "S", -1, ptString, Chars("abc"),
         "\"abc\""},
        {"string code 3", [](auto& p) { p.String("S", std::string(11, 'c')); }, "S", -1, ptString,
         Chars(std::string(11, 'c')), "\"" + std::string(11, 'c') + "\""},
        {"string code 4", [](auto& p) { p.String("S", std::string(15, 'd')); }, "S", -1, ptString,
         Chars(std::string(15, 'd')), "\"" + std::string(15, 'd') + "\""},
        {"string code 5", [](auto& p) { p.String("S", std::string(40, 'e')); }, "S", -1, ptString,
         Chars(std::string(40, 'e')), "\"" + std::string(40, 'e') + "\""},
        {"string code 6", [](auto& p) { p.String("S", std::string(300, 'f')); }, "S", -1, ptString,
         Chars(std::string(300, 'f')), "\"" + std::string(300, 'f') + "\""},
        {"string code 7", [](auto& p) { p.String("S", std::string(70000, 'g')); }, "S", -1,
         ptString, Chars(std::string(70000, 'g')), std::nullopt},
        {"str", [](auto& p) { p.Str("S", "abc"); }, "S", -1, ptStr, Chars("abc"), "\"abc\""},
        {"str long length", [](auto& p) { p.Str("S", std::string(200, 'h')); }, "S", -1, ptStr,
         Chars(std::string(200, 'h')), "\"" + std::string(200, 'h') + "\""},
        {"color",
         [](auto& p) { p.Color("C", 255, 128, 0, 0); },
         "C",
         -1,
         ptStruct,
         {255, 128, 0, 0},
         "(R=255,G=128,B=0,A=0)",
         "Color"},
        {"vector", [](auto& p) { p.Vector("V", 1, 2, 3); }, "V", -1, ptStruct, FloatsLe({1, 2, 3}),
         "(X=1.00,Y=2.00,Z=3.00)", "Vector"},
        {"vector size byte",
         [](auto& p) {
             const auto v = FloatsLe({1, 2, 3});
             p.Struct("V", "Vector", v, {}, F::Byte);
         },
         "V", -1, ptStruct, FloatsLe({1, 2, 3}), "(X=1.00,Y=2.00,Z=3.00)", "Vector"},
        {"rotator", [](auto& p) { p.Rotator("R", 1, -2, 3); }, "R", -1, ptStruct, Le32({1, -2, 3}),
         "(Pitch=1,Yaw=-2,Roll=3)", "Rotator"},
        {"point region", [](auto& p) { p.PointRegion("Region", KPropTex, 5, 3); }, "Region", -1,
         ptStruct, Le32({KPropTex, 5, 3}), "(Zone=Texture'Base.Tex', iLeaf=5, ZoneNumber=3)",
         "PointRegion"},
        {"point region size int", [](auto& p) { p.PointRegion("Region", 0, -1, 0, F::Int); },
         "Region", -1, ptStruct, Le32({0, -1, 0}), "(Zone=None, iLeaf=-1, ZoneNumber=0)",
         "PointRegion"},
        {"scale", [](auto& p) { p.Scale("S", 1, 2, 3, 0.5f, 6); }, "S", -1, ptStruct,
         [] {
             auto v = FloatsLe({1, 2, 3, 0.5f});
             v.push_back(6);
             return v;
         }(),
         "(X=1.00, Y=2.00, Z=3.00, SheerRate=0.50, SheerAxis=SHEER_ZY)", "Scale"},
        {"plane", [](auto& p) { p.Plane("P", "Plane", 1, 2, 3, 4); }, "P", -1, ptStruct,
         FloatsLe({1, 2, 3, 4}), "(X=1.00, Y=2.00, Z=3.00, W=4.00)", "Plane"},
        {"sphere", [](auto& p) { p.Plane("P", "Sphere", 1, 2, 3, 4); }, "P", -1, ptStruct,
         FloatsLe({1, 2, 3, 4}), "(X=1.00, Y=2.00, Z=3.00, W=4.00)", "Sphere"},
        {"unknown struct",
         [](auto& p) {
             const uint8_t v[] = {1, 2, 3};
             p.Struct("M", "Mystery", v);
         },
         "M",
         -1,
         ptStruct,
         {1, 2, 3},
         std::nullopt,
         "Mystery"},
        {"index one byte", [](auto& p) { p.Int("A", 1, {5}); }, "A", 5, ptInt, Le32({1}), "1"},
        {"index one byte max", [](auto& p) { p.Int("A", 1, {127}); }, "A", 127, ptInt, Le32({1}),
         "1"},
        {"index two bytes", [](auto& p) { p.Int("A", 1, {258}); }, "A", 258, ptInt, Le32({1}), "1"},
        {"index two bytes max", [](auto& p) { p.Int("A", 1, {0x3FFF}); }, "A", 0x3FFF, ptInt,
         Le32({1}), "1"},
        {"index two bytes small",
         [](auto& p) {
             p.Int("A", 1, {3, I::TwoBytes});
         },
         "A", 3, ptInt, Le32({1}), "1"},
        {"index four bytes",
         [](auto& p) {
             p.Int("A", 1, {256, I::FourBytes});
         },
         "A", 256, ptInt, Le32({1}), "1"},
        {"index four bytes max", [](auto& p) { p.Int("A", 1, {0x3FFFFFFF}); }, "A", 0x3FFFFFFF,
         ptInt, Le32({1}), "1"},
        {"index on byte", [](auto& p) { p.Byte("A", 4, {2}); }, "A", 2, ptByte, {4}, "4"},
        {"index on struct", [](auto& p) { p.Vector("A", 0, 0, 1, {2}); }, "A", 2, ptStruct,
         FloatsLe({0, 0, 1}), "(X=0.00,Y=0.00,Z=1.00)", "Vector"},
        {"index on string",
         [](auto& p) {
             p.String("A", "x", {1, I::FourBytes});
         },
         "A", 1, ptString, Chars("x"), "\"x\""},
        {"index on str", [](auto& p) { p.Str("A", "y", {300}); }, "A", 300, ptStr, Chars("y"),
         "\"y\""},
        {"index on name",
         [](auto& p) { p.NameValue("A", "Torch", {1}); },
         "A",
         1,
         ptName,
         {},
         "Torch"},
    };
    return cases;
}

TEST_F(PackageRoundTrip, EveryPropertyTypeSizeCodeAndArrayIndexForm) {
    for (const auto& c : PropertyCases()) {
        SCOPED_TRACE(c.Label);
        PackageWriter w;
        const int32_t base = w.AddGroup("Base");
        const int32_t tex =
            w.AddExport("Texture", "Tex", base, TObjectData{EmptyPropertyList(w), {}});
        PropertyListBuilder props(w);
        c.Write(props);
        props.Int("After", 42);
        const int32_t object = w.AddExport("Actor", "Props", 0, TObjectData{props.Finish(), {}});
        ASSERT_EQ(tex, KPropTex);
        ASSERT_EQ(object, KPropObject);
        const int32_t nameIndex = w.Name("Torch");
        auto package = OpenPackage(Dir, "Props", w);

        TObjectRead read(*package, KPropObject);
        const auto& list = read.Object().Properties();
        ASSERT_EQ(list.Count(), 3);
        const auto* p = list.GetProperty(0);
        EXPECT_TRUE(p->Valid);
        EXPECT_EQ(p->Name, c.Name);
        EXPECT_EQ(p->ArrayIndex, c.ArrayIndex);
        EXPECT_EQ(p->PropertyType, c.Type);
        EXPECT_EQ(p->TypeName, c.TypeName);
        EXPECT_EQ(p->Value, c.Type == ptName ? Le32({nameIndex}) : c.Value);
        if (c.Text) {
            EXPECT_EQ(p->GetValue(-1).Text, *c.Text);
        }
        const auto* after = list.GetProperty(1);
        EXPECT_EQ(after->Name, "After");
        EXPECT_EQ(VarToInteger(after->GetValue(-1).Variant), 42);
        EXPECT_EQ(list.GetProperty(2)->PropertyType, ptNone);
    }
}

TEST_F(PackageRoundTrip, UnreadableTypeCodesStopTheListWithANote) {
    for (uint8_t type : {0, 8, 9, 11, 12, 14, 15}) {
        SCOPED_TRACE(static_cast<int>(type));
        PackageWriter w;
        PropertyListBuilder props(w);
        props.Int("First", 1);
        const uint8_t value[] = {1, 2, 3, 4};
        props.Raw("Odd", type, 4, value);
        props.Int("NeverRead", 2);
        const int32_t object = w.AddExport("Actor", "Props", 0, TObjectData{props.Finish(), {}});
        auto package = OpenPackage(Dir, "Odd", w);
        TObjectRead read(*package, object);
        const auto& list = read.Object().Properties();
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetProperty(0)->Name, "First");
        EXPECT_EQ(list.GetProperty(1)->PropertyType, ptUnreadable);
        const char digits[] = "0123456789ABCDEF";
        EXPECT_EQ(list.GetProperty(1)->TypeName, std::string("Unknown type 0x") +
                                                     digits[type >> 4] + digits[type & 15] +
                                                     ", scan stopped");
    }
}

TEST_F(PackageRoundTrip, ArrayElementsStoredWithoutIndexGetIndexZero) {
    PackageWriter w;
    PropertyListBuilder props(w);
    props.Object("Skins", 0)
        .Object("Skins", 0, {1})
        .Object("Skins", 0, {2})
        .Object("MultiSkins", 0);
    const int32_t object = w.AddExport("Actor", "Props", 0, TObjectData{props.Finish(), {}});
    auto package = OpenPackage(Dir, "Arrays", w);
    TObjectRead read(*package, object);
    const auto& list = read.Object().Properties();
    EXPECT_EQ(list.FindProperty("Skins[0]"), list.GetProperty(0));
    EXPECT_EQ(list.FindProperty("skins[2]"), list.GetProperty(2));
    EXPECT_EQ(list.FindProperty("Skins"), nullptr);
    EXPECT_EQ(list.GetProperty(3)->ArrayIndex, 0);
}

TEST_F(PackageRoundTrip, StateFramesAreSkippedWithAndWithoutCodeOffset) {
    for (int32_t node : {0, 5, 300}) {
        SCOPED_TRACE(node);
        PackageWriter w;
        ObjectWriter out;
        out.StateFrame(node, 7, 0x0123456789ABCDEFull, -1, 8000);
        out.Bytes(PropertyListBuilder(w).Byte("Level", 3).Finish());
        const int32_t object = w.AddExport("Actor", "Stateful", 0, std::move(out).Finish(),
                                           KDefaultObjectFlags | KStateFrameFlag);
        auto package = OpenPackage(Dir, "State", w);
        TObjectRead read(*package, object);
        const auto& list = read.Object().Properties();
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetProperty(0)->Name, "Level");
        EXPECT_EQ(list.GetProperty(0)->GetValue(-1).Text, "3");
    }
}

TEST_F(PackageRoundTrip, ClassObjectsHaveNoProperties) {
    PackageWriter w;
    TExportRow row;
    row.Name = w.Name("MyClass");
    row.Data = TObjectData{{1, 2, 3, 4}, {}};
    const int32_t object = w.AddExport(row);
    auto package = OpenPackage(Dir, "Class", w);
    TObjectRead read(*package, object);
    EXPECT_EQ(read.Object().Properties().Count(), 0);
    EXPECT_EQ(package->GetExport(0)->GetClassName(), "");
}

// ---- textures, palettes, fonts

TRGB Expand565(uint16_t c) {
    return TRGB{static_cast<uint8_t>((c & 0xF800) >> 8), static_cast<uint8_t>((c & 0x7E0) >> 3),
                static_cast<uint8_t>((c & 31) << 3)};
}

// The colour DXT1 data gives pixel (x, y) of a width-wide mip.
TRGB Dxt1Pixel(const std::vector<uint8_t>& data, int32_t width, int32_t x, int32_t y) {
    const int32_t across = std::max((width + 3) / 4, 1);
    const uint8_t* b = data.data() + static_cast<std::size_t>((y / 4) * across + x / 4) * 8;
    const uint16_t c0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(b[2] | (b[3] << 8));
    const TRGB e0 = Expand565(c0), e1 = Expand565(c1);
    TRGB palette[4] = {e0, e1, {}, {}};
    if (c0 > c1) {
        palette[2] = {static_cast<uint8_t>((2 * e0.R + e1.R) / 3),
                      static_cast<uint8_t>((2 * e0.G + e1.G) / 3),
                      static_cast<uint8_t>((2 * e0.B + e1.B) / 3)};
        palette[3] = {static_cast<uint8_t>((e0.R + 2 * e1.R) / 3),
                      static_cast<uint8_t>((e0.G + 2 * e1.G) / 3),
                      static_cast<uint8_t>((e0.B + 2 * e1.B) / 3)};
    } else {
        palette[2] = {static_cast<uint8_t>((e0.R + e1.R) / 2),
                      static_cast<uint8_t>((e0.G + e1.G) / 2),
                      static_cast<uint8_t>((e0.B + e1.B) / 2)};
    }
    return palette[(b[4 + y % 4] >> (2 * (x % 4))) & 3];
}

void ExpectMipsAsWritten(const std::vector<TBitmap>& decoded, const std::vector<TMip>& written,
                         uint8_t format, const std::vector<TRgba>* palette) {
    ASSERT_EQ(decoded.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("mip " + std::to_string(i));
        const TBitmap& bitmap = decoded[i];
        const TMip& mip = written[i];
        ASSERT_EQ(bitmap.Width(), mip.Width);
        ASSERT_EQ(bitmap.Height(), mip.Height);
        if (format == KFormatP8) {
            ASSERT_EQ(bitmap.BitsPerPixel(), 8);
            for (int32_t y = 0; y < mip.Height; ++y)
                ASSERT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + mip.Width,
                                       mip.Data.begin() + y * mip.Width))
                    << "row " << y;
            if (palette) {
                EXPECT_TRUE(bitmap.HasPalette());
                for (int e = 0; e < 256; ++e) {
                    const auto& c = (*palette)[static_cast<std::size_t>(e)];
                    ASSERT_EQ(bitmap.Palette()[static_cast<std::size_t>(e)], (TRGB{c.R, c.G, c.B}));
                }
            } else {
                EXPECT_FALSE(bitmap.HasPalette());
            }
        } else if (format == KFormatDxT1) {
            ASSERT_EQ(bitmap.BitsPerPixel(), 24);
            for (int32_t y = 0; y < mip.Height; ++y)
                for (int32_t x = 0; x < mip.Width; ++x)
                    ASSERT_EQ(bitmap.Pixel(x, y), Dxt1Pixel(mip.Data, mip.Width, x, y))
                        << x << "," << y;
        } else {
            EXPECT_EQ(bitmap.BitsPerPixel(), 24);
            EXPECT_TRUE(std::all_of(bitmap.Pixels().begin(), bitmap.Pixels().end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

class TexturesByVersion : public PackageRoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(TexturesByVersion, MipsPalettesFontsAndSparksReadBackAsWritten) {
    const auto version = static_cast<uint16_t>(GetParam());
    auto package = OpenPackage(Dir, "Sample", SampleWriter(version));
    const auto palette = ProceduralPalette(Sample::KPaletteSeed);

    {
        TObjectRead read(*package, Sample::KPal);
        const auto& pal = read.As<TUTObjectClassPalette>();
        EXPECT_EQ(pal.ColorCount, 256);
        ASSERT_EQ(pal.Colors.size(), 256u);
        EXPECT_EQ(pal.Colors[200].G, palette[200].G);
        EXPECT_EQ(pal.Colors[200].B, palette[200].B);
    }
    {
        SCOPED_TRACE("Rock");
        TObjectRead read(*package, Sample::KRock);
        auto& tex = read.As<TUTObjectClassTexture>();
        EXPECT_EQ(tex.MipCount(), 5);
        ExpectMipsAsWritten(tex.Mips, RecipeMips(SampleRockRecipe()), KFormatP8, &palette);
        EXPECT_TRUE(tex.CompMips.empty());
    }
    {
        SCOPED_TRACE("Ice");
        TObjectRead read(*package, Sample::KIce);
        auto& tex = read.As<TUTObjectClassTexture>();
        ExpectMipsAsWritten(tex.Mips, RecipeMips(SampleIceRecipe()), KFormatDxT1, nullptr);
    }
    {
        SCOPED_TRACE("Comp");
        TObjectRead read(*package, Sample::KComp);
        auto& tex = read.As<TUTObjectClassTexture>();
        ExpectMipsAsWritten(tex.Mips, RecipeMips(SampleCompRecipe()), KFormatP8, &palette);
        ExpectMipsAsWritten(tex.CompMips, RecipeCompMips(SampleCompRecipe()), KFormatDxT1, nullptr);
    }
    {
        SCOPED_TRACE("Lava");
        TObjectRead read(*package, Sample::KLava);
        auto& fire = read.As<TUTObjectClassFireTexture>();
        ExpectMipsAsWritten(fire.Mips, RecipeMips(SampleLavaRecipe()), KFormatP8, &palette);
        EXPECT_EQ(fire.Sparks, SampleLavaRecipe().Sparks);
    }
    {
        TObjectRead read(*package, Sample::KSmall);
        const auto& font = read.As<TUTObjectClassFont>();
        ASSERT_EQ(font.Characters.size(), 5u);
        EXPECT_EQ(font.Characters[2].Texture, Sample::KRock);
        EXPECT_EQ(font.Characters[2].StartU, 8);
        EXPECT_EQ(font.Characters[2].USize, 3);
        EXPECT_EQ(font.Characters[3].Texture, Sample::KIce);
        EXPECT_EQ(font.Characters[4].StartU, 5);
        EXPECT_EQ(font.Characters[4].VSize, 5);
    }
    {
        TObjectRead read(*package, Sample::KInfo);
        const auto& list = read.Object().Properties();
        EXPECT_EQ(list.FindProperty("ZoneName")->GetValue(-1).Text, "\"Lobby\"");
        EXPECT_TRUE(VarToBoolean(list.GetPropertyValue("bFogZone")));
        EXPECT_EQ(VarToInteger(list.GetPropertyValue("AmbientBrightness")), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions61To69, TexturesByVersion, ::testing::Range(61, 70));

TEST_F(PackageRoundTrip, Dxt1SidesThatAreNotMultiplesOfFourReadEveryStartedBlock) {
    for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {6, 6}, {13, 5}, {1, 9}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TTextureRecipe recipe;
        recipe.Format = KFormatDxT1;
        recipe.Width = w;
        recipe.Height = h;
        recipe.MipCount = 1;
        recipe.Seed = static_cast<uint32_t>(w * 100 + h);
        PackageWriter writer(69);
        const int32_t ref = AddTexture(writer, "Odd", recipe);
        AddTexture(writer, "Next", SampleIceRecipe());
        auto package = OpenPackage(Dir, "Dxt", writer);
        TObjectRead read(*package, ref);
        ExpectMipsAsWritten(read.As<TUTObjectClassTexture>().Mips, RecipeMips(recipe), KFormatDxT1,
                            nullptr);
    }
}

TEST_F(PackageRoundTrip, Dxt1BlockColoursOfTheWorkedExample) {
    // Colour 0 red, colour 1 blue, four-colour mode, row r uses index r everywhere; then a
    // block with equal colours, whose index 3 is black.
    TMip mip;
    mip.Width = 8;
    mip.Height = 4;
    mip.Data = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF,
                0x1F, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    TTextureRecipe recipe;
    recipe.Format = KFormatDxT1;
    recipe.Mips = {mip};
    PackageWriter writer;
    const int32_t ref = AddTexture(writer, "Block", recipe);
    auto package = OpenPackage(Dir, "Block", writer);
    TObjectRead read(*package, ref);
    const TBitmap& bitmap = read.As<TUTObjectClassTexture>().Mips.at(0);
    EXPECT_EQ(bitmap.Pixel(0, 0), (TRGB{248, 0, 0}));
    EXPECT_EQ(bitmap.Pixel(3, 1), (TRGB{0, 0, 248}));
    EXPECT_EQ(bitmap.Pixel(1, 2), (TRGB{165, 0, 82}));
    EXPECT_EQ(bitmap.Pixel(2, 3), (TRGB{82, 0, 165}));
    EXPECT_EQ(bitmap.Pixel(5, 2), (TRGB{0, 0, 0}));
}

TEST_F(PackageRoundTrip, UndecodedFormatsGiveBlankMipsAndKeepTheReaderInPlace) {
    TTextureRecipe recipe;
    recipe.Format = KFormatRgbA8;
    recipe.Width = 32;
    recipe.Height = 8;
    recipe.HasComp = true; // the compressed list after the blank mips must still read right
    recipe.CompFormat = KFormatDxT1;
    for (int version : {61, 62, 63, 69}) {
        SCOPED_TRACE(version);
        PackageWriter writer(static_cast<uint16_t>(version));
        const int32_t ref = AddTexture(writer, "Wide", recipe);
        auto package = OpenPackage(Dir, "Blank", writer);
        TObjectRead read(*package, ref);
        auto& tex = read.As<TUTObjectClassTexture>();
        ExpectMipsAsWritten(tex.Mips, RecipeMips(recipe), KFormatRgbA8, nullptr);
        ExpectMipsAsWritten(tex.CompMips, RecipeCompMips(recipe), KFormatDxT1, nullptr);
    }
}

TEST_F(PackageRoundTrip, PaletteFromAnImportLeavesTheDefaultGreyLevels) {
    PackageWriter writer;
    auto recipe = SampleRockRecipe();
    recipe.Palette = writer.AddImport("Engine", "Palette", "Shared", writer.ImportPackage("Other"));
    const int32_t ref = AddTexture(writer, "Rock", recipe);
    auto package = OpenPackage(Dir, "ImportedPalette", writer);
    TObjectRead read(*package, ref);
    ExpectMipsAsWritten(read.As<TUTObjectClassTexture>().Mips, RecipeMips(recipe), KFormatP8,
                        nullptr);
}

TEST_F(PackageRoundTrip, FontOfTwoPagesOf200Characters) {
    PackageWriter writer;
    std::vector<TFontPage> pages(2);
    pages[0].Texture = 7;
    pages[1].Texture = -3;
    for (int32_t i = 0; i < 200; ++i) {
        pages[0].Characters.push_back({i, 0, 8, 8});
        pages[1].Characters.push_back({i, 1, 9, 9});
    }
    const int32_t ref = AddFont(writer, "Big", pages);
    auto package = OpenPackage(Dir, "Font", writer);
    TObjectRead read(*package, ref);
    const auto& font = read.As<TUTObjectClassFont>();
    ASSERT_EQ(font.Characters.size(), 400u);
    EXPECT_EQ(font.Characters[199].Texture, 7);
    EXPECT_EQ(font.Characters[199].StartU, 199);
    EXPECT_EQ(font.Characters[200].Texture, -3);
    EXPECT_EQ(font.Characters[399].VSize, 9);
}

} // namespace
} // namespace polyforge
