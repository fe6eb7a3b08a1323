#include "WizardFixture.h"

#include "wizard/FormCompile.h"

#include "support/Localization.h"
#include "wizard/Controls.h"
#include "wizard/LanguageTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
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

// The languages shipped beside the program: English, then the translations.
const char* const KLanguages[] = {"int", "de", "fr", "es", "pt", "pl", "ru"};

bool HasLetters(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char C) { return std::isalpha(static_cast<unsigned char>(C)); });
}

TEST(LanguageFiles, EveryTranslationHasEveryKeyWithItsPlaceholdersAndLineBreaks) {
    const TEntries International = ParseEntries(ReadFile(KLanguageDir / "polyforge-int.lang"));
    ASSERT_EQ(International.size(), 3u);
    std::set<std::string> Files;
    for (const auto& Entry : fs::directory_iterator(KLanguageDir))
        Files.insert(Entry.path().filename().string());
    std::set<std::string> Shipped;
    for (const char* Code : KLanguages)
        Shipped.insert(std::string("polyforge-") + Code + ".lang");
    EXPECT_EQ(Files, Shipped) << "a language file this test does not know";
    for (const char* Code : KLanguages) {
        if (std::string(Code) == "int")
            continue;
        SCOPED_TRACE(Code);
        const std::string Text =
            ReadFile(KLanguageDir / (std::string("polyforge-") + Code + ".lang"));
        ASSERT_FALSE(Text.empty());
        QStringDecoder Decoder(QStringDecoder::Utf8);
        const QString Decoded = Decoder(QByteArray::fromStdString(Text));
        EXPECT_FALSE(Decoder.hasError()) << "not UTF-8";
        const TEntries Translation = ParseEntries(Text);
        EXPECT_EQ(Translation.size(), International.size());
        std::size_t Worded = 0, Translated = 0;
        for (const auto& [Section, Keys] : International) {
            SCOPED_TRACE(Section);
            ASSERT_TRUE(Translation.count(Section));
            const auto& Values = Translation.at(Section);
            EXPECT_EQ(Values.size(), Keys.size());
            for (const auto& [Key, Value] : Keys) {
                SCOPED_TRACE(Key);
                ASSERT_TRUE(Values.count(Key));
                const std::string& Own = Values.at(Key);
                EXPECT_FALSE(Own.empty());
                EXPECT_EQ(Count(Own, "%s"), Count(Value, "%s"));
                EXPECT_EQ(Count(Own, "\\n"), Count(Value, "\\n"));
                EXPECT_EQ(Count(Own, "|"), Count(Value, "|"));
                if (HasLetters(Value)) {
                    ++Worded;
                    Translated += Own != Value;
                }
            }
        }
        EXPECT_GE(Translated * 10, Worded * 9) << Translated << " of " << Worded << " translated";
    }
}

// Every label keeps a margin inside its parent, and every button, check box, radio button
// and column title is wide enough for its text: no text is cut off at the window's font.
void ExpectTextsInside(QWidget& Form) {
    for (TLabel* Label : Form.findChildren<TLabel*>()) {
        if (Label->text().isEmpty() || !Label->isVisible())
            continue;
        SCOPED_TRACE(Label->objectName().toStdString() + ": " + Label->text().toStdString());
        EXPECT_LE(Label->geometry().right(), Label->parentWidget()->width() - 4);
        EXPECT_GE(Label->width(), Label->sizeHint().width());
    }
    for (QAbstractButton* Button : Form.findChildren<QAbstractButton*>()) {
        if (Button->text().isEmpty() || !Button->isVisible())
            continue;
        SCOPED_TRACE(Button->objectName().toStdString() + ": " + Button->text().toStdString());
        if (qobject_cast<QCheckBox*>(Button) || qobject_cast<QRadioButton*>(Button)) {
            EXPECT_GE(Button->width(), Button->sizeHint().width());
        } else {
            // A push button's hint adds the style's spacing; the text needs its frame only.
            const QString Text = QString(Button->text()).remove('&');
            EXPECT_LE(Button->fontMetrics().horizontalAdvance(Text) + 6, Button->width());
        }
        // A button that fills a panel of its own (the Enter button in the prefab field).
        if (Button->parentWidget()->size() != Button->size()) {
            EXPECT_LE(Button->geometry().right(), Button->parentWidget()->width() - 4);
        }
    }
    for (QHeaderView* Header : Form.findChildren<QHeaderView*>()) {
        if (!Header->isVisible() || !Header->model())
            continue;
        for (int Section = 0; Section < Header->count(); ++Section) {
            SCOPED_TRACE(Header->model()->headerData(Section, Header->orientation())
                             .toString()
                             .toStdString());
            EXPECT_GE(Header->sectionSize(Section), Header->sectionSizeHint(Section));
        }
    }
}

