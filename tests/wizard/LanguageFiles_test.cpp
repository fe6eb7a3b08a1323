#include "support/Localization.h"
#include "wizard/Controls.h"
#include "wizard/FormCompile.h"
#include "wizard/LanguageTemplate.h"
#include "WizardFixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <set>
#include <sstream>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

const fs::path KLanguageDir = POLYFORGE_LANGUAGE_DIR;

std::string ReadFile(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Section name to key to value, as written.
using TEntries = std::map<std::string, std::map<std::string, std::string>>;

TEntries ParseEntries(const std::string& Text) {
    TEntries entries;
    std::istringstream in(Text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        entries[section][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return entries;
}

std::size_t Count(const std::string& Text, const std::string& What) {
    std::size_t n = 0;
    for (auto at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++n;
    return n;
}

TEST(LanguageFiles, TheInternationalFileIsTheTemplateOfTheCode) {
    testkit::TWizardFixture fixture;
    auto form = fixture.Create();
    const std::string expected = LanguageTemplate(*form);
    const fs::path committed = KLanguageDir / "polyforge-int.lang";
    if (ReadFile(committed) != expected) {
        const fs::path fresh = fs::current_path() / "polyforge-int.lang.expected";
        std::ofstream(fresh, std::ios::binary) << expected;
        FAIL() << "The language template changed with the code; check and take it over:\n  cp "
               << fresh << " " << committed;
    }
}

// The languages shipped beside the program: English, then the translations.
const char* const KLanguages[] = {"int", "de", "fr", "es", "pt", "pl", "ru"};

bool HasLetters(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char C) { return std::isalpha(static_cast<unsigned char>(C)); });
}

TEST(LanguageFiles, EveryTranslationHasEveryKeyWithItsPlaceholdersAndLineBreaks) {
    const TEntries international = ParseEntries(ReadFile(KLanguageDir / "polyforge-int.lang"));
    ASSERT_EQ(international.size(), 3u);
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(KLanguageDir))
        files.insert(entry.path().filename().string());
    std::set<std::string> shipped;
    for (const char* code : KLanguages)
        shipped.insert(std::string("polyforge-") + code + ".lang");
    EXPECT_EQ(files, shipped) << "a language file this test does not know";
    for (const char* code : KLanguages) {
        if (std::string(code) == "int")
            continue;
        SCOPED_TRACE(code);
        const std::string text =
            ReadFile(KLanguageDir / (std::string("polyforge-") + code + ".lang"));
        ASSERT_FALSE(text.empty());
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder(QByteArray::fromStdString(text));
        EXPECT_FALSE(decoder.hasError()) << "not UTF-8";
        const TEntries translation = ParseEntries(text);
        EXPECT_EQ(translation.size(), international.size());
        std::size_t worded = 0, translated = 0;
        for (const auto& [Section, Keys] : international) {
            SCOPED_TRACE(Section);
            ASSERT_TRUE(translation.count(Section));
            const auto& values = translation.at(Section);
            EXPECT_EQ(values.size(), Keys.size());
            for (const auto& [Key, Value] : Keys) {
                SCOPED_TRACE(Key);
                ASSERT_TRUE(values.count(Key));
                const std::string& own = values.at(Key);
                EXPECT_FALSE(own.empty());
                EXPECT_EQ(Count(own, "%s"), Count(Value, "%s"));
                EXPECT_EQ(Count(own, "\\n"), Count(Value, "\\n"));
                EXPECT_EQ(Count(own, "|"), Count(Value, "|"));
                if (HasLetters(Value)) {
                    ++worded;
                    translated += own != Value;
                }
            }
        }
        EXPECT_GE(translated * 10, worded * 9) << translated << " of " << worded << " translated";
    }
}

// Every label keeps a margin inside its parent, and every button, check box, radio button
// and column title is wide enough for its text: no text is cut off at the window's font.
void ExpectTextsInside(QWidget& Form) {
    for (TLabel* label : Form.findChildren<TLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        SCOPED_TRACE(label->objectName().toStdString() + ": " + label->text().toStdString());
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width() - 4);
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    for (QAbstractButton* button : Form.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty() || !button->isVisible())
            continue;
        SCOPED_TRACE(button->objectName().toStdString() + ": " + button->text().toStdString());
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            EXPECT_GE(button->width(), button->sizeHint().width());
        } else {
            // A push button's hint adds the style's spacing; the text needs its frame only.
            const QString text = QString(button->text()).remove('&');
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 6, button->width());
        }
        // A button that fills a panel of its own (the Enter button in the prefab field).
        if (button->parentWidget()->size() != button->size()) {
            EXPECT_LE(button->geometry().right(), button->parentWidget()->width() - 4);
        }
    }
    for (QHeaderView* header : Form.findChildren<QHeaderView*>()) {
        if (!header->isVisible() || !header->model())
            continue;
        for (int section = 0; section < header->count(); ++section) {
            SCOPED_TRACE(header->model()
                             ->headerData(section, header->orientation())
                             .toString()
                             .toStdString());
            EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section));
        }
    }
}

// The letter after a single "&", lower case; empty when the text has no mnemonic.
QString Mnemonic(const QString& Text) {
    for (qsizetype at = 0; at + 1 < Text.size(); ++at) {
        if (Text[at] != '&')
            continue;
        if (Text[at + 1] != '&')
            return Text.mid(at + 1, 1).toLower();
        ++at;
    }
    return QString();
}

