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

} // namespace
} // namespace polyforge
