#include "WizardFixture.h"

#include "support/Localization.h"
#include "wizard/Controls.h"
#include "wizard/LocalizeForm.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include <fstream>
#include <gtest/gtest.h>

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
        for (const char* LabelName : {"LabelQuoted", "LabelEscapes", "LabelEmpty", "LabelCase",
                                      "LabelAfter", "LabelFixed_NoLoc", "_NoLoc", "LabelKeep"}) {
            auto* Label = new TLabel(&Form);
            Label->setObjectName(LabelName);
            Label->SetCaption(QString("built ") + LabelName + "\\n");
            Labels.push_back(Label);
        }
        Button = new QPushButton("Button", &Form);
        Button->setObjectName("ButtonHinted");
        Button->setToolTip("built hint");
        Edit = new QLineEdit("typed", &Form);
        Edit->setObjectName("EditName");
    }
    QString Text(const char* Name) const {
        return Form.findChild<QLabel*>(Name)->text();
    }
    QWidget Form;
    std::vector<TLabel*> Labels;
    QPushButton* Button;
    QLineEdit* Edit;
};

TEST(LocalizeForm, SectionRulesQuotesEscapesAndNoLoc) {
    testkit::TempDir Dir;
    const fs::path Program = Dir.Path() / "polyforge";
    WriteFile(Dir.Path() / "polyforge-int.lang",
              "[formrules]\r\n"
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
    TTestForm Window("FormRules");
    LocalizeForm(&Window.Form, Program);
    EXPECT_EQ(Window.Text("LabelQuoted"), "  padded  ");
    EXPECT_EQ(Window.Text("LabelEscapes"), "one\r\ntwo\tthree\\four");
    // Without an entry the built text stays, its escapes now expanded.
    EXPECT_EQ(Window.Text("LabelEmpty"), "built LabelEmpty\r\n");
    EXPECT_EQ(Window.Text("LabelCase"), "keys ignore case");
    EXPECT_EQ(Window.Text("LabelAfter"), "built LabelAfter\r\n");
    EXPECT_EQ(Window.Text("LabelFixed_NoLoc"), "built LabelFixed_NoLoc\\n");
    EXPECT_EQ(Window.Text("_NoLoc"), "whole name");
    EXPECT_EQ(Window.Button->toolTip(), "translated hint");
    EXPECT_EQ(Window.Edit->text(), "typed");
    // Labels keep fitting their text.
    EXPECT_EQ(Window.Labels[0]->size(), Window.Labels[0]->sizeHint());
}

TEST(LocalizeForm, WithoutALanguageFileNothingChanges) {
    testkit::TempDir Dir;
    TTestForm Window("FormNoFile");
    LocalizeForm(&Window.Form, Dir.Path() / "polyforge");
    EXPECT_EQ(Window.Text("LabelEscapes"), "built LabelEscapes\\n");
}

TEST(LocalizeForm, TheLanguageCodeChoosesTheFileWithTheInternationalOneAsFallback) {
    testkit::TempDir Dir;
    const fs::path Program = Dir.Path() / "polyforge";
    WriteFile(Dir.Path() / "polyforge-int.lang", "[FormCode]\r\nLabelKeep=international\r\n");
    WriteFile(Dir.Path() / "polyforge-de.lang", "[FormCode]\r\nLabelKeep=deutsch\r\n");
    const struct {
        const char* Setting;
        std::uint8_t SystemLanguage;
        const char* Expected;
    } Cases[] = {{"", 7, "deutsch"}, {"de", 12, "deutsch"}, {"fr", 7, "international"},
                 {"", 9, "international"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Setting + std::to_string(Case.SystemLanguage));
        SetLanguage(Case.Setting);
        SetUserLanguageId(Case.SystemLanguage);
        TTestForm Window("FormCode");
        LocalizeForm(&Window.Form, Program);
        EXPECT_EQ(Window.Text("LabelKeep"), Case.Expected);
    }
    SetLanguage("");
    SetUserLanguageId(0);
}

TEST(LocalizeForm, ComponentsAreWalkedInCreationOrderWithoutQtsParts) {
    testkit::TempDir Dir;
    TTestForm Window("FormOrder");
    auto* Dialog = new QFileDialog(&Window.Form);
    Dialog->setObjectName("OpenDialogSome");
    std::vector<QString> Names;
    for (QObject* Component : FormComponents(&Window.Form))
        Names.push_back(Component->objectName());
    const std::vector<QString> Expected = {"LabelQuoted",      "LabelEscapes", "LabelEmpty",
                                           "LabelCase",        "LabelAfter",   "LabelFixed_NoLoc",
                                           "_NoLoc",           "LabelKeep",    "ButtonHinted",
                                           "EditName",         "OpenDialogSome"};
    EXPECT_EQ(Names, Expected);
}

TEST(LocalizeForm, TheMainWindowsPagesMenuDialogsAndHeader) {
    testkit::TWizardFixture Fixture;
    WriteFile(Fixture.ProgramFolder() / "polyforge-int.lang",
              "[FormMain]\r\n"
              "TabSheetPrefab=Schritt Eins\r\n"
              "MenuItemTexturesBrowse=Durchsuchen...\r\n"
              "OpenDialogTexture(Title)=Paket w\xC3\xA4hlen\r\n"
              "OpenDialogTexture(Filter)=Pakete|*.u;*.utx|Alle Dateien|*.*\r\n"
              "LabelPrefab=Vorlagendatei\r\n"
              "HeaderControlTextures(Status)=Zustand\r\n"
              "LabelStatusTexture(Multiple)=mehrere Pakete halten sie\r\n");
    auto Form = Fixture.Create();
    EXPECT_EQ(Form->PageControl->tabText(0), "Schritt Eins");
    EXPECT_EQ(Form->MenuItemTexturesBrowse->text(), "Durchsuchen...");
    EXPECT_EQ(Form->OpenDialogTexture->windowTitle(), QString::fromUtf8("Paket w\xC3\xA4hlen"));
    EXPECT_EQ(Form->OpenDialogTexture->nameFilters(),
              (QStringList{"Pakete (*.u *.utx)", "Alle Dateien (*)"}));
    EXPECT_EQ(Form->OpenDialogPrefab->nameFilters(),
              (QStringList{"Prefabs (*.t3d)", "All Files (*)"}));
    // The bevel moved with its longer heading, its right edge stays.
    EXPECT_EQ(Form->BevelPrefab->x(), Form->LabelPrefab->geometry().right() + 1 + 6);
    EXPECT_EQ(Form->BevelPrefab->geometry().right(), 55 + 321 - 1);
    // A long status text widens the status column, up to a third of the header.
    QHeaderView* Header = Form->HeaderControlTextures;
    EXPECT_EQ(Header->model()->headerData(2, Qt::Horizontal).toString(), "Zustand");
    EXPECT_EQ(Header->sectionSize(2), 360 / 3);
    EXPECT_EQ(Header->sectionSize(0) + Header->sectionSize(1) + Header->sectionSize(2), 360);
    // Back to the built-in texts for whatever runs next in this process.
    WriteFile(Fixture.ProgramFolder() / "polyforge-int.lang",
              std::string("[FormMain]\r\nTabSheetPrefab=Step One\r\nMenuItemTexturesBrowse=Browse...\r\n"
                          "LabelPrefab=Prefab\r\nHeaderControlTextures(Status)=Status\r\n"
                          "LabelStatusTexture(Multiple)=multiple\r\n"
                          "OpenDialogTexture(Title)=Select Texture Package\r\n"));
    Fixture.Create();
}

TEST(LocalizeForm, FiltersConvertBothWays) {
    const QString Filter = "Packages|*.u;*.utx;*.unr|All Files|*.*";
    const QStringList NameFilters = FilterToNameFilters(Filter);
    EXPECT_EQ(NameFilters, (QStringList{"Packages (*.u *.utx *.unr)", "All Files (*)"}));
    EXPECT_EQ(NameFiltersToFilter(NameFilters), Filter);
}

} // namespace
} // namespace polyforge
