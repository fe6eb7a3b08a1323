#include "support/Localization.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace polyforge {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(LanguageCode, MapsPrimaryLanguageIdentifiers) {
    const struct {
        std::uint8_t Id;
        const char* Code;
    } cases[] = {{7, "de"},   {9, "int"}, {12, "fr"},  {33, "in"},  {20, "no"},
                 {23, "int"}, {56, "fo"}, {57, "int"}, {255, "int"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Id));
        EXPECT_EQ(GetLanguageCode(c.Id), c.Code);
    }
}

TEST(LanguageCode, OverrideWinsOverTheUserLanguage) {
    SetUserLanguageId(LanguageIdFromLocaleName("de_DE"));
    EXPECT_EQ(GetLanguageCode(0), "de");
    SetLanguage("fr");
    EXPECT_EQ(GetLanguageCode(0), "fr");
    EXPECT_EQ(GetLanguageCode(12), "fr");
    SetLanguage("");
    SetUserLanguageId(0);
    EXPECT_EQ(GetLanguageCode(0), "int");
}

TEST(LanguageCode, ASettingWrittenAsALocaleNameSelectsItsLanguage) {
    const struct {
        const char* Setting;
        const char* Code;
    } cases[] = {{"de", "de"},     {"int", "int"},  {"pt_BR", "pt"},       {"pt-BR", "pt"},
                 {"PT", "pt"},     {"pl_PL", "pl"}, {"ru_RU.UTF-8", "ru"}, {"fr_CA", "fr"},
                 {"es-419", "es"}, {"sr", "sr"}};
    SetUserLanguageId(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        SetLanguage(c.Setting);
        EXPECT_EQ(GetLanguageCode(0), c.Code);
    }
    SetLanguage("");
    SetUserLanguageId(0);
}

