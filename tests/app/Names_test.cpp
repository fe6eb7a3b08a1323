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

// Names the compiler refuses are told apart by their fault and reason; a good name has none.
TEST(Names, CheckNameRefusesWhatTheCompilerWouldNotTake) {
    const std::string longest(63, 'a');
    const struct {
        std::string Text;
        TNameFault Fault;
        std::string Message;
    } cases[] = {
        {"Crate", nfNone, ""},
        {"Classic", nfNone, ""},
        {longest, nfNone, ""},
        {"", nfEmpty, "no class name given"},
        {"class", nfReservedWord,
         "'class' is a reserved word of UnrealScript; choose another class name"},
        {"DEFAULT", nfReservedWord,
         "'DEFAULT' is a reserved word of UnrealScript; choose another class name"},
        {"self", nfReservedWord,
         "'self' is a reserved word of UnrealScript; choose another class name"},
        {"None", nfReservedWord,
         "'None' is a reserved word of UnrealScript; choose another class name"},
        {"defaultproperties", nfReservedWord,
         "'defaultproperties' is a reserved word of UnrealScript; choose another class name"},
        {longest + "b", nfTooLong,
         "'" + longest + "b' is longer than 63 characters, the engine's limit for a name"},
        {"3Crate", nfNotIdentifier,
         "'3Crate' is not a valid class name (letters, digits and _, not starting with a digit)"},
        {"3 Tall", nfNotIdentifier,
         "'3 Tall' is not a valid class name (letters, digits and _, not starting with a digit)"},
        // Not an identifier is told before too long.
        {longest + "-", nfNotIdentifier,
         "'" + longest +
             "-' is not a valid class name (letters, digits and _, not starting with a digit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TNameCheck check = CheckName(c.Text, "class name");
        EXPECT_EQ(check.Fault, c.Fault);
        EXPECT_EQ(check.Ok(), c.Fault == nfNone);
        EXPECT_EQ(check.Message, c.Message);
        EXPECT_EQ(NameProblem(c.Text, "class name"), c.Message);
    }
    for (const char* word : {"super", "static", "true", "false", "function", "var", "state"})
        EXPECT_TRUE(IsReservedWord(word)) << word;
}

TEST(Names, ParentClassProblemRefusesItselfAndReservedParts) {
    const struct {
        const char* Parent;
        const char* Class;
        std::string Problem;
    } cases[] = {
        {"Decoration", "Crate", ""},
        {"Engine.Decoration", "Crate", ""},
        {"Decoration", "decoration",
         "class decoration cannot extend Decoration, itself; choose another class name or parent "
         "class"},
        {"MyPack.Crate", "Crate",
         "class Crate cannot extend MyPack.Crate, itself; choose another class name or parent "
         "class"},
        {"none", "Crate",
         "'none' is a reserved word of UnrealScript; choose another parent class name"},
        {"Engine.", "Crate", "in 'Engine.': no parent class name given"},
        {"Engine.Deco-ration", "Crate",
         "in 'Engine.Deco-ration': 'Deco-ration' is not a valid parent class name (letters, "
         "digits and _, not starting with a digit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parent);
        EXPECT_EQ(ParentClassProblem(c.Parent, c.Class), c.Problem);
    }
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
