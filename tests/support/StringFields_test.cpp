#include "support/StringFields.h"

#include <gtest/gtest.h>

namespace polyforge {
namespace {

TEST(StringFields, TrimDropsBlanksAndControlBytesAtBothEnds) {
    const struct {
        const char* Text;
        const char* Trimmed;
    } cases[] = {
        {"  Paths=..\\Maps\\*.unr\r", "Paths=..\\Maps\\*.unr"},
        {"\t[Core.System] \x01", "[Core.System]"},
        {"a b", "a b"}, // inner blanks stay
        {" \r\n", ""},
        {"", ""},
        {"\xA0x\xA0", "\xA0x\xA0"}, // a Latin-1 no-break space is text, not a blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Trim(c.Text), c.Trimmed);
    }
}

TEST(StringFields, FileNameAndBaseNameOfEitherSystemsPaths) {
    const struct {
        const char* Path;
        const char* FileName;
        const char* BaseName;
    } cases[] = {
        {"Maps\\Lamp.t3d", "Lamp.t3d", "Lamp"},
        {"/home/ut/Maps/2fort-gate.t3d", "2fort-gate.t3d", "2fort-gate"},
        {"Box.tar.t3d", "Box.tar.t3d", "Box.tar"}, // only the last extension goes
        {"C:\\Maps.d\\Lamp", "Lamp", "Lamp"},      // a dot in a folder is no extension
        {"C:Crate.uc", "Crate.uc", "Crate"},
        {"..\\MyDecos\\Classes\\", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(ExtractFileName(c.Path), c.FileName);
        EXPECT_EQ(ExtractBaseName(c.Path), c.BaseName);
    }
}

TEST(StringFields, CountSubstring) {
    EXPECT_EQ(CountSubstring(".", "Pkg.Group.Name"), 2);
    EXPECT_EQ(CountSubstring(".", "Name"), 0);
    EXPECT_EQ(CountSubstring(".", ""), 0);
    EXPECT_EQ(CountSubstring("", "a.b"), 0);
    EXPECT_EQ(CountSubstring("aa", "aaaaa"), 2); // non-overlapping
    EXPECT_EQ(CountSubstring("A", "aaa"), 0);    // case matters
}

TEST(StringFields, ExtractField) {
    EXPECT_EQ(ExtractField("Pkg.Group.Name", ".", 3), "Name");
    EXPECT_EQ(ExtractField("Pkg.Group.Name", ".", 1), "Pkg");
    EXPECT_EQ(ExtractField("Pkg.Group.Name", ".", 4), "");
    EXPECT_EQ(ExtractField("a.b.", ".", 3), "");
    EXPECT_EQ(ExtractField("a.b", ".", 0), "");
    EXPECT_EQ(ExtractField("a.b", ".", -1), "");
    EXPECT_EQ(ExtractField("a::b::c", "::", 2), "b");
}

TEST(StringFields, OneLine) {
    EXPECT_EQ(OneLine("Bad table\r\nat 12"), "Bad table at 12");
    EXPECT_EQ(OneLine("a\nb\rc\r\n"), "a b c ");
    EXPECT_EQ(OneLine("\r\r\n"), "  ");
    EXPECT_EQ(OneLine(""), "");
}

} // namespace
} // namespace polyforge
