#include "app/Names.h"

#include <gtest/gtest.h>
#include <string>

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

// Names the compiler refuses are told apart by their reason; a good name has none.
TEST(Names, NameProblemRefusesWhatTheCompilerWouldNotTake) {
    const std::string longest(63, 'a');
    const struct {
        std::string Text;
        std::string Problem;
    } cases[] = {
        {"Crate", ""},
        {"Classic", ""},
        {longest, ""},
        {"class", "'class' is a reserved word of UnrealScript; choose another class name"},
        {"DEFAULT", "'DEFAULT' is a reserved word of UnrealScript; choose another class name"},
        {"self", "'self' is a reserved word of UnrealScript; choose another class name"},
        {"None", "'None' is a reserved word of UnrealScript; choose another class name"},
        {"defaultproperties",
         "'defaultproperties' is a reserved word of UnrealScript; choose another class name"},
        {longest + "b",
         "'" + longest + "b' is longer than 63 characters, the engine's limit for a name"},
        {"3Crate",
         "'3Crate' is not a valid class name (letters, digits and _, not starting with a digit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(NameProblem(c.Text, "class name"), c.Problem);
    }
    for (const char* word : {"super", "static", "true", "false", "function", "var", "state"})
        EXPECT_TRUE(IsReservedWord(word)) << word;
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
