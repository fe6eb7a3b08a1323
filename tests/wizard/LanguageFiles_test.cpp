#include "WizardFixture.h"

#include "wizard/FormCompile.h"

#include "support/Localization.h"
#include "wizard/Controls.h"
#include "wizard/LanguageTemplate.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

const fs::path KLanguageDir = POLYFORGE_LANGUAGE_DIR;

std::string ReadFile(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Section name to key to value, as written.
using TEntries = std::map<std::string, std::map<std::string, std::string>>;

TEntries ParseEntries(const std::string& Text) {
    TEntries Entries;
    std::istringstream In(Text);
    std::string Line, Section;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.empty() || Line[0] == ';')
            continue;
        if (Line[0] == '[') {
            Section = Line.substr(1, Line.size() - 2);
            continue;
        }
        const auto Equals = Line.find('=');
        Entries[Section][Line.substr(0, Equals)] = Line.substr(Equals + 1);
    }
    return Entries;
}

std::size_t Count(const std::string& Text, const std::string& What) {
    std::size_t N = 0;
    for (auto At = Text.find(What); At != std::string::npos; At = Text.find(What, At + 1))
        ++N;
    return N;
}

TEST(LanguageFiles, TheInternationalFileIsTheTemplateOfTheCode) {
    testkit::TWizardFixture Fixture;
    auto Form = Fixture.Create();
    const std::string Expected = LanguageTemplate(*Form);
    const fs::path Committed = KLanguageDir / "polyforge-int.lang";
    if (ReadFile(Committed) != Expected) {
        const fs::path Fresh = fs::current_path() / "polyforge-int.lang.expected";
        std::ofstream(Fresh, std::ios::binary) << Expected;
        FAIL() << "The language template changed with the code; check and take it over:\n  cp "
               << Fresh << " " << Committed;
    }
}

TEST(LanguageFiles, TheGermanFileTranslatesEveryKeyWithItsPlaceholders) {
    const TEntries International = ParseEntries(ReadFile(KLanguageDir / "polyforge-int.lang"));
    const TEntries German = ParseEntries(ReadFile(KLanguageDir / "polyforge-de.lang"));
    ASSERT_EQ(International.size(), 3u);
    for (const auto& [Section, Keys] : International) {
        SCOPED_TRACE(Section);
        ASSERT_TRUE(German.count(Section));
        const auto& Translated = German.at(Section);
        EXPECT_EQ(Translated.size(), Keys.size());
        for (const auto& [Key, Value] : Keys) {
            SCOPED_TRACE(Key);
            ASSERT_TRUE(Translated.count(Key));
            EXPECT_EQ(Count(Translated.at(Key), "%s"), Count(Value, "%s"));
        }
    }
}

// Every label of every page keeps a margin inside its parent: no text is cut off at the
// window's font, in either language.
void ExpectLabelsInside(QWidget& Form) {
    for (TLabel* Label : Form.findChildren<TLabel*>()) {
        if (Label->text().isEmpty() || !Label->isVisible())
            continue;
        SCOPED_TRACE(Label->objectName().toStdString() + ": " + Label->text().toStdString());
        EXPECT_LE(Label->geometry().right(), Label->parentWidget()->width() - 4);
        EXPECT_GE(Label->width(), Label->sizeHint().width());
    }
}

TEST(LanguageFiles, BothLanguagesFitTheWindow) {
#ifdef _WIN32
    GTEST_SKIP() << "under wine the labels measure about twice the width the window draws them with "
                    "(see build/windows/screenshots)";
#endif
    for (const char* Code : {"int", "de"}) {
        SCOPED_TRACE(Code);
        testkit::TWizardFixture Fixture;
        fs::copy_file(KLanguageDir / (std::string("polyforge-") + Code + ".lang"),
                      Fixture.ProgramFolder() / (std::string("polyforge-") + Code + ".lang"));
        SetLanguage(Code);
        auto Form = Fixture.Create();
        testkit::ShowActive(Form.get());
        for (int Page = 0; Page < 3; ++Page) {
            Form->SetPageIndex(Page);
            QApplication::processEvents();
            ExpectLabelsInside(*Form);
        }
        TFormCompile Compile(Form.get(), Fixture.Desktop, Fixture.ProgramFile());
        Compile.show();
        QApplication::processEvents();
        ExpectLabelsInside(Compile);
        if (std::string(Code) == "de") {
            EXPECT_EQ(Form->ButtonNext->text(), QString::fromUtf8("Weiter \u203A\u203A"));
            EXPECT_EQ(Form->ButtonCancel->text(), QString::fromUtf8("Schlie\u00DFen"));
        }
    }
    // Back to the built-in texts for whatever runs next in this process.
    testkit::TWizardFixture Fixture;
    fs::copy_file(KLanguageDir / "polyforge-int.lang", Fixture.ProgramFolder() / "polyforge-int.lang");
    SetLanguage("");
    auto Form = Fixture.Create();
    TFormCompile Compile(Form.get(), Fixture.Desktop, Fixture.ProgramFile());
}

TEST(LanguageFiles, ValuesSurviveTheirEscapes) {
    const struct {
        const char* Text;
        const char* Value;
    } Cases[] = {{"plain", "plain"},
                 {"two\r\nlines", "two\\nlines"},
                 {"tab\there", "tab\\there"},
                 {"Maps\\Box", "Maps\\\\Box"},
                 {" padded ", "\" padded \""},
                 {"\"quoted\"", "\"\"quoted\"\""}};
    testkit::TempDir Dir;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        EXPECT_EQ(LanguageFileValue(Case.Text), Case.Value);
        const fs::path File = Dir.Path() / "values.lang";
        std::ofstream(File, std::ios::binary) << "[FormValues]\r\nKey=" << Case.Value << "\r\n";
        ReadLanguageSection(File, "FormValues");
        EXPECT_EQ(Localize("FormValues", "Key", ""), Case.Text);
    }
}

} // namespace
} // namespace polyforge
