// Property values and lookups: display texts of every type and known struct, members, the
// known enums, array indexes given by name and by repetition.

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/Properties.h"

#include <cstring>
#include <gtest/gtest.h>
#include <locale>
#include <stdexcept>
#include <vector>

namespace polyforge {
namespace {

std::vector<uint8_t> Floats(std::initializer_list<float> Values) {
    std::vector<uint8_t> bytes;
    for (float f : Values) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> Values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : Values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

class PropertyValues : public ::testing::Test {
protected:
    TUTProperty Make(const std::string& Name, int32_t Type, std::vector<uint8_t> Value,
                     const std::string& TypeName = {}) {
        TUTProperty p;
        p.SetData(&Package, Name, TypeName, Value.data(), Value.size(), Type, -1);
        return p;
    }
    TUTPackage Package; // empty: references name no rows
};

TEST_F(PropertyValues, WholeValueTexts) {
    struct TCase {
        const char* Label;
        TUTProperty Property;
        std::string Text;
    };
    std::vector<uint8_t> sheer = Floats({1, 2, 3, 0.5f});
    sheer.push_back(6);
    const std::vector<TCase> cases = {
        {"byte", Make("Format", ptByte, {3}), "3"},
        {"int", Make("USize", ptInt, Ints({-256})), "-256"},
        {"bool", Make("bMasked", ptBool, Ints({1})), "True"},
        {"float", Make("Scale", ptFloat, Floats({1.5f})), "1.50"},
        {"no object", Make("Palette", ptObject, Ints({0})), "None"},
        {"missing row", Make("Palette", ptObject, Ints({7})), "Class''"},
        {"string", Make("Title", ptString, {'a', 'b', 'c', 0, 0}), "\"abc\""},
        {"str", Make("Title", ptStr, {'a', 'b', 'c', 0}), "\"abc\""},
        {"color", Make("MipZero", ptStruct, {255, 128, 0, 0}, "Color"), "(R=255,G=128,B=0,A=0)"},
        {"vector", Make("Location", ptStruct, Floats({1, 2, 3}), "Vector"),
         "(X=1.00,Y=2.00,Z=3.00)"},
        {"rotator", Make("Rotation", ptStruct, Ints({1, -2, 3}), "ROTATOR"),
         "(Pitch=1,Yaw=-2,Roll=3)"},
        {"pointregion", Make("Region", ptStruct, Ints({0, -1, 4}), "PointRegion"),
         "(Zone=None, iLeaf=-1, ZoneNumber=4)"},
        {"scale", Make("DrawScale3D", ptStruct, sheer, "Scale"),
         "(X=1.00, Y=2.00, Z=3.00, SheerRate=0.50, SheerAxis=SHEER_ZY)"},
        {"plane", Make("P", ptStruct, Floats({1, 2, 3, 4}), "Plane"),
         "(X=1.00, Y=2.00, Z=3.00, W=4.00)"},
        {"sphere", Make("S", ptStruct, Floats({1, 2, 3, -4}), "Sphere"),
         "(X=1.00, Y=2.00, Z=3.00, W=-4.00)"},
        {"adrop", Make("Drops", ptStruct, {19, 1, 2, 3, 4, 5, 6, 7}, "ADrop"),
         "(Type=DROP_DrippyTap, Heat=1, X=2, Y=3, XSpeed=4, YSpeed=5, Age=6, ExpTime=7)"},
        {"aspark", Make("Sparks", ptStruct, {20, 1, 2, 3, 4, 5, 6, 7}, "ASpark"),
         "(Type=SPARK_CustomCloud, Heat=1, X=2, Y=3, XSpeed=4, YSpeed=5, Age=6, ExpTime=7)"},
        {"aspark past the names", Make("Sparks", ptStruct, {29, 0, 0, 0, 0, 0, 0, 0}, "ASpark"),
         "(Type=, Heat=0, X=0, Y=0, XSpeed=0, YSpeed=0, Age=0, ExpTime=0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const auto v = c.Property.GetValue(-1);
        EXPECT_EQ(v.Text, c.Text);
        EXPECT_EQ(v.Name, c.Property.Name);
        EXPECT_EQ(v.PropertyType, c.Property.PropertyType);
        if (c.Property.PropertyType == ptStruct) {
            EXPECT_EQ(std::get<std::string>(v.Variant), c.Text);
        }
    }
}

TEST_F(PropertyValues, VariantsCarryTheValueItself) {
    EXPECT_EQ(std::get<uint8_t>(Make("Format", ptByte, {3}).GetValue().Variant), 3);
    EXPECT_EQ(std::get<double>(Make("F", ptFloat, Floats({1.5f})).GetValue().Variant), 1.5);
    EXPECT_EQ(std::get<bool>(Make("B", ptBool, Ints({0})).GetValue().Variant), false);
    EXPECT_EQ(std::get<std::string>(Make("S", ptStr, {'a', 'b', 'c', 0}).GetValue().Variant),
              "abc");
    EXPECT_EQ(VarToInteger(Make("I", ptInt, Ints({42})).GetValue().Variant), 42);
}

TEST_F(PropertyValues, StructMembersAndTheirKinds) {
    const auto color = Make("MipZero", ptStruct, {255, 128, 0, 0}, "Color");
    const auto g = color.GetValue(1);
    EXPECT_EQ(g.Name, "G");
    EXPECT_EQ(g.PropertyType, ptByte);
    EXPECT_EQ(g.Text, "128");
    const auto out = color.GetValue(4);
    EXPECT_EQ(out.Name, "MipZero");
    EXPECT_EQ(out.PropertyType, ptStruct);
    EXPECT_EQ(out.Text, "");

    std::vector<uint8_t> sheer = Floats({1, 2, 3, 0.5f});
    sheer.push_back(6);
    const auto axis = Make("DrawScale3D", ptStruct, sheer, "Scale").GetValue(4);
    EXPECT_EQ(axis.Name, "SheerAxis");
    EXPECT_EQ(axis.Text, "SHEER_ZY");
    const auto zone = Make("Region", ptStruct, Ints({0, -1, 4}), "PointRegion").GetValue(0);
    EXPECT_EQ(zone.PropertyType, ptObject);
    EXPECT_EQ(zone.Text, "None");
    const auto yaw = Make("Rotation", ptStruct, Ints({1, -2, 3}), "Rotator").GetValue(1);
    EXPECT_EQ(yaw.PropertyType, ptInt);
    EXPECT_EQ(std::get<int32_t>(yaw.Variant), -2);
}

TEST_F(PropertyValues, UnknownStructsInvalidPropertiesAndBadNames) {
    const auto unknown = Make("Fog", ptStruct, {1, 2, 3}, "FogInfo").GetValue(-1);
    EXPECT_EQ(unknown.Name, "unknown");
    EXPECT_EQ(unknown.PropertyType, ptUnreadable);
    EXPECT_EQ(unknown.Text, "0");

    const auto invalid = TUTProperty().GetValue(-1);
    EXPECT_EQ(invalid.Name, "");
    EXPECT_EQ(invalid.Text, "0");
    EXPECT_EQ(std::get<std::string>(invalid.Variant), "0");

    try {
        (void)Make("Tag", ptName, Ints({5000})).GetValue(-1);
        FAIL() << "no error";
    } catch (const EUTIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5000)");
    }
    // A known struct too short for its members is a read error, not a read past its bytes.
    EXPECT_THROW((void)Make("Location", ptStruct, {1, 2}, "Vector").GetValue(-1), EUTReadError);
}

struct TCommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(PropertyValues, NumbersUseADotWhateverTheLocale) {
    const std::locale previous;
    std::locale comma(std::locale::classic(), new TCommaDecimals);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        try {
            comma = std::locale(name); // a real one also switches the C library's numbers
            break;
        } catch (const std::runtime_error&) {
        }
    }
    std::locale::global(comma);
    const auto text = Make("Location", ptStruct, Floats({1, 2, 3}), "Vector").GetValue(-1).Text;
    const auto single = Make("Scale", ptFloat, Floats({1.5f})).GetValue(-1).Text;
    std::locale::global(previous);
    EXPECT_EQ(text, "(X=1.00,Y=2.00,Z=3.00)");
    EXPECT_EQ(single, "1.50");
}

class PropertyLists : public ::testing::Test {
protected:
    void Add(const std::string& Name, int32_t Index, int32_t Value) {
        auto bytes = Ints({Value});
        List.NewProperty().SetData(nullptr, Name, {}, bytes.data(), 4, ptInt, Index);
    }
    int32_t Found(const char* Name) {
        const auto* p = List.FindProperty(Name);
        return p ? VarToInteger(p->GetValue().Variant) : -1;
    }
    TUTPropertyList List;
};

TEST_F(PropertyLists, ElementsStoredWithoutIndexAreIndexZeroAfterFixing) {
    Add("Skins", -1, 10);
    Add("Skins", 1, 11);
    Add("Skins", 2, 12);
    Add("MULTISKINS", -1, 20);
    Add("USize", -1, 64);
    List.FixArrayIndexes();
    EXPECT_EQ(Found("skins[0]"), 10);
    EXPECT_EQ(Found("Skins[2]"), 12);
    EXPECT_EQ(Found("Skins"), -1);
    EXPECT_EQ(Found("multiskins[0]"), 20);
    EXPECT_EQ(Found("USize"), 64);
    EXPECT_EQ(Found("USize[x]"), -1); // looks for index 0
    EXPECT_EQ(List.GetProperty(4)->ArrayIndex, -1);
}

TEST_F(PropertyLists, PropertiesGivenBackComeBackEmptyAndThePoolStaysSmall) {
    TUTPropertyPool pool;
    const std::vector<uint8_t> large(TUTPropertyPool::KMaxKeptValueBytes + 1, 7);
    Add("Skins", 3, 10);
    List.NewProperty().SetData(nullptr, "Big", "Vector", large.data(), large.size(), ptStruct, -1);
    List.Clear(&pool);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(pool.Kept(), 1u); // the one with a large value is freed
    auto& reused = List.NewProperty(&pool);
    EXPECT_EQ(pool.Kept(), 0u);
    EXPECT_FALSE(reused.Valid);
    EXPECT_TRUE(reused.Name.empty());
    EXPECT_TRUE(reused.Value.empty());
    EXPECT_EQ(reused.ArrayIndex, -1);
    EXPECT_EQ(reused.PropertyType, ptNone);
    EXPECT_EQ(reused.Owner, nullptr);
    for (std::size_t i = 0; i < TUTPropertyPool::KMaxKept + 10; ++i)
        Add("P" + std::to_string(i), -1, static_cast<int32_t>(i));
    List.Clear(&pool);
    EXPECT_EQ(pool.Kept(), TUTPropertyPool::KMaxKept);
}

TEST_F(PropertyLists, MissingPropertiesGiveByteZeroOrTheDefault) {
    Add("USize", -1, 64);
    EXPECT_EQ(std::get<uint8_t>(List.GetPropertyValue("VSize")), 0);
    EXPECT_EQ(std::get<int32_t>(List.GetPropertyValueDef("VSize", int32_t{7})), 7);
    EXPECT_EQ(VarToInteger(List.GetPropertyValueDef("usize", int32_t{7})), 64);
}

TEST(KnownNames, EnumValuesAndArrayPropertyNames) {
    EXPECT_EQ(GetKnownEnumValueName("ESheerAxis", 6), "SHEER_ZY");
    EXPECT_EQ(GetKnownEnumValueName("esheeraxis", 7), "");
    EXPECT_EQ(GetKnownEnumValueName("ESheerAxis", -1), "");
    EXPECT_EQ(GetKnownEnumValueName("ESparkType", 20), "SPARK_CustomCloud");
    EXPECT_EQ(GetKnownEnumValueName("ESparkType", 28), "SPARK_Sprinkler");
    EXPECT_EQ(GetKnownEnumValueName("EDropType", 19), "DROP_DrippyTap");
    EXPECT_EQ(GetKnownEnumValueName("ELightType", 0), "");
    EXPECT_TRUE(IsArrayPropertyName("MultiSkins"));
    EXPECT_TRUE(IsArrayPropertyName("INTERNALTIME"));
    EXPECT_FALSE(IsArrayPropertyName("Skins"));
}

} // namespace
} // namespace polyforge