// The letter after a single "&", lower case; empty when the text has no mnemonic.
QString Mnemonic(const QString& Text) {
    for (qsizetype At = 0; At + 1 < Text.size(); ++At) {
        if (Text[At] != '&')
            continue;
        if (Text[At + 1] != '&')
            return Text.mid(At + 1, 1).toLower();
        ++At;
    }
    return QString();
}

// Back, Next and Cancel have a mnemonic, and no two buttons shown together share one.
void ExpectMnemonicsDistinct(TFormMain& Form) {
    for (QAbstractButton* Button : {Form.ButtonNext, Form.ButtonCancel, Form.ButtonBack}) {
        SCOPED_TRACE(Button->objectName().toStdString());
        EXPECT_FALSE(Mnemonic(Button->text()).isEmpty()) << Button->text().toStdString();
    }
    std::map<QString, QString> Owners;
    for (QAbstractButton* Button : Form.findChildren<QAbstractButton*>()) {
        const QString Letter = Mnemonic(Button->text());
        if (Letter.isEmpty() || !Button->isVisible())
            continue;
        const auto [Owner, New] = Owners.emplace(Letter, Button->objectName());
        EXPECT_TRUE(New) << "Alt+" << Letter.toStdString() << " is both "
                         << Owner->second.toStdString() << " and "
                         << Button->objectName().toStdString();
    }
}

void ShowStatus(TFormMain& Form, const char* Label, const char* Key) {
    auto* Status = Form.findChild<TLabel*>(Label);
    ASSERT_TRUE(Status);
    Status->SetCaption(QString::fromStdString(Localize("FormMain", Key, "")));
    Status->show();
    QApplication::processEvents();
}

class LanguageFit : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        // Back to the built-in texts for whatever runs next in this process.
        testkit::TWizardFixture Fixture;
        fs::copy_file(KLanguageDir / "polyforge-int.lang",
                      Fixture.ProgramFolder() / "polyforge-int.lang");
        SetLanguage("");
        auto Form = Fixture.Create();
        TFormCompile Compile(Form.get(), Fixture.Desktop, Fixture.ProgramFile());
    }
};

TEST_P(LanguageFit, EveryTextFitsItsControl) {
#ifdef _WIN32
    GTEST_SKIP() << "under wine the labels measure about twice the width the window draws them with "
                    "(see build/windows/screenshots)";
#endif
    const std::string Code = GetParam();
    testkit::TWizardFixture Fixture;
    fs::copy_file(KLanguageDir / ("polyforge-" + Code + ".lang"),
                  Fixture.ProgramFolder() / ("polyforge-" + Code + ".lang"));
    SetLanguage(Code);
    auto Form = Fixture.Create();
    testkit::ShowActive(Form.get());
    for (int Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE("page " + std::to_string(Page + 1));
        Form->SetPageIndex(Page);
        QApplication::processEvents();
        ExpectTextsInside(*Form);
        ExpectMnemonicsDistinct(*Form);
    }
    if (Code == "de") {
        EXPECT_EQ(Form->ButtonNext->text(), QString::fromUtf8("&Weiter \u203A\u203A"));
        EXPECT_EQ(Form->ButtonCancel->text(), QString::fromUtf8("&Schlie\u00DFen"));
    }
    // Page one's texts that show only at times: the table with its search, the status lines.
    Form->SetPageIndex(0);
    for (const char* Panel : {"PanelTextures", "PanelEnterPrefab", "PanelTexturesProgress"})
        if (auto* Shown = Form->findChild<QWidget*>(Panel))
            Shown->show();
    for (const char* Key : {"LabelStatusPrefab(Open)", "LabelStatusPrefab(Invalid)"}) {
        SCOPED_TRACE(Key);
        ShowStatus(*Form, "LabelStatusPrefab", Key);
        ExpectTextsInside(*Form);
    }
    for (const char* Key : {"LabelStatusTextures(Number)", "LabelStatusTextures(Unresolved)"}) {
        SCOPED_TRACE(Key);
        ShowStatus(*Form, "LabelStatusTextures", Key);
        ExpectTextsInside(*Form);
    }
    // Page two's hints, each fault of the class name, and the compiler button.
    Form->SetPageIndex(1);
    Form->RadioButtonExportDecoration->setChecked(true);
    for (const char* Class : {"", "3 Tall", "defaultproperties", "Decoration",
                              "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"}) {
        SCOPED_TRACE(Class);
        Form->EditExportClass->setText(QString::fromUtf8(Class));
        Form->EditExportPackage->setText(QStringLiteral("MyDecos"));
        QApplication::processEvents();
        EXPECT_TRUE(Form->LabelHintExport->isVisible());
        ExpectTextsInside(*Form);
    }
    EXPECT_TRUE(Form->ButtonCompiler->isVisible());
    TFormCompile Compile(Form.get(), Fixture.Desktop, Fixture.ProgramFile());
    Compile.show();
    QApplication::processEvents();
    ExpectTextsInside(Compile);
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFit,
                         ::testing::ValuesIn(KLanguages),
                         [](const auto& Info) { return std::string(Info.param); });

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
