#include "app/Names.h"

#include <gtest/gtest.h>

namespace polyforge {
namespace {

TEST(Names, IsIdentifierName) {
    const struct {
        const char* Text;
        bool Valid;
    } cases[] = {{"Lamp", true},   {"_x1", true},  {"Deco2fortgate", true}, {"", false},
                 {"2fort", false}, {"a b", false}, {"Tall-Lamp", false},    {"L\xe4mp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsIdentifierName(c.Text), c.Valid);
    }
}

TEST(Names, ExtractBaseName) {
    EXPECT_EQ(ExtractBaseName("Maps\\Lamp.t3d"), "Lamp");
    EXPECT_EQ(ExtractBaseName("/home/ut/Maps/2fort-gate.t3d"), "2fort-gate");
    EXPECT_EQ(ExtractBaseName("Box.tar.t3d"), "Box.tar");   // only the last extension goes
    EXPECT_EQ(ExtractBaseName("C:\\Maps.d\\Lamp"), "Lamp"); // a dot in a folder is no extension
    EXPECT_EQ(ExtractBaseName(""), "");
}

TEST(Names, MakeIdentifierGivesTheDefaultClassNames) {
    EXPECT_EQ(MakeIdentifier("3 Tall-Lamp", "Deco"), "Deco3TallLamp");
    EXPECT_EQ(MakeIdentifier(ExtractBaseName("Maps\\2fort-gate.t3d"), "Deco"), "Deco2fortgate");
    EXPECT_EQ(MakeIdentifier(ExtractBaseName("Maps\\Lamp.t3d"), "Deco"), "Lamp");
    EXPECT_EQ(MakeIdentifier("-- !", "Deco"), "Deco");
    EXPECT_EQ(MakeIdentifier("_9", "Deco"), "_9");
}

} // namespace
} // namespace polyforge
