#include "testkit/TestData.h"
#include "wizard/ProgramEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

const fs::path KProgramDir = POLYFORGE_PROGRAM_DIR;

// Qt's translation of each language as the build lays it beside the program, and the text
// Qt's message boxes then show on their Cancel button.
const struct {
    const char* Code;
    const char* QtFile;
    const char* Cancel;
} KLanguages[] = {{"de", "qtbase_de.qm", "Abbrechen"}, {"fr", "qtbase_fr.qm", "Annuler"},
                  {"es", "qtbase_es.qm", "Cancelar"},  {"pt", "qtbase_pt_BR.qm", "Cancelar"},
                  {"pl", "qtbase_pl.qm", "Anuluj"},    {"ru", "qtbase_ru.qm", "\u041e\u0442\u043c\u0435\u043d\u0430"}};

// A program folder holding the given files from the build's program folder.
void CopyBeside(const testkit::TempDir& Dir, std::initializer_list<std::string> Names) {
    for (const std::string& Name : Names)
        fs::copy_file(KProgramDir / Name, Dir.Path() / Name);
}

QString CancelText() {
    QMessageBox Box(QMessageBox::Critical, "Polyforge", "text", QMessageBox::Cancel);
    return Box.button(QMessageBox::Cancel)->text().remove('&');
}

TEST(QtTranslation, EveryLanguageGivesQtsDialogsItsWords) {
    for (const auto& Language : KLanguages) {
        SCOPED_TRACE(Language.Code);
        testkit::TempDir Dir;
        const std::string Code = Language.Code;
        ASSERT_TRUE(fs::exists(KProgramDir / Language.QtFile)) << "the build lays it beside the program";
        CopyBeside(Dir, {"polyforge-int.lang", "polyforge-" + Code + ".lang", Language.QtFile});
        QTranslator Translator;
        ASSERT_TRUE(LoadQtTranslation(Translator, Dir.Path() / "polyforge", Code));
        EXPECT_EQ(QDir::cleanPath(Translator.filePath()),
                  QDir::cleanPath(QString::fromStdString((Dir.Path() / Language.QtFile).string())));
        QApplication::installTranslator(&Translator);
        EXPECT_EQ(CancelText(), QString::fromUtf8(Language.Cancel));
        QApplication::removeTranslator(&Translator);
    }
    EXPECT_EQ(CancelText(), "Cancel");
}

TEST(QtTranslation, OnlyALanguageWithItsOwnFileIsLoaded) {
    testkit::TempDir Dir;
    CopyBeside(Dir, {"polyforge-int.lang", "qtbase_de.qm", "qtbase_fr.qm"});
    const fs::path Program = Dir.Path() / "polyforge";
    QTranslator Translator;
    // German falls back to the English file: the wizard is English, so are Qt's dialogs.
    EXPECT_FALSE(LoadQtTranslation(Translator, Program, "de"));
    EXPECT_FALSE(LoadQtTranslation(Translator, Program, "int"));
    EXPECT_FALSE(LoadQtTranslation(Translator, Program, ""));
    CopyBeside(Dir, {"polyforge-de.lang"});
    EXPECT_TRUE(LoadQtTranslation(Translator, Program, "de"));
    // A code Qt knows no language of.
    std::ofstream(Dir.Path() / "polyforge-zz.lang") << "[FormMain]\n";
    EXPECT_FALSE(LoadQtTranslation(Translator, Program, "zz"));
}

} // namespace
} // namespace polyforge
