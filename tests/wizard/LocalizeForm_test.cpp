#include "support/Localization.h"
#include "wizard/Controls.h"
#include "wizard/LocalizeForm.h"
#include "WizardFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& File, const std::string& Text) {
    std::ofstream(File, std::ios::binary) << Text;
}

// A window of its own name, so that its entries meet no other test's.
struct TTestForm {
    explicit TTestForm(const char* Name) {
        Form.setObjectName(Name);
        for (const char* labelName : {"LabelQuoted", "LabelEscapes", "LabelEmpty", "LabelCase",
                                      "LabelAfter", "LabelFixed_NoLoc", "_NoLoc", "LabelKeep"}) {
            auto* label = new TLabel(&Form);
            label->setObjectName(labelName);
            label->SetCaption(QString("built ") + labelName + "\\n");
            Labels.push_back(label);
        }
        Button = new QPushButton("Button", &Form);
        Button->setObjectName("ButtonHinted");
        Button->setToolTip("built hint");
        Edit = new QLineEdit("typed", &Form);
        Edit->setObjectName("EditName");
    }
    QString Text(const char* Name) const { return Form.findChild<QLabel*>(Name)->text(); }
    QWidget Form;
    std::vector<TLabel*> Labels;
    QPushButton* Button;
    QLineEdit* Edit;
};

TEST(LocalizeForm, SectionRulesQuotesEscapesAndNoLoc) {
    testkit::TempDir dir;
    const fs::path program = dir.Path() / "polyforge";
    WriteFile(dir.Path() / "polyforge-int.lang", "[formrules]\r\n"
                                                 "LabelCase=wrong header case\r\n"
                                                 "[FormRules]\r\n"
                                                 "LabelQuoted = \"  padded  \"\r\n"
                                                 "LabelEscapes=one\\ntwo\\tthree\\\\four\r\n"
                                                 "LabelEmpty=\r\n"
                                                 "labelcase=keys ignore case\r\n"
                                                 "LabelFixed_NoLoc=never\r\n"
                                                 "_NoLoc=whole name\r\n"
                                                 "ButtonHinted(Hint)=translated hint\r\n"
                                                 "EditName=not a caption\r\n"
                                                 "[Other]\r\n"
                                                 "LabelAfter=after another header\r\n");
    TTestForm window("FormRules");
    LocalizeForm(&window.Form, program);
    EXPECT_EQ(window.Text("LabelQuoted"), "  padded  ");
    EXPECT_EQ(window.Text("LabelEscapes"), "one\r\ntwo\tthree\\four");
    // Without an entry the built text stays, its escapes now expanded.
    EXPECT_EQ(window.Text("LabelEmpty"), "built LabelEmpty\r\n");
    EXPECT_EQ(window.Text("LabelCase"), "keys ignore case");
    EXPECT_EQ(window.Text("LabelAfter"), "built LabelAfter\r\n");
    EXPECT_EQ(window.Text("LabelFixed_NoLoc"), "built LabelFixed_NoLoc\\n");
    EXPECT_EQ(window.Text("_NoLoc"), "whole name");
    EXPECT_EQ(window.Button->toolTip(), "translated hint");
    EXPECT_EQ(window.Edit->text(), "typed");
    // Labels keep fitting their text.
    EXPECT_EQ(window.Labels[0]->size(), window.Labels[0]->sizeHint());
}

TEST(LocalizeForm, WithoutALanguageFileNothingChanges) {
    testkit::TempDir dir;
    TTestForm window("FormNoFile");
    LocalizeForm(&window.Form, dir.Path() / "polyforge");
    EXPECT_EQ(window.Text("LabelEscapes"), "built LabelEscapes\\n");
}

TEST(LocalizeForm, TheLanguageCodeChoosesTheFileWithTheInternationalOneAsFallback) {
    testkit::TempDir dir;
    const fs::path program = dir.Path() / "polyforge";
    WriteFile(dir.Path() / "polyforge-int.lang", "[FormCode]\r\nLabelKeep=international\r\n");
    WriteFile(dir.Path() / "polyforge-de.lang", "[FormCode]\r\nLabelKeep=deutsch\r\n");
    const struct {
        const char* Setting;
        std::uint8_t SystemLanguage;
        const char* Expected;
    } cases[] = {{"", 7, "deutsch"},
                 {"de", 12, "deutsch"},
                 {"fr", 7, "international"},
                 {"", 9, "international"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Setting + std::to_string(testCase.SystemLanguage));
        SetLanguage(testCase.Setting);
        SetUserLanguageId(testCase.SystemLanguage);
        TTestForm window("FormCode");
        LocalizeForm(&window.Form, program);
        EXPECT_EQ(window.Text("LabelKeep"), testCase.Expected);
    }
    SetLanguage("");
    SetUserLanguageId(0);
}

