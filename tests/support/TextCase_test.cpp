#include "support/TextCase.h"

#include <gtest/gtest.h>
#include <string>

namespace polyforge {
namespace {

TEST(TextCase, FoldsOnlyAsciiLetters) {
    struct TCase {
        std::string Text, Lower, Upper;
    };
    const TCase cases[] = {
        {"", "", ""},
        {"Botpack.Utx", "botpack.utx", "BOTPACK.UTX"},
        {"@[`{_09", "@[`{_09", "@[`{_09"}, // the neighbours of the letter ranges stay
        {"\xC4\xE4\xFF", "\xC4\xE4\xFF", "\xC4\xE4\xFF"},
        {std::string("A\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(LowerCase(c.Text), c.Lower);
        EXPECT_EQ(UpperCase(c.Text), c.Upper);
    }
    for (int i = 0; i < 256; ++i) {
        const char ch = static_cast<char>(i);
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        EXPECT_EQ(IsAsciiLetter(ch), letter) << i;
        if (!letter) {
            EXPECT_EQ(LowerAscii(ch), ch) << i;
            EXPECT_EQ(UpperAscii(ch), ch) << i;
        }
    }
}

TEST(TextCase, ComparesWithoutRegardToCase) {
    struct TCase {
        std::string_view Text, Other;
        bool Same, Starts, Ends;
    };
    const TCase cases[] = {
        {"Texture", "tEXTURE", true, true, true},
        {"Paths=../Textures/*.utx", "paths=", false, true, false},
        {"Skins.UTX", "*.utx", false, false, false},
        {"Skins.UTX", ".utx", false, false, true},
        {"abc", "abcd", false, false, false},
        {"abc", "", false, true, true},
        {"", "", true, true, true},
        {"\xC4x", "\xE4x", false, false, false},
        {"_", "\x7F", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + std::string(c.Other));
        EXPECT_EQ(SameText(c.Text, c.Other), c.Same);
        EXPECT_EQ(StartsWithText(c.Text, c.Other), c.Starts);
        EXPECT_EQ(EndsWithText(c.Text, c.Other), c.Ends);
    }
}

} // namespace
} // namespace polyforge
