#include <gtest/gtest.h>

#include "support/StringFields.h"

namespace polyforge {
namespace {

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
