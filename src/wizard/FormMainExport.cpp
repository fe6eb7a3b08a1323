// Pages two and three: Next on page one loads the skins and fills in the names, Next on page
// two writes the mesh and class files and, for a decoration, has the compile window build
// the package; page three names the files made. The preview shows the mesh meanwhile.

#include "app/ChosenSkins.h"
#include "app/GameFolder.h"
#include "app/Names.h"
#include "compile/ClassFiles.h"
#include "mesh/MeshErrors.h"
#include "platform/QtText.h"
#include "support/Errors.h"
#include "support/SysTools.h"
#include "Version.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/LocalizeForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

// The language file key of a conversion warning; nullptr for one without (shown in English).
const char* WarningKey(int Code) {
    switch (Code) {
    case mcUnresolvedTexture:
        return "MemoWarnings(1000)";
    case mcTextureCompressed:
        return "MemoWarnings(1002)";
    case mcPolyListsLeftOut:
        return "MemoWarnings(1010)";
    case mcPrefabEndsEarly:
        return "MemoWarnings(1011)";
    case mcBeyondWorld:
        return "MemoWarnings(1012)";
    case mcSecondEnvironmentSkin:
        return "MemoWarnings(1100)";
    default:
        return nullptr;
    }
}

} // namespace

void TFormMain::EditExportChange(QObject* Sender) {
    const QString hint = NameHint();
    LabelHintExport->SetCaption(hint);
    LabelHintExport->setVisible(!hint.isEmpty());
    const bool valid = hint.isEmpty();
    ButtonNext->setEnabled(valid);
    if (!valid || Sender != EditExportPackage)
        return;
    const QString name = EditExportPackage->text();
    LabelDescriptionModel2->SetCaption(Text("LabelDescriptionModel2").replace("%s", name));
    LabelDescriptionDecoration1->SetCaption(
        Text("LabelDescriptionDecoration1").replace("%s", name));
}

// A field's caption as a hint names it: "Class:" gives "Class".
QString TFormMain::FieldName(const TLabel* Caption) const {
    QString name = Caption->text();
    name.remove(QLatin1Char('&'));
    while (!name.isEmpty() && (name.back() == QLatin1Char(':') || name.back().isSpace()))
        name.chop(1);
    return name;
}

// What the compiler would not take in the two names, as the command line checks them; empty
// when both are good.
QString TFormMain::NameHint() const {
    static constexpr const char* KFaultKeys[] = {
        nullptr, "LabelHintExport(Empty)", "LabelHintExport(NotIdentifier)",
        "LabelHintExport(ReservedWord)", "LabelHintExport(TooLong)"};
    const std::string className = ToUtf8(EditExportClass->text());
    const std::pair<const TLabel*, const QLineEdit*> fields[] = {
        {LabelCaptionExportClass, EditExportClass}, {LabelCaptionExportPackage, EditExportPackage}};
    for (const auto& [caption, edit] : fields) {
        const TNameCheck check = CheckName(ToUtf8(edit->text()), "name");
        if (!check.Ok())
            return FillPlaceholders(Text(KFaultKeys[check.Fault]), FieldName(caption),
                                    edit->text());
        if (edit == EditExportClass && !ParentClassProblem("Decoration", className).empty())
            return FillPlaceholders(Text("LabelHintExport(Parent)"), FieldName(caption));
    }
    return {};
}

bool TFormMain::NextOnPageOne() {
    ButtonNext->setEnabled(false);
    if (const int failed = LoadChosenSkins(*FMesh, FSkinPackages); failed >= 0) {
        const TSkinPackages& entry = FSkinPackages[static_cast<std::size_t>(failed)];
        FContext.Desktop.ShowError(this, FillPlaceholders(Text("MessageErrorTextureLoad(Proceed)"),
                                                          FromGameText(entry.TextureName),
                                                          FromPath(entry.SelectedFile())));
        return false;
    }
    FWarnings.clear();
    try {
        ReadPrefabAgain(*FMesh, GamePath(EditPrefab->text()), [this](TMesh& Mesh) {
            Mesh.OnWarning = [this](TMesh&, int Code, const std::string& Text) {
                AddMeshWarning(FWarnings, Code, Text);
            };
        });
    } catch (const std::exception&) {
        FContext.Desktop.ShowError(this, Text("MessageErrorPrefabLoad"));
        return false;
    }
    ShowWarnings();
    const std::string className =
        MakeIdentifier(ExtractBaseName(ToUtf8(EditPrefab->text())), "Deco");
    EditExportClass->setText(FromUtf8(className));
    EditExportPackage->setText(
        FromUtf8(IsIdentifierName(FOptions.DefaultPackage) ? FOptions.DefaultPackage : className));
    EditExportChange(EditExportPackage);
    SetPageIndex(1);
    // An open preview follows the texture choices just made.
    if (FFormPreview && FFormPreview->isVisible())
        ButtonPreviewClick();
    return true;
}