TEST(LocalizeForm, ComponentsAreWalkedInCreationOrderWithoutQtsParts) {
    testkit::TempDir dir;
    TTestForm window("FormOrder");
    auto* dialog = new QFileDialog(&window.Form);
    dialog->setObjectName("OpenDialogSome");
    std::vector<QString> names;
    for (QObject* component : FormComponents(&window.Form))
        names.push_back(component->objectName());
    const std::vector<QString> expected = {"LabelQuoted", "LabelEscapes",  "LabelEmpty",
                                           "LabelCase",   "LabelAfter",    "LabelFixed_NoLoc",
                                           "_NoLoc",      "LabelKeep",     "ButtonHinted",
                                           "EditName",    "OpenDialogSome"};
    EXPECT_EQ(names, expected);
}

TEST(LocalizeForm, TheMainWindowsPagesMenuDialogsAndHeader) {
    testkit::TWizardFixture fixture;
    WriteFile(fixture.ProgramFolder() / "polyforge-int.lang",
              "[FormMain]\r\n"
              "TabSheetPrefab=Schritt Eins\r\n"
              "MenuItemTexturesBrowse=Durchsuchen...\r\n"
              "OpenDialogTexture(Title)=Paket w\xC3\xA4hlen\r\n"
              "OpenDialogTexture(Filter)=Pakete|*.u;*.utx|Alle Dateien|*.*\r\n"
              "LabelPrefab=Vorlagendatei\r\n"
              "HeaderControlTextures(Status)=Zustand\r\n"
              "LabelStatusTexture(Multiple)=mehrere Pakete halten sie\r\n");
    auto form = fixture.Create();
    EXPECT_EQ(form->PageControl->tabText(0), "Schritt Eins");
    EXPECT_EQ(form->MenuItemTexturesBrowse->text(), "Durchsuchen...");
    EXPECT_EQ(form->OpenDialogTexture->windowTitle(), QString::fromUtf8("Paket w\xC3\xA4hlen"));
    EXPECT_EQ(form->OpenDialogTexture->nameFilters(),
              (QStringList{"Pakete (*.u *.utx)", "Alle Dateien (*)"}));
    EXPECT_EQ(form->OpenDialogPrefab->nameFilters(),
              (QStringList{"Prefabs (*.t3d)", "All Files (*)"}));
    // The bevel moved with its longer heading, its right edge stays.
    EXPECT_EQ(form->BevelPrefab->x(), form->LabelPrefab->geometry().right() + 1 + 6);
    EXPECT_EQ(form->BevelPrefab->geometry().right(), 55 + 321 - 1);
    // A long status text widens the status column, up to a third of the header.
    QHeaderView* header = form->HeaderControlTextures;
    EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal).toString(), "Zustand");
    EXPECT_EQ(header->sectionSize(2), 360 / 3);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), 360);
    // Back to the built-in texts for whatever runs next in this process.
    WriteFile(
        fixture.ProgramFolder() / "polyforge-int.lang",
        std::string("[FormMain]\r\nTabSheetPrefab=Step One\r\nMenuItemTexturesBrowse=Browse...\r\n"
                    "LabelPrefab=Prefab\r\nHeaderControlTextures(Status)=Status\r\n"
                    "LabelStatusTexture(Multiple)=multiple\r\n"
                    "OpenDialogTexture(Title)=Select Texture Package\r\n"));
    fixture.Create();
}

TEST(LocalizeForm, FiltersConvertBothWays) {
    const QString filter = "Packages|*.u;*.utx;*.unr|All Files|*.*";
    const QStringList nameFilters = FilterToNameFilters(filter);
    EXPECT_EQ(nameFilters, (QStringList{"Packages (*.u *.utx *.unr)", "All Files (*)"}));
    EXPECT_EQ(NameFiltersToFilter(nameFilters), filter);
}

} // namespace
} // namespace polyforge