TEST(LanguageCode, SystemLocalesOfTheShippedLanguages) {
    const struct {
        const char* Locale;
        const char* Code;
    } cases[] = {{"de_AT", "de"}, {"fr_FR", "fr"}, {"fr_BE", "fr"}, {"es_ES", "es"},
                 {"es_MX", "es"}, {"es_AR", "es"}, {"pt_BR", "pt"}, {"pt_PT", "pt"},
                 {"pl_PL", "pl"}, {"ru_RU", "ru"}, {"en_GB", "int"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        SetUserLanguageId(LanguageIdFromLocaleName(c.Locale));
        EXPECT_EQ(GetLanguageCode(0), c.Code);
    }
    SetUserLanguageId(0);
}

TEST(LanguageCode, LocaleNames) {
    const struct {
        const char* Name;
        std::uint8_t Id;
    } cases[] = {{"de_DE", 7},       {"pt-BR", 22}, {"nb_NO", 20}, {"sr", 26},
                 {"en_US.UTF-8", 9}, {"C", 0},      {"", 0},       {"xx_YY", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LanguageIdFromLocaleName(c.Name), c.Id);
    }
}

TEST(LanguageFile, NameAndIntFallback) {
    testkit::TempDir dir;
    const auto exe = dir.Path() / "Polyforge.exe";
    EXPECT_EQ(LanguageFileName(exe, "de"), dir.Path() / "Polyforge-de.lang");
    EXPECT_EQ(LanguageFileName(dir.Path() / "polyforge", "de"), dir.Path() / "polyforge-de.lang");
    EXPECT_TRUE(FindLanguageFile(exe, "de").empty());
    WriteText(dir.Path() / "Polyforge-int.lang", "");
    EXPECT_EQ(FindLanguageFile(exe, "de"), dir.Path() / "Polyforge-int.lang");
    WriteText(dir.Path() / "Polyforge-de.lang", "");
    EXPECT_EQ(FindLanguageFile(exe, "de"), dir.Path() / "Polyforge-de.lang");
}

TEST(LanguageFile, SectionRules) {
    testkit::TempDir dir;
    const auto file = dir.Path() / "p-int.lang";
    WriteText(file, "ButtonCancel=Before the section\r\n"
                    "[formtestsection]\r\n"
                    "ButtonCancel=Wrong case header\r\n"
                    "[FormTestSection]\r\n"
                    "; ButtonCancel=comment\r\n"
                    "\r\n"
                    "  ButtonCancel   =   Abbrechen  \r\n"
                    "LabelQuoted=\"  padded  \"\r\n"
                    "LabelOpenQuote=\"open\r\n"
                    "LabelOnlyQuote=\"\r\n"
                    "LabelEquals=a=b\r\n"
                    "=ignored\r\n"
                    "no equals sign\r\n"
                    "LabelEmpty=\r\n"
                    "labelcase=lower\r\n"
                    "LabelCase=upper\r\n"
                    "[Other]\r\n"
                    "LabelAfter=after\r\n"
                    "[FormTestSection]\r\n"
                    "LabelSecond=second\r\n");
    LanguageTable().Store("FormTestSection.LabelEmpty", "built before");
    ReadLanguageSection(file, "FormTestSection");
    const struct {
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"ButtonCancel", "Abbrechen"}, {"LabelQuoted", "  padded  "}, {"LabelOpenQuote", "open"},
        {"LabelOnlyQuote", "default"}, {"LabelEquals", "a=b"},        {"LabelEmpty", "default"},
        {"LABELCASE", "upper"},        {"LabelAfter", "default"},     {"LabelSecond", "default"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(Localize("FormTestSection", c.Key, "default"), c.Expected);
        EXPECT_EQ(Localize("FormTestSection", TLocalText{c.Key, "default"}), c.Expected);
    }
    // The empty value removed the entry: no entry ever has an empty value.
    EXPECT_EQ(LanguageTable().Find("formtestsection.labelempty"), nullptr);
    EXPECT_EQ(LanguageTable().Find("formtestsection.labelonlyquote"), nullptr);
    EXPECT_EQ(LanguageTable().Find("FormTestSection."), nullptr);
}

TEST(LanguageFile, ReadsUtf8AsItIsAndOtherTextAsWindows1252) {
    testkit::TempDir dir;
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Expected;
    } cases[] = {
        {"utf8", "[FormCharset]\r\nButtonNext=Weiter \xE2\x80\xBA\xE2\x80\xBA\r\n",
         "Weiter \xE2\x80\xBA\xE2\x80\xBA"},
        {"utf8 with byte order mark",
         "\xEF\xBB\xBF[FormCharset]\r\nButtonNext=Zur\xC3\xBC\x63k\r\n", "Zur\xC3\xBC\x63k"},
        {"windows-1252", "[FormCharset]\r\nButtonNext=Zur\xFC\x63k \x9B\x80\r\n",
         "Zur\xC3\xBC\x63k \xE2\x80\xBA\xE2\x82\xAC"},
        {"overlong utf8 is not utf8", "[FormCharset]\r\nButtonNext=\xC0\xAF\r\n",
         "\xC3\x80\xC2\xAF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto file = dir.Path() / (std::string(c.Name) + ".lang");
        WriteText(file, c.Bytes);
        ReadLanguageSection(file, "FormCharset");
        EXPECT_EQ(Localize("FormCharset", "ButtonNext", "default"), c.Expected);
    }
}

TEST(LanguageFile, MissingFileAddsNothing) {
    const std::size_t before = LanguageTable().Count();
    ReadLanguageSection("/nonexistent/folder/p-int.lang", "FormMissing");
    EXPECT_EQ(LanguageTable().Count(), before);
}

// A FIFO without a writer would block and a device never ends: neither is read.
TEST(LanguageFile, OnlyARegularFileIsRead) {
#ifdef _WIN32
    GTEST_SKIP()
        << "needs named pipes, devices and symbolic links, which Windows does not give every user";
#else
    testkit::TempDir dir;
    const auto fifo = dir.Path() / "p-int.lang";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t before = LanguageTable().Count();
    ReadLanguageSection(fifo, "FormFifo");
    ReadLanguageSection("/dev/zero", "FormFifo");
    EXPECT_EQ(LanguageTable().Count(), before);
    const auto file = dir.Path() / "q-int.lang";
    WriteText(file, "[FormLinked]\r\nButtonNext=Weiter\r\n");
    std::filesystem::create_symlink(file, dir.Path() / "r-int.lang");
    ReadLanguageSection(dir.Path() / "r-int.lang", "FormLinked");
    EXPECT_EQ(Localize("FormLinked", "ButtonNext", "default"), "Weiter");
#endif
}

TEST(Localize, ExpandsEscapesLeftToRight) {
    const struct {
        const char* Raw;
        const char* Expected;
    } cases[] = {{"one\\ntwo", "one\r\ntwo"},
                 {"a\\tb", "a\tb"},
                 {"back\\\\slash", "back\\slash"},
                 {"c:\\\\new", "c:\\new"},
                 {"c:\\\\\\new", "c:\\\r\new"},
                 {"tab\\\\\\\\t", "tab\\\\t"},
                 {"odd\\x and end\\", "odd\\x and end\\"},
                 {"plain", "plain"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Raw);
        EXPECT_EQ(Localize("FormNoEntries", "Key", c.Raw), c.Expected);
        LanguageTable().Store("FormEscapes.Key", c.Raw);
        EXPECT_EQ(Localize("FormEscapes", "key", "unused"), c.Expected);
    }
}

TEST(FormatText, ReplacesPlaceholdersInOrder) {
    EXPECT_EQ(FormatText("Error compiling class %s: %s in line %s.", {"Crate", "Bad", "12"}),
              "Error compiling class Crate: Bad in line 12.");
    EXPECT_EQ(FormatText("100%% %s %s", {"x"}), "100% x ");
    EXPECT_EQ(FormatText("%d %", {"x"}), "%d %");
}

} // namespace
} // namespace polyforge