bool TFormMain::NextOnPageTwo() {
    const std::string package = ToUtf8(EditExportPackage->text());
    const std::string className = ToUtf8(EditExportClass->text());
    try {
        // Nothing to write is no success: page three would list files that do not exist.
        if (FMesh->TriangleCount() == 0)
            throw EInOutError("the prefab yields no triangle");
        FMesh->SaveMesh(ResolveGamePath(FUnrealDirectory, package), className, "Decoration",
                        CheckBoxExportCollision->isChecked(), moCenter,
                        std::string("Made with Polyforge ") + POLYFORGE_VERSION);
    } catch (const std::exception&) {
        FContext.Desktop.ShowError(this, Text("MessageErrorMeshSave"));
        return false;
    }
    // Written into, the package is the one proposed for the next prefab.
    RememberPackage(FOptions, FContext.UserSettings, package);
    if (RadioButtonExportDecoration->isChecked() && !CompileDecoration(package))
        return false;
    ShowDonePage();
    SetPageIndex(2);
    return true;
}

bool TFormMain::CompileDecoration(const std::string& Package) {
    TFormCompile* compile = FormCompile;
    if (!compile) {
        if (!FOwnFormCompile)
            FOwnFormCompile =
                std::make_unique<TFormCompile>(this, FContext.Desktop, FContext.ProgramFile);
        compile = FOwnFormCompile.get();
    }
    TDecorationBuild build;
    build.UnrealDirectory = FUnrealDirectory;
    build.PackagePaths = FPackagePaths;
    build.CompilerOverride = FOptions.CompilerPath;
    build.PackageName = Package;
    return compile->Compile(build) == mrOk;
}

void TFormMain::ButtonCompilerClick() {
    const fs::path current(ToPath(FromUtf8(FOptions.CompilerPath)));
    OpenDialogCompiler->setDirectory(FromPath(FOptions.CompilerPath.empty()
                                                  ? ResolveGamePath(FUnrealDirectory, "System")
                                                  : current.parent_path()));
    if (const auto file = FContext.Desktop.OpenFile(*OpenDialogCompiler)) {
        RememberCompiler(FOptions, FContext.UserSettings, ToUtf8(QDir::toNativeSeparators(*file)));
        ButtonCompiler->setToolTip(*file);
    }
}

// The warnings in the user's language on the page, and as the command line words them in
// the log.
void TFormMain::ShowWarnings() {
    QStringList lines;
    for (const TMeshWarning& warning : FWarnings) {
        const char* key = WarningKey(warning.Code);
        lines << (key == nullptr ? FromUtf8(MeshWarningText(warning))
                                 : FillPlaceholders(Text(key), FromGameText(warning.Text),
                                                    QString::number(warning.Count)));
        WriteLog("Prefab " + ToUtf8(EditPrefab->text()) + ": " + MeshWarningText(warning));
    }
    MemoWarnings->setPlainText(lines.join(QLatin1Char('\n')));
    MemoWarnings->setToolTip(lines.join(QLatin1Char('\n')));
    MemoWarnings->setVisible(!lines.isEmpty());
}

void TFormMain::ButtonPreviewClick() {
    if (!FFormPreview) {
        FFormPreview = std::make_unique<TFormPreview>(this, FContext.ProgramFile);
        // The cylinder follows the collision option while the window is open.
        connect(CheckBoxExportCollision, &QCheckBox::toggled, FFormPreview.get(), [this](bool On) {
            FFormPreview->ViewPreview->Options.CollisionCylinder = On;
            FFormPreview->ViewPreview->update();
        });
    }
    try {
        FFormPreview->SetMesh(*FMesh, CheckBoxExportCollision->isChecked());
    } catch (const std::exception& error) {
        FContext.Desktop.ShowError(
            this, FillPlaceholders(Text("MessageErrorPreview"), FromUtf8(error.what())));
        return;
    }
    FFormPreview->show();
    FFormPreview->raise();
    FFormPreview->activateWindow();
}

void TFormMain::ShowDonePage() {
    const bool model = RadioButtonExportModel->isChecked();
    PanelDoneModel->setVisible(model);
    for (QWidget* control : std::initializer_list<QWidget*>{
             PanelDoneDecoration, LabelCaptionFilePackage, EditFilePackage,
             LabelDescriptionPackage1, LabelDescriptionPackage2})
        control->setVisible(!model);
    const QString package = EditExportPackage->text();
    const QString className = EditExportClass->text();
    const QString separator = QDir::separator();
    const QString models = package + separator + QStringLiteral("Models") + separator + className;
    EditFileCode->setText(package + separator + QStringLiteral("Classes") + separator + className +
                          QStringLiteral(".uc"));
    EditFileModel1->setText(models + QStringLiteral("_a.3d"));
    EditFileModel2->setText(models + QStringLiteral("_d.3d"));
    EditFilePackage->setText(QStringLiteral("System") + separator + package + QStringLiteral(".u"));
    LabelDescriptionPackage1->SetCaption(
        FillPlaceholders(Text("LabelDescriptionPackage1"), package));
}

} // namespace polyforge
