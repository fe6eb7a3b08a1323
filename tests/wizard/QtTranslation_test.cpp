#include "testkit/TestData.h"
#include "wizard/ProgramEntry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTranslator>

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
} KLanguages[] = {{"de", "qtbase_de.qm", "Abbrechen"},
                  {"fr", "qtbase_fr.qm", "Annuler"},
                  {"es", "qtbase_es.qm", "Cancelar"},
                  {"pt", "qtbase_pt_BR.qm", "Cancelar"},
                  {"pl", "qtbase_pl.qm", "Anuluj"},
                  {"ru", "qtbase_ru.qm", "\u041e\u0442\u043c\u0435\u043d\u0430"}};

// A program folder holding the given files from the build's program folder.
void CopyBeside(const testkit::TempDir& Dir, std::initializer_list<std::string> Names) {
    for (const std::string& name : Names)
        fs::copy_file(KProgramDir / name, Dir.Path() / name);
}

QString CancelText() {
    QMessageBox box(QMessageBox::Critical, "Polyforge", "text", QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text().remove('&');
}

TEST(QtTranslation, EveryLanguageGivesQtsDialogsItsWords) {
    for (const auto& language : KLanguages) {
        SCOPED_TRACE(language.Code);
        testkit::TempDir dir;
        const std::string code = language.Code;
        ASSERT_TRUE(fs::exists(KProgramDir / language.QtFile))
            << "the build lays it beside the program";
        CopyBeside(dir, {"polyforge-int.lang", "polyforge-" + code + ".lang", language.QtFile});
        QTranslator translator;
        ASSERT_TRUE(LoadQtTranslation(translator, dir.Path() / "polyforge", code));
        EXPECT_EQ(QDir::cleanPath(translator.filePath()),
                  QDir::cleanPath(QString::fromStdString((dir.Path() / language.QtFile).string())));
        QApplication::installTranslator(&translator);
        EXPECT_EQ(CancelText(), QString::fromUtf8(language.Cancel));
        QApplication::removeTranslator(&translator);
    }
    EXPECT_EQ(CancelText(), "Cancel");
}

TEST(QtTranslation, OnlyALanguageWithItsOwnFileIsLoaded) {
    testkit::TempDir dir;
    CopyBeside(dir, {"polyforge-int.lang", "qtbase_de.qm", "qtbase_fr.qm"});
    const fs::path program = dir.Path() / "polyforge";
    QTranslator translator;
    // German falls back to the English file: the wizard is English, so are Qt's dialogs.
    EXPECT_FALSE(LoadQtTranslation(translator, program, "de"));
    EXPECT_FALSE(LoadQtTranslation(translator, program, "int"));
    EXPECT_FALSE(LoadQtTranslation(translator, program, ""));
    CopyBeside(dir, {"polyforge-de.lang"});
    EXPECT_TRUE(LoadQtTranslation(translator, program, "de"));
    // A code Qt knows no language of.
    std::ofstream(dir.Path() / "polyforge-zz.lang") << "[FormMain]\n";
    EXPECT_FALSE(LoadQtTranslation(translator, program, "zz"));
}

} // namespace
} // namespace polyforge
