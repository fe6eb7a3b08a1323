#include "support/CommandLine.h"
#include "support/PathText.h"

#include <gtest/gtest.h>

namespace polyforge {
namespace {

// Paths from our 8-bit text reach the file system with the letters meant: UTF-8 as UTF-8,
// and on Windows a game's Latin-1 byte (no valid UTF-8) as that Latin-1 letter.
TEST(PathText, Utf8AndLatin1TextBecomeTheLettersMeant) {
    const struct {
        const char* Name;
        std::string Text;
        std::string Utf8; // the path as UTF-8 afterwards
    } cases[] = {
        {"plain", "System/Core.u", "System/Core.u"},
        {"UTF-8 beyond the ANSI code page", "Spiele/Unreal Tournament \xC3\x9C \xC5\x82 \xCE\xA9",
         "Spiele/Unreal Tournament \xC3\x9C \xC5\x82 \xCE\xA9"},
#ifdef _WIN32
        {"a Latin-1 byte", "Kiste\xDC.utx", "Kiste\xC3\x9C.utx"},
        {"a lead byte without its follower", "a\xC3", "a\xC3\x83"},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PathToUtf8(PathFromUtf8(c.Text)), c.Utf8);
        EXPECT_EQ(PathFromUtf8(PathToUtf8(PathFromUtf8(c.Text))), PathFromUtf8(c.Text));
    }
#ifndef _WIN32
    // Elsewhere the bytes are the name, whatever they are.
    EXPECT_EQ(PathFromUtf8("Kiste\xDC.utx").native(), "Kiste\xDC.utx");
#endif
}

// The program's arguments as UTF-8: from the wide command line on Windows, argv elsewhere.
TEST(CommandLine, ArgumentsAsUtf8) {
#ifdef _WIN32
    EXPECT_EQ(Utf8FromWide(L"\u00DC \u0142 \u03A9", 5), "\xC3\x9C \xC5\x82 \xCE\xA9");
    EXPECT_EQ(Utf8FromWide(L"", 0), "");
    // This test program's own command line, read anew.
    char program[] = "ignored";
    char* argv[] = {program, nullptr};
    TUtf8Arguments arguments(1, argv);
    ASSERT_GE(arguments.Count(), 1);
    EXPECT_NE(std::string(arguments.Values()[0]).find("polyforge_support_tests"),
              std::string::npos);
    EXPECT_EQ(arguments.Values()[arguments.Count()], nullptr);
#else
    char program[] = "polyforge", game[] = "Spiele/\xC3\x9C";
    char* argv[] = {program, game, nullptr};
    TUtf8Arguments arguments(2, argv);
    ASSERT_EQ(arguments.Count(), 2);
    EXPECT_STREQ(arguments.Values()[1], "Spiele/\xC3\x9C");
    EXPECT_EQ(arguments.Values()[2], nullptr);
#endif
}

} // namespace
} // namespace polyforge