// Back, Next and Cancel have a mnemonic, and no two buttons shown together share one.
void ExpectMnemonicsDistinct(TFormMain& Form) {
    for (QAbstractButton* button : {Form.ButtonNext, Form.ButtonCancel, Form.ButtonBack}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(Mnemonic(button->text()).isEmpty()) << button->text().toStdString();
    }
    std::map<QString, QString> owners;
    for (QAbstractButton* button : Form.findChildren<QAbstractButton*>()) {
        const QString letter = Mnemonic(button->text());
        if (letter.isEmpty() || !button->isVisible())
            continue;
        const auto [Owner, New] = owners.emplace(letter, button->objectName());
        EXPECT_TRUE(New) << "Alt+" << letter.toStdString() << " is both "
                         << Owner->second.toStdString() << " and "
                         << button->objectName().toStdString();
    }
}

void ShowStatus(TFormMain& Form, const char* Label, const char* Key) {
    auto* status = Form.findChild<TLabel*>(Label);
    ASSERT_TRUE(status);
    status->SetCaption(QString::fromStdString(Localize("FormMain", Key, "")));
    status->show();
    QApplication::processEvents();
}

class LanguageFit : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        // Back to the built-in texts for whatever runs next in this process.
        testkit::TWizardFixture fixture;
        fs::copy_file(KLanguageDir / "polyforge-int.lang",
                      fixture.ProgramFolder() / "polyforge-int.lang");
        SetLanguage("");
        auto form = fixture.Create();
        TFormCompile compile(form.get(), fixture.Desktop, fixture.ProgramFile());
    }
};

TEST_P(LanguageFit, EveryTextFitsItsControl) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under wine the labels measure about twice the width the window draws them with "
           "(see build/windows/screenshots)";
#endif
    const std::string code = GetParam();
    testkit::TWizardFixture fixture;
    fs::copy_file(KLanguageDir / ("polyforge-" + code + ".lang"),
                  fixture.ProgramFolder() / ("polyforge-" + code + ".lang"));
    SetLanguage(code);
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        form->SetPageIndex(page);
        QApplication::processEvents();
        ExpectTextsInside(*form);
        ExpectMnemonicsDistinct(*form);
    }
    if (code == "de") {
        EXPECT_EQ(form->ButtonNext->text(), QString::fromUtf8("&Weiter \u203A\u203A"));
        EXPECT_EQ(form->ButtonCancel->text(), QString::fromUtf8("&Schlie\u00DFen"));
    }
    // Page one's texts that show only at times: the table with its search, the status lines.
    form->SetPageIndex(0);
    for (const char* panel : {"PanelTextures", "PanelEnterPrefab", "PanelTexturesProgress"})
        if (auto* shown = form->findChild<QWidget*>(panel))
            shown->show();
    for (const char* key : {"LabelStatusPrefab(Open)", "LabelStatusPrefab(Invalid)"}) {
        SCOPED_TRACE(key);
        ShowStatus(*form, "LabelStatusPrefab", key);
        ExpectTextsInside(*form);
    }
    for (const char* key : {"LabelStatusTextures(Number)", "LabelStatusTextures(Unresolved)"}) {
        SCOPED_TRACE(key);
        ShowStatus(*form, "LabelStatusTextures", key);
        ExpectTextsInside(*form);
    }
    // Page two's hints, each fault of the class name, and the compiler button.
    form->SetPageIndex(1);
    form->RadioButtonExportDecoration->setChecked(true);
    for (const char* className :
         {"", "3 Tall", "defaultproperties", "Decoration",
          "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"}) {
        SCOPED_TRACE(className);
        form->EditExportClass->setText(QString::fromUtf8(className));
        form->EditExportPackage->setText(QStringLiteral("MyDecos"));
        QApplication::processEvents();
        EXPECT_TRUE(form->LabelHintExport->isVisible());
        ExpectTextsInside(*form);
    }
    EXPECT_TRUE(form->ButtonCompiler->isVisible());
    TFormCompile compile(form.get(), fixture.Desktop, fixture.ProgramFile());
    compile.show();
    QApplication::processEvents();
    ExpectTextsInside(compile);
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFit, ::testing::ValuesIn(KLanguages),
                         [](const auto& Info) { return std::string(Info.param); });

TEST(LanguageFiles, ValuesSurviveTheirEscapes) {
    const struct {
        const char* Text;
        const char* Value;
    } cases[] = {{"plain", "plain"},           {"two\r\nlines", "two\\nlines"},
                 {"tab\there", "tab\\there"},  {"Maps\\Box", "Maps\\\\Box"},
                 {" padded ", "\" padded \""}, {"\"quoted\"", "\"\"quoted\"\""}};
    testkit::TempDir dir;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Text);
        EXPECT_EQ(LanguageFileValue(testCase.Text), testCase.Value);
        const fs::path file = dir.Path() / "values.lang";
        std::ofstream(file, std::ios::binary) << "[FormValues]\r\nKey=" << testCase.Value << "\r\n";
        ReadLanguageSection(file, "FormValues");
        EXPECT_EQ(Localize("FormValues", "Key", ""), testCase.Text);
    }
}

} // namespace
} // namespace polyforge
