// Pages two and three: Next on page one loads the skins and fills in the names, Next on page
// two writes the mesh and class files and, for a decoration, has the compile window build
// the package; page three names the files made. The preview shows the mesh meanwhile.

#include "app/ChosenSkins.h"
#include "app/GameFolder.h"
#include "app/Names.h"
#include "compile/ClassFiles.h"
#include "platform/QtText.h"
#include "support/Errors.h"
#include "Version.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/LocalizeForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace polyforge {

void TFormMain::EditExportChange(QObject* Sender) {
    const bool valid = IsIdentifierName(ToUtf8(EditExportClass->text())) &&
                       IsIdentifierName(ToUtf8(EditExportPackage->text()));
    ButtonNext->setEnabled(valid);
    if (!valid || Sender != EditExportPackage)
        return;
    const QString name = EditExportPackage->text();
    LabelDescriptionModel2->SetCaption(Text("LabelDescriptionModel2").replace("%s", name));
    LabelDescriptionDecoration1->SetCaption(
        Text("LabelDescriptionDecoration1").replace("%s", name));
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
    try {
        ReadPrefabAgain(*FMesh, GamePath(EditPrefab->text()));
    } catch (const std::exception&) {
        FContext.Desktop.ShowError(this, Text("MessageErrorPrefabLoad"));
        return false;
    }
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
    } catch (const std::exception& Error) {
        FContext.Desktop.ShowError(
            this, FillPlaceholders(Text("MessageErrorPreview"), FromUtf8(Error.what())));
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
